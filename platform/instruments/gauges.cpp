// Gauges: the linear gauge (one or two pointers along a bar, QwtThermo), the angular gauge
// (a needle over coloured sections, QwtDial), the analogue display (a number), the compass
// (QwtCompass) and the sliding compass (a heading tape), and the spectrum display (bars).
#include "mfc/precompiled.h"

#include "instruments/dispids.h"
#include "instruments/instrument_widget.h"
#include "instruments/kinds.h"
#include "win/clock.h"

#include <qwt/qwt_compass.h>
#include <qwt/qwt_compass_rose.h>
#include <qwt/qwt_dial.h>
#include <qwt/qwt_dial_needle.h>
#include <qwt/qwt_round_scale_draw.h>
#include <qwt/qwt_thermo.h>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Places `value` between `low` and `high` as 0..1; a zero range places it at 0.
double Fraction(double value, double low, double high) {
    // The negated test also catches a reversed range and a NaN limit, either of which would
    // otherwise reach the division or the clamp.
    if (!(high > low)) return 0.0;
    // Values outside the range stay at its nearer end: 150 on a scale of 0 to 100 gives 1.
    return std::clamp((value - low) / (high - low), 0.0, 1.0);
}

// A 1, 2 or 5 times a power of ten step that cuts `range` into at most `marks` intervals.
double ScaleStep(double range, double marks) {
    // For a range of 100 and 6.25 marks, the rough step is 16 and the power is 10. The factor 1 is
    // too small and 2 is enough, so the step is 20. The range must be above zero, because the
    // logarithm has no finite value otherwise.
    const double rough = range / std::max(1.0, marks);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) return factor * power;
    // The rough step is below ten times the power, so the loop normally returns. This covers a
    // logarithm rounded the wrong way.
    return 10.0 * power;
}

// ---- Linear gauge ----

// A thermo with a second pointer: a mark across the pipe (a held peak).
class PeakThermo final : public QwtThermo {
public:
    using QwtThermo::QwtThermo;
    // Keeps the mark's value in scale units. It is turned into pixels at paint time, so it follows
    // later changes of size or range.
    void SetMark(bool shown, double value, const QColor& color) {
        shown_ = shown, value_ = value, color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class paints first so that the mark lies over the filled pipe.
        QwtThermo::paintEvent(event);
        if (!shown_) return;
        QPainter painter(this);
        const QRect pipe = pipeRect();
        const double f = Fraction(value_, lowerBound(), upperBound());
        painter.setPen(QPen(color_, 2));
        if (orientation() == Qt::Vertical) {
            // A vertical pipe fills upwards while pixel rows count downwards, so the fraction is
            // taken off the bottom: a quarter of a 100 pixel pipe lies 25 pixels above it.
            const int y = int(pipe.bottom() - f * pipe.height());
            painter.drawLine(pipe.left(), y, pipe.right(), y);
        } else {
            const int x = int(pipe.left() + f * pipe.width());
            painter.drawLine(x, pipe.top(), x, pipe.bottom());
        }
    }

private:
    bool shown_ = false;
    double value_ = 0;
    QColor color_;
};
// Roles are the names the gauge uses inside for its properties. The table below ties each one to a
// dispatch id, a value type and a starting value.
enum LinearRole {
    LinearPosition,
    LinearPointers,
    LinearMinimum,
    LinearMaximum,
    LinearColor,
    LinearPosition2,
    LinearColor2
};
const PropertyRole kLinearProperties[] = {
    {linear_gauge::kPosition, LinearPosition, ValueType::Double, 0.0},
    {linear_gauge::kPointerCount, LinearPointers, ValueType::Integer, 1LL},
    {linear_gauge::kMinimum, LinearMinimum, ValueType::Double, 0.0},
    {linear_gauge::kMaximum, LinearMaximum, ValueType::Double, 100.0},
    {linear_gauge::kPointerColor, LinearColor, ValueType::Color, 0x00FF00LL},
    {linear_gauge::kPosition2, LinearPosition2, ValueType::Double, 0.0},
    {linear_gauge::kPointer2Color, LinearColor2, ValueType::Color, 0x0000FFLL},
};
enum LinearMethod { LinearReset, SetPointer, GetPointer };
constexpr MethodRole kLinearMethods[] = {
    {linear_gauge::kReset, LinearReset},
    {linear_gauge::kSetPointerPosition, SetPointer},
    {linear_gauge::kGetPointerPosition, GetPointer},
};
const InstrumentKind kLinearGauge{"TiLinearGauge", kLinearProperties, kLinearMethods};

class LinearGauge final : public InstrumentWidget {
public:
    explicit LinearGauge(QWidget* parent)
        : InstrumentWidget(parent, kLinearGauge), thermo_(new PeakThermo(this)) {
        MakeDisplayOnly(thermo_);
        Sync();
    }

protected:
    // The limits are read as they stand at the time of the call, so a position is held to the
    // current range. The pointer count is held to 1 or 2 because there are only two position
    // roles.
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == LinearPosition || role == LinearPosition2)
            return ClampBetween(value, LinearMinimum, LinearMaximum);
        if (role == LinearPointers) return std::clamp<long long>(ValueToInteger(value), 1, 2);
        return value;
    }
    void RoleChanged(int role) override {
        if (role == LinearMinimum || role == LinearMaximum) {
            // Setting each position to its own value again puts it through the new limits: with
            // the maximum lowered from 100 to 50, a pointer at 80 moves to 50. A position role
            // does not enter this branch, so the calls do not go round in a circle.
            SetRole(LinearPosition, Role(LinearPosition));
            SetRole(LinearPosition2, Role(LinearPosition2));
        }
        Sync();
        update();
    }
    // An empty result tells the caller that an argument is missing or that the pointer does not
    // exist. Once the index has been accepted, any method other than GetPointer is handled as
    // setting a position.
    InstrumentValue CallMethod(int method, const InstrumentArgs& args) override {
        if (method == LinearReset) {
            // Both positions go to the minimum even while one pointer is shown, so a second
            // pointer switched on later does not appear at an old value.
            SetRole(LinearPosition, Double(LinearMinimum));
            SetRole(LinearPosition2, Double(LinearMinimum));
            return true;
        }
        if (args.empty()) return {};
        // The fallback of -1 makes an index that does not convert fail the range test below, where
        // 0 would have selected the first pointer.
        const long long index = ValueToInteger(args[0], -1);
        if (index < 0 || index >= Integer(LinearPointers)) return {}; // no such pointer
        const int role = index == 0 ? LinearPosition : LinearPosition2;
        if (method == GetPointer) return Role(role);
        if (args.size() < 2) return {};
        return SetRole(role, ValueToDouble(args[1], std::nan("")));
    }
    // The orientation and the pipe width both come from the widget's size, so a resize needs the
    // full Sync and not just new geometry.
    void resizeEvent(QResizeEvent*) override { Sync(); }
    // The thermo covers the whole gauge and does the drawing, so nothing is painted beneath it.
    void Paint(QPainter&) override {}
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) Fire(linear_gauge::kEventClick);
    }

private:
    // A square gauge counts as horizontal.
    bool Vertical() const { return height() > width(); }
    // Copies the whole state into the thermo instead of tracking which property changed. The
    // constructor, RoleChanged and resizeEvent all depend on it, so a new property that affects
    // the drawing has to be passed on here.
    void Sync() {
        thermo_->setGeometry(rect());
        thermo_->setOrientation(Vertical() ? Qt::Vertical : Qt::Horizontal);
        thermo_->setScalePosition(QwtThermo::NoScale);
        SetRangeScale(thermo_, Double(LinearMinimum), Double(LinearMaximum));
        thermo_->setValue(Double(LinearPosition));
        thermo_->setFillBrush(Color(LinearColor));
        // The pipe takes the short side less six pixels, so a gauge 20 pixels high has a pipe of
        // 14. The lower limit of 4 keeps it visible in a very thin gauge.
        thermo_->setPipeWidth(std::max(4, (Vertical() ? width() : height()) - 6));
        // With one pointer the mark is hidden, but its position stays stored and shows again when
        // the count returns to 2.
        thermo_->SetMark(Integer(LinearPointers) > 1, Double(LinearPosition2), Color(LinearColor2));
    }
    // Created with the gauge as its Qt parent, which deletes it; the gauge has no destructor for
    // it.
    PeakThermo* thermo_;
};

// ---- Angular gauge ----

// A dial with coloured sections inside its scale and two lines of text under the needle.
class SectionDial final : public QwtDial {
public:
    // Both ends are in scale units, not angles. SectionDial turns them into angles when it paints.
    struct Section {
        double from, to;
        QColor color;
    };
    using QwtDial::QwtDial;
    void SetSections(std::vector<Section> sections, QString caption, QString label, QColor text) {
        sections_ = std::move(sections), caption_ = std::move(caption), label_ = std::move(label),
        text_ = text;
        // QwtDial paints from a cached pixmap that holds the scale contents, so an update alone
        // would go on showing the old sections and texts.
        invalidateCache();
        update();
    }

protected:
    void drawScaleContents(QPainter* painter, const QPointF& center, double radius) const override {
        // The arcs run along a circle at 0.8 of the radius given by the dial, leaving the middle
        // free for the needle and the texts.
        const QRectF arc(center.x() - radius * 0.8, center.y() - radius * 0.8, radius * 1.6, radius * 1.6);
        const double span = upperBound() - lowerBound();
        for (const Section& section : sections_) {
            // On a scale of 0 to 100, the section 0 to 50 gives the fractions 0 and 0.5. Its arc
            // starts at 225 degrees and sweeps -135, clockwise to the top. Qt takes sixteenths of
            // a degree, so the numbers passed are 3600 and -2160.
            const double a = Fraction(section.from, lowerBound(), upperBound());
            const double b = Fraction(section.to, lowerBound(), upperBound());
            // Sections without length are left out, among them all sections of a scale without a
            // range.
            if (span <= 0 || b <= a) continue;
            // Flat caps end each arc exactly at its limit. Qt's other cap styles would run over
            // into the neighbouring section.
            painter->setPen(QPen(section.color, std::max(2.0, radius / 12), Qt::SolidLine, Qt::FlatCap));
            // Qt angles run counter-clockwise from 3 o'clock; the scale starts at 225 degrees.
            painter->drawArc(arc, int((225.0 - a * 270.0) * 16), int(-(b - a) * 270.0 * 16));
        }
        painter->setPen(text_);
        // The caption takes the band from 0.25 to 0.55 of the radius below the centre, and the
        // label the band of equal height under it.
        const QRectF below(center.x() - radius, center.y() + radius * 0.25, 2 * radius, radius * 0.3);
        painter->drawText(below, Qt::AlignCenter, caption_);
        painter->drawText(below.translated(0, radius * 0.3), Qt::AlignCenter, label_);
    }

private:
    std::vector<Section> sections_;
    QString caption_, label_;
    QColor text_;
};
// The five section colours and the four section ends must each stay consecutive, because Sync
// reaches them by adding an index to AngularSection1 and AngularEnd1.
enum AngularRole {
    AngularCaption,
    AngularLabel,
    AngularTickLabel,
    AngularSection1,
    AngularSection2,
    AngularSection3,
    AngularSection4,
    AngularSection5,
    AngularSections,
    AngularEnd1,
    AngularEnd2,
    AngularEnd3,
    AngularEnd4,
    AngularFace,
    AngularValue,
    AngularMaximum,
    AngularMinimum,
    AngularPointer,
    AngularTick
};
// There is one end fewer than there are section colours, as the last section runs to the maximum.
const PropertyRole kAngularProperties[] = {
    {angular_gauge::kCaption, AngularCaption, ValueType::Text, std::string()},
    {angular_gauge::kLabel, AngularLabel, ValueType::Text, std::string()},
    {angular_gauge::kTickLabelColor, AngularTickLabel, ValueType::Color, 0xFFFFFFLL},
    {angular_gauge::kSectionColor1, AngularSection1, ValueType::Color, 0x808080LL},
    {angular_gauge::kSectionColor1 + 1, AngularSection2, ValueType::Color, 0x00FF00LL},
    {angular_gauge::kSectionColor1 + 2, AngularSection3, ValueType::Color, 0x00FFFFLL},
    {angular_gauge::kSectionColor1 + 3, AngularSection4, ValueType::Color, 0x0000FFLL},
    {angular_gauge::kSectionColor1 + 4, AngularSection5, ValueType::Color, 0x808080LL},
    {angular_gauge::kSectionCount, AngularSections, ValueType::Integer, 0LL},
    {angular_gauge::kSectionEnd1, AngularEnd1, ValueType::Double, 0.0},
    {angular_gauge::kSectionEnd1 + 1, AngularEnd2, ValueType::Double, 0.0},
    {angular_gauge::kSectionEnd1 + 2, AngularEnd3, ValueType::Double, 0.0},
    {angular_gauge::kSectionEnd1 + 3, AngularEnd4, ValueType::Double, 0.0},
    {angular_gauge::kFaceColor, AngularFace, ValueType::Color, 0x000000LL},
    {angular_gauge::kValue, AngularValue, ValueType::Double, 0.0},
    {angular_gauge::kMaximum, AngularMaximum, ValueType::Double, 100.0},
    {angular_gauge::kMinimum, AngularMinimum, ValueType::Double, 0.0},
    {angular_gauge::kPointerColor, AngularPointer, ValueType::Color, 0xFFFFFFLL},
    {angular_gauge::kTickColor, AngularTick, ValueType::Color, 0xFFFFFFLL},
};
const InstrumentKind kAngularGauge{"TiAngularGauge", kAngularProperties, {}};

class AngularGauge final : public InstrumentWidget {
public:
    explicit AngularGauge(QWidget* parent)
        : InstrumentWidget(parent, kAngularGauge), dial_(new SectionDial(this)) {
        MakeDisplayOnly(dial_);
        // Qwt measures the origin clockwise from 3 o'clock, so the scale starts at the lower left
        // and ends 270 degrees further on at the lower right. SectionDial::drawScaleContents has
        // the same start, written as 225 degrees counter-clockwise, and the same 270 degree sweep
        // built in, so these must change together.
        dial_->setOrigin(135.0);
        dial_->setScaleArc(0.0, 270.0);
        dial_->setFrameShadow(QwtDial::Sunken);
        dial_->setLineWidth(2);
        dial_->setAttribute(Qt::WA_NoSystemBackground); // the dial paints its face in the Base colour
        Sync();
    }

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == AngularValue) return ClampBetween(value, AngularMinimum, AngularMaximum);
        // Five is the number of colour roles; a larger count would index past them.
        if (role == AngularSections) return std::clamp<long long>(ValueToInteger(value), 0, 5);
        return value;
    }
    void RoleChanged(int role) override {
        // Setting the value to itself holds it to the changed range, as the linear gauge does with
        // its pointers.
        if (role == AngularMinimum || role == AngularMaximum) SetRole(AngularValue, Role(AngularValue));
        Sync();
        update();
    }
    void resizeEvent(QResizeEvent*) override { Sync(); }
    void Paint(QPainter&) override {}

private:
    // Brings the dial fully up to date from the properties, after any change or resize.
    void Sync() {
        dial_->setGeometry(rect());
        const double low = Double(AngularMinimum), high = Double(AngularMaximum);
        // The range has to be set before the value, because the dial bounds a new value to the
        // scale it has at that moment.
        SetRangeScale(dial_, low, high);
        dial_->setValue(Double(AngularValue));
        // The needle gets its colour when it is built, so a new one is made each time. The dial
        // owns it and deletes the one before.
        dial_->setNeedle(new QwtDialSimpleNeedle(QwtDialSimpleNeedle::Arrow, true, Color(AngularPointer)));
        // The scale's ticks are drawn in WindowText and its numbers in Text, which is how the two
        // can have different colours.
        QPalette palette = dial_->palette();
        palette.setColor(QPalette::Base, Color(AngularFace));
        palette.setColor(QPalette::Window, Color(AngularFace));
        palette.setColor(QPalette::WindowText, Color(AngularTick));
        palette.setColor(QPalette::Text, Color(AngularTickLabel));
        dial_->setPalette(palette);
        QFont font = dial_->font();
        // A dial whose shorter side is 140 pixels gets a 10 pixel font. The floor of 6 also keeps
        // the size above zero, which Qt requires, while the widget has no size yet.
        font.setPixelSize(std::max(6, std::min(width(), height()) / 14));
        dial_->setFont(font);
        dial_->setScaleMaxMajor(5);
        // Sections end where the next begins; ends given out of order are sorted, so they
        // still draw (from the lower end to the higher).
        const int count = int(Integer(AngularSections));
        std::vector<double> ends;
        // Three sections need two stored ends, since the maximum closes the last one. For a count
        // of 0 or 1 the loop does nothing.
        for (int i = 0; i < std::min(count, 5) - 1; ++i)
            ends.push_back(Double(AngularEnd1 + i));
        std::sort(ends.begin(), ends.end());
        // Added after the sort so that the maximum stays the end of the last section.
        ends.push_back(high);
        std::vector<SectionDial::Section> sections;
        // With a range of 0 to 100, three sections and the ends 70 and 30, the sorted list is 30,
        // 70, 100 and the sections are 0-30, 30-70 and 70-100. Colours go by place on the scale,
        // so the first colour belongs to 0-30 whichever end was given first.
        double from = low;
        for (std::size_t i = 0; count > 0 && i < ends.size(); ++i) {
            // The limits are put in order because std::clamp requires its lower bound not to
            // exceed its upper one, and the two properties can be set the wrong way round.
            const double to = std::clamp(ends[i], std::min(low, high), std::max(low, high));
            sections.push_back({from, to, Color(AngularSection1 + int(i))});
            from = std::max(from, to);
        }
        dial_->SetSections(std::move(sections), Text(AngularCaption), Text(AngularLabel),
                           Color(AngularTickLabel));
    }
    SectionDial* dial_;
};

// ---- Analogue display ----
enum AnalogRole { AnalogValue, AnalogDecimals, AnalogBackground, AnalogFont };
const PropertyRole kAnalogProperties[] = {
    {analog_display::kValue, AnalogValue, ValueType::Double, 0.0},
    {analog_display::kDecimals, AnalogDecimals, ValueType::Integer, 2LL},
    {analog_display::kBackgroundColor, AnalogBackground, ValueType::Color, 0x000000LL},
    {analog_display::kFontColor, AnalogFont, ValueType::Color, 0x00FF00LL},
};
const InstrumentKind kAnalogDisplay{"TiAnalogDisplay", kAnalogProperties, {}};

class AnalogDisplay final : public InstrumentWidget {
public:
    explicit AnalogDisplay(QWidget* parent) : InstrumentWidget(parent, kAnalogDisplay) {}

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        // The count is passed to QString::number as its precision, so negative values are kept out
        // here, and the upper limit bounds the length of the text.
        if (role == AnalogDecimals) return std::clamp<long long>(ValueToInteger(value), 0, 12);
        return value;
    }
    void Paint(QPainter& painter) override {
        painter.fillRect(rect(), Color(AnalogBackground));
        painter.setPen(Color(AnalogFont));
        const QString text = QString::number(Double(AnalogValue), 'f', int(Integer(AnalogDecimals)));
        QFont font = painter.font();
        // The font is limited by two thirds of the height and by the width, counting about 0.65 of
        // the font size for each character and one size to spare. For "12.34" in 85 by 60 pixels,
        // the width allows 85 / 4.25 = 20 and the height 40, so 20 is used.
        font.setPixelSize(std::max(6, std::min(height() * 2 / 3, int(width() / (0.65 * text.size() + 1)))));
        painter.setFont(font);
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
};

// ---- Compass and sliding compass ----
enum CompassRole { CompassHeading, CompassColor };
const PropertyRole kCompassProperties[] = {
    {compass::kHeading, CompassHeading, ValueType::Double, 0.0},
    {compass::kNeedleColor, CompassColor, ValueType::Color, 0x0000FFLL},
};
const InstrumentKind kCompass{"TiCompass", kCompassProperties, {}};
// Both compasses use one property table; the needle colour serves the sliding compass as the
// colour of its fixed mark.
const InstrumentKind kSlidingCompass{"TiSlidingCompass", kCompassProperties, {}};

// Headings wrap into [0, 360).
InstrumentValue WrapHeading(int role, InstrumentValue value) {
    if (role != CompassHeading) return value;
    // std::fmod keeps the sign of its input, so a negative remainder needs a full turn added: 725
    // becomes 5, and -90 becomes 270.
    const double wrapped = std::fmod(ValueToDouble(value), 360.0);
    return wrapped < 0 ? wrapped + 360.0 : wrapped;
}

class Compass final : public InstrumentWidget {
public:
    explicit Compass(QWidget* parent) : InstrumentWidget(parent, kCompass), compass_(new QwtCompass(this)) {
        MakeDisplayOnly(compass_);
        // The compass takes ownership of the rose, and likewise of the scale draw and the needle
        // set further down.
        compass_->setRose(new QwtSimpleCompassRose(4, 1));
        QMap<double, QString> points;
        for (auto [angle, name] : {std::pair{0.0, "N"}, {90.0, "E"}, {180.0, "S"}, {270.0, "W"}})
            points.insert(angle, name);
        // The scale draw writes names from this map, so only the four main directions are
        // lettered.
        compass_->setScaleDraw(new QwtCompassScaleDraw(points));
        Sync();
    }

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        return WrapHeading(role, value);
    }
    void RoleChanged(int) override {
        Sync();
        update();
    }
    void resizeEvent(QResizeEvent*) override { Sync(); }
    void Paint(QPainter&) override {}

private:
    // As with the angular gauge's needle, a colour change needs a new needle object, and the
    // compass deletes the old one.
    void Sync() {
        compass_->setGeometry(rect());
        compass_->setValue(Double(CompassHeading));
        compass_->setNeedle(
            new QwtCompassMagnetNeedle(QwtCompassMagnetNeedle::TriangleStyle, Color(CompassColor), Qt::gray));
    }
    QwtCompass* compass_;
};

class SlidingCompass final : public InstrumentWidget {
public:
    explicit SlidingCompass(QWidget* parent) : InstrumentWidget(parent, kSlidingCompass) {}

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        return WrapHeading(role, value);
    }
    // A tape of headings moving under a fixed mark: 90 degrees across the width.
    void Paint(QPainter& painter) override {
        const double heading = Double(CompassHeading);
        const double perDegree = width() / 90.0;
        painter.setPen(palette().color(QPalette::WindowText));
        // The view shows 45 degrees to each side. Running to 50 also draws labels whose centre is
        // just outside the edge, so they slide in instead of appearing at once.
        for (int degree = int(std::floor(heading - 50)); degree <= int(std::ceil(heading + 50)); ++degree) {
            // At heading 350 and a width of 180, a degree takes 2 pixels, so degree 360 lies at 90
            // + 10 * 2 = 110, where it is lettered N.
            const double x = width() / 2.0 + (degree - heading) * perDegree;
            // The loop runs below 0 and above 359 near north. C++ keeps the sign in a remainder,
            // so -40 needs the added turn to become 320.
            const int shown = ((degree % 360) + 360) % 360;
            // Multiples of 30 are also multiples of 10 and 5, so the longest mark has to be tested
            // first.
            if (shown % 30 == 0) {
                painter.drawLine(QPointF(x, height() * 0.55), QPointF(x, height()));
                static const char* const kPoints[] = {"N", "E", "S", "W"};
                const QString text = shown % 90 == 0 ? kPoints[shown / 90] : QString::number(shown);
                painter.drawText(QRectF(x - 20, 0, 40, height() * 0.55), Qt::AlignCenter, text);
            } else if (shown % 10 == 0) {
                painter.drawLine(QPointF(x, height() * 0.65), QPointF(x, height()));
            } else if (shown % 5 == 0) {
                painter.drawLine(QPointF(x, height() * 0.75), QPointF(x, height()));
            }
        }
        // Drawn after the tape so that the mark stays visible over the lines and labels passing
        // under it.
        painter.setPen(QPen(Color(CompassColor), 2));
        painter.drawLine(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, height()));
    }
};

// ---- Rotation display ----
// A busy indicator: a ring of spokes and a marker turned to the angle (degrees, clockwise from
// the top); a program turns it a step at a time while it waits.
enum RotationRole { RotationAngle, RotationColor };
const PropertyRole kRotationProperties[] = {
    {rotation_display::kAngle, RotationAngle, ValueType::Double, 0.0},
    {rotation_display::kColor, RotationColor, ValueType::Color, 0xC06020LL},
};
const InstrumentKind kRotationDisplay{"TiRotationDisplay", kRotationProperties, {}};

class RotationDisplay final : public InstrumentWidget {
public:
    explicit RotationDisplay(QWidget* parent) : InstrumentWidget(parent, kRotationDisplay) {}

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role != RotationAngle) return value;
        // Steps may run past a full turn in either direction: 350 plus 30 is kept as 20, and -30
        // as 330.
        const double wrapped = std::fmod(ValueToDouble(value), 360.0);
        return wrapped < 0 ? wrapped + 360.0 : wrapped;
    }
    void Paint(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = std::max(2.0, std::min(width(), height()) / 2.0 - 2);
        // With the origin moved to the centre, every rotation below turns about the middle of the
        // widget.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.drawEllipse(QPointF(0, 0), radius, radius);
        // Turns the coordinate system, so the spokes can all be drawn with the same coordinates.
        // Positive angles go clockwise because Qt's y axis points down.
        painter.rotate(Double(RotationAngle));
        for (int spoke = 0; spoke < 12; ++spoke) {
            // The first spoke is drawn before any further turn, which puts the marker exactly at
            // the angle. The other eleven follow in steps of 30 degrees and close the circle.
            const bool marker = spoke == 0;
            painter.setPen(QPen(marker ? Color(RotationColor) : palette().color(QPalette::Mid),
                                marker ? 3 : 1, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
            painter.rotate(30);
        }
    }
};

// ---- Spectrum display ----
enum SpectrumRole {
    SpectrumBars,
    SpectrumMinimum,
    SpectrumMaximum,
    SpectrumColor,
    SpectrumBarWidth,
    SpectrumBarGap,
    SpectrumPeakHold,
    SpectrumDecay,
    SpectrumPeakColor
};
const PropertyRole kSpectrumProperties[] = {
    {spectrum_display::kBarCount, SpectrumBars, ValueType::Integer, 32LL},
    {spectrum_display::kMinimum, SpectrumMinimum, ValueType::Double, 0.0},
    {spectrum_display::kMaximum, SpectrumMaximum, ValueType::Double, 100.0},
    {spectrum_display::kBarColor, SpectrumColor, ValueType::Color, 0x00FF00LL},
    {spectrum_display::kBarWidth, SpectrumBarWidth, ValueType::Integer, 0LL},
    {spectrum_display::kBarGap, SpectrumBarGap, ValueType::Integer, 1LL},
    {spectrum_display::kPeakHold, SpectrumPeakHold, ValueType::Bool, false},
    {spectrum_display::kDecay, SpectrumDecay, ValueType::Double, 0.0},
    {spectrum_display::kPeakColor, SpectrumPeakColor, ValueType::Color, 0x00FFFFLL},
};
// The two margins are read through methods that take no arguments, so CallMethod answers them
// before it looks for an index.
enum SpectrumMethod { SetBar, ClearBars, GetBar, GetPeak, MarginLeft, MarginRight };
constexpr MethodRole kSpectrumMethods[] = {
    {spectrum_display::kSetBar, SetBar},         {spectrum_display::kClear, ClearBars},
    {spectrum_display::kGetBar, GetBar},         {spectrum_display::kGetPeak, GetPeak},
    {spectrum_display::kMarginLeft, MarginLeft}, {spectrum_display::kMarginRight, MarginRight},
};
const InstrumentKind kSpectrumDisplay{"TiSpectrumDisplay", kSpectrumProperties, kSpectrumMethods};

class SpectrumDisplay final : public InstrumentWidget {
public:
    explicit SpectrumDisplay(QWidget* parent) : InstrumentWidget(parent, kSpectrumDisplay) {
        // Without tracking, Qt reports moves only while a button is held, and the move event would
        // not fire for a hovering mouse.
        setMouseTracking(true);
        // The bars must exist before the first paint, as BarCells divides by their number.
        Reset();
    }

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        // At least one bar keeps the division in BarCells valid. With the limits on width and gap,
        // the largest total of cells still fits an int.
        if (role == SpectrumBars) return std::clamp<long long>(ValueToInteger(value), 1, 4096);
        if (role == SpectrumBarWidth || role == SpectrumBarGap)
            return std::clamp<long long>(ValueToInteger(value), 0, 1000);
        // A negative decay would make held peaks rise.
        if (role == SpectrumDecay) return std::max(0.0, ValueToDouble(value));
        return value;
    }
    // A new bar count discards all levels, while switching peak hold either way starts the peaks
    // again from the present bars. Changed limits leave the stored levels alone, and Paint fits
    // them to the new range through Fraction.
    void RoleChanged(int role) override {
        if (role == SpectrumBars) Reset();
        if (role == SpectrumPeakHold) ResetPeaks();
        update();
    }
    InstrumentValue CallMethod(int method, const InstrumentArgs& args) override {
        if (method == ClearBars) {
            Reset();
            update();
            return true;
        }
        if (method == MarginLeft) return (long long)Layout().left();
        // Reports the space to the right of the bar area. With 20 pixel labels in a width of 200,
        // the area runs from 26 to 199, so the margins are 26 and 1.
        if (method == MarginRight) return (long long)(width() - std::lround(Layout().right()));
        if (args.empty()) return {};
        const long long index = ValueToInteger(args[0], -1);
        if (index < 0 || index >= (long long)bars_.size()) return {};
        const std::size_t i = std::size_t(index);
        if (method == GetBar) return bars_[i];
        if (method == GetPeak) return peaks_[i];
        // NaN and infinite levels are refused before anything is stored, as a NaN would pass
        // through later comparisons unnoticed.
        if (args.size() < 2 || !std::isfinite(ValueToDouble(args[1], std::nan("")))) return {};
        bars_[i] = ClampBetween(args[1], SpectrumMinimum, SpectrumMaximum);
        if (Bool(SpectrumPeakHold)) {
            // The old peaks fall first, for the time already gone by, and only then is the new
            // level compared. In the other order a fresh peak would lose height for time before it
            // was reached. Peaks move when a level is set, so GetPeak gives the state of the last
            // such call.
            DecayPeaks();
            peaks_[i] = std::max(peaks_[i], bars_[i]);
        }
        update();
        return true;
    }
    void mouseMoveEvent(QMouseEvent* event) override { FireMouse(spectrum_display::kEventMouseMove, event); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must happen over the control, so a press can be called off by dragging away
        // from it.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
            FireMouse(spectrum_display::kEventClick, event);
    }
    // The bars stand on a value scale (left) and a base line, under the caption when there is
    // one, so an empty or all-minimum display still reads as a chart of its range.
    void Paint(QPainter& painter) override {
        const double low = Double(SpectrumMinimum), high = Double(SpectrumMaximum);
        const QFontMetrics metrics = painter.fontMetrics();
        const int line = metrics.height();
        const QRectF plot = Layout();
        // The scale reads on whatever back colour the display was given.
        const QColor ink = ReadableOn(palette().color(QPalette::WindowText), BackColor());
        painter.setPen(ink);
        const QString caption = Caption();
        if (!caption.isEmpty()) painter.drawText(QRectF(0, 0, width(), line), Qt::AlignCenter, caption);

        const bool peaks = Bool(SpectrumPeakHold);
        const Cells cells = BarCells(int(plot.width()));
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            const double x = plot.left() + cells.offset + double(i) * cells.pitch;
            // A level of 25 on a scale of 0 to 100 fills 50 pixels of a 200 pixel area. The
            // rectangle hangs from its top edge, so the height is taken off the bottom.
            const double h = Fraction(bars_[i], low, high) * plot.height();
            painter.fillRect(QRectF(x, plot.bottom() - h, cells.bar, h), Color(SpectrumColor));
            // A peak level with its bar would only cover the bar's top edge, so it is left out.
            if (peaks && peaks_[i] > bars_[i]) {
                const double y = plot.bottom() - Fraction(peaks_[i], low, high) * plot.height();
                painter.fillRect(QRectF(x, y, cells.bar, 2), Color(SpectrumPeakColor));
            }
        }

        painter.setPen(ink);
        painter.drawLine(plot.bottomLeft(), plot.topLeft());
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
        // Without a range there is nothing to label, and ScaleStep needs a range above zero.
        if (!(high > low)) return;
        const int labelWidth = int(plot.left()) - 6;
        // Allows one label for every two text lines of height, so labels do not run into each
        // other.
        const double step = ScaleStep(high - low, plot.height() / (2.0 * line));
        // Starts at the first multiple of the step inside the range: from -35 with step 20, that
        // is -20. The small allowance at the end keeps the top label when repeated adding has
        // drifted slightly above the maximum.
        for (double value = std::ceil(low / step) * step; value <= high + step * 1e-9; value += step) {
            const double y = plot.bottom() - Fraction(value, low, high) * plot.height();
            painter.drawLine(QPointF(plot.left() - 4, y), QPointF(plot.left(), y));
            painter.drawText(QRectF(0, y - line / 2.0, labelWidth + 1, line),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(std::lround(value)));
        }
    }

private:
    // The bar area: right of the value labels, under the caption.
    QRectF Layout() const {
        const double low = Double(SpectrumMinimum), high = Double(SpectrumMaximum);
        const QFontMetrics metrics = fontMetrics();
        const int line = metrics.height();
        // Half a line stays free above the area, because the topmost label is centred on its tick
        // and would be cut off otherwise.
        const int top = Caption().isEmpty() ? line / 2 : line + line / 2;
        // Both limits are measured, since a negative minimum can be wider than the maximum. Paint
        // and the margin methods use this same rectangle, so callers get the margins as drawn.
        const int labelWidth = std::max(metrics.horizontalAdvance(QString::number(std::lround(low))),
                                        metrics.horizontalAdvance(QString::number(std::lround(high))));
        // The lower limits of 1 keep the area valid in a widget too small for its labels.
        return QRectF(labelWidth + 6, top, std::max(1, width() - labelWidth - 7),
                      std::max(1, height() - top - 1));
    }
    // The offset is the distance from the left of the bar area to the first bar, the pitch that
    // from one bar to the next, and bar is the painted width.
    struct Cells {
        double offset, pitch, bar;
    };
    // Fixed-width bars narrow one pixel at a time until they fit and are centred; when even
    // one-pixel cells do not fit, or no width is set, the bars share the width out.
    Cells BarCells(int area) const {
        const int count = int(bars_.size());
        const int gap = int(Integer(SpectrumBarGap));
        int cell = int(Integer(SpectrumBarWidth)) + gap;
        if (Integer(SpectrumBarWidth) > 0) {
            // Ten bars of 8 with a gap of 2 need 100 pixels. In an area of 85 the cell shrinks
            // from 10 to 8, which takes 80, so the bars become 6 wide and start 2 pixels in. The
            // gap is kept while the bar gives way, down to one pixel.
            while (count * cell > area && cell > 1)
                --cell;
            if (count * cell <= area)
                return {double((area - count * cell) / 2), double(cell), double(std::max(1, cell - gap))};
        }
        // The set gap plays no part here: 32 bars in 320 pixels get a pitch of 10 and are 9 wide.
        // When the pitch falls under 2, bars stay one pixel wide and may overlap.
        const double pitch = double(area) / double(count);
        return {0.0, pitch, std::max(pitch - 1, 1.0)};
    }
    // Peaks fall at the decay rate over the time since they last fell, never below their bar.
    void DecayPeaks() {
        const DWORD now = GetTickCount();
        // The unsigned difference stays right when the tick counter wraps to zero. A decay of 20
        // over 250 ms lowers the peaks by 5.
        const double fall = Double(SpectrumDecay) * double(DWORD(now - lastDecay_)) / 1000.0;
        // Stored before the early return, so time spent with a decay of 0 is not charged later,
        // when a rate is set.
        lastDecay_ = now;
        if (fall <= 0) return;
        for (std::size_t i = 0; i < peaks_.size(); ++i)
            peaks_[i] = std::max(bars_[i], peaks_[i] - fall);
    }
    void ResetPeaks() {
        // Copying the bars also gives the peaks the same length, which the shared index in
        // CallMethod, Paint and DecayPeaks depends on.
        peaks_ = bars_;
        lastDecay_ = GetTickCount();
    }
    void Reset() {
        // The bars are sized and lowered to the minimum before ResetPeaks copies them, so this
        // order has to stay.
        bars_.assign(std::size_t(Integer(SpectrumBars)), Double(SpectrumMinimum));
        ResetPeaks();
    }
    // Levels in scale units, one entry per bar in each. Both change size only through Reset.
    std::vector<double> bars_, peaks_;
    DWORD lastDecay_ = 0;
};

} // namespace

namespace instruments {
// The widget classes are private to this file, so these functions are how other code creates them.
// The parent owns the returned widget by Qt's rules; with a null parent the caller has to delete
// it.
InstrumentWidget* MakeLinearGauge(QWidget* parent) {
    return new LinearGauge(parent);
}
InstrumentWidget* MakeAngularGauge(QWidget* parent) {
    return new AngularGauge(parent);
}
InstrumentWidget* MakeAnalogDisplay(QWidget* parent) {
    return new AnalogDisplay(parent);
}
InstrumentWidget* MakeCompass(QWidget* parent) {
    return new Compass(parent);
}
InstrumentWidget* MakeSlidingCompass(QWidget* parent) {
    return new SlidingCompass(parent);
}
InstrumentWidget* MakeRotationDisplay(QWidget* parent) {
    return new RotationDisplay(parent);
}
InstrumentWidget* MakeSpectrumDisplay(QWidget* parent) {
    return new SpectrumDisplay(parent);
}
} // namespace instruments

// The knob: a position between a minimum and a maximum spread over a rotation in degrees (a
// tuning knob turns many times), stepped by an increment; drawn by QwtKnob.
#include "mfc/precompiled.h"

#include "instruments/dispids.h"
#include "instruments/instrument_widget.h"
#include "instruments/kinds.h"

#include <qwt/qwt_abstract_scale_draw.h>
#include <qwt/qwt_knob.h>
#include <qwt/qwt_round_scale_draw.h>
#include <qwt/qwt_scale_div.h>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

enum Role {
    Position,
    Maximum,
    Minimum,
    Rotation,
    Increment,
    UnitText,
    Indicator,
    TuneColor,
    KnobColor,
    FontName,
    Option,
    TickCount
};

const PropertyRole kProperties[] = {
    {knob::kPosition, Position, ValueType::Double, 0.0},
    {knob::kMaximum, Maximum, ValueType::Double, 100.0},
    {knob::kMinimum, Minimum, ValueType::Double, 0.0},
    {knob::kRotation, Rotation, ValueType::Double, 270.0},
    {knob::kIncrement, Increment, ValueType::Double, 1.0},
    {knob::kUnitText, UnitText, ValueType::Text, std::string()},
    {knob::kIndicatorColor, Indicator, ValueType::Color, 0x00FFFFLL},
    {knob::kColor, TuneColor, ValueType::Color, 0x0000FFLL},
    {knob::kKnobColor, KnobColor, ValueType::Color, 0xC0C0C0LL},
    {knob::kFont, FontName, ValueType::Text, std::string("Arial")},
    {knob::kOption, Option, ValueType::Integer, 0LL},
    {knob::kTickCount, TickCount, ValueType::Integer, 11LL},
};

enum Method { SetPositionNoEvent };
constexpr MethodRole kMethods[] = {{knob::kSetPositionNoEvent, SetPositionNoEvent}};

const InstrumentKind kKnob{"TiKnob", kProperties, kMethods};

// Pixels a knob needs across to write its scale's values around it.
constexpr int kSmallestLabelledKnob = 48;
// Pixels across the face of the smallest knob whose position mark is a dot.
constexpr int kSmallestDottedKnob = 24;

// The knob's position mark is drawn in the indicator colour: the windows colour it to show a
// knob's state (manual tuning, a setting switched off), which QwtKnob's notch, shaded from the
// knob's own colour, would not show. A face too small to hold a dot beside its centre (QwtKnob
// draws its marks well inside the rim) gets a bold line from the centre to the rim.
class MarkedKnob final : public QwtKnob {
public:
    explicit MarkedKnob(QWidget* parent) : QwtKnob(parent) { setMarkerStyle(QwtKnob::Dot); }

protected:
    void drawMarker(QPainter* painter, const QRectF& face, double angle) const override {
        if (face.width() >= kSmallestDottedKnob) {
            QwtKnob::drawMarker(painter, face, angle);
            return;
        }
        // QwtKnob's angles: 0 points up, growing clockwise.
        const double radians = angle * std::numbers::pi / 180.0;
        const double rim = std::max(0.5 * face.width() - borderWidth(), 1.0);
        const QPointF centre = face.center();
        const QPointF end(centre.x() + std::sin(radians) * rim, centre.y() - std::cos(radians) * rim);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(palette().color(QPalette::ButtonText), 2.0, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(centre, end);
        painter->restore();
    }
};

class Knob final : public InstrumentWidget {
public:
    explicit Knob(QWidget* parent) : InstrumentWidget(parent, kKnob), knob_(new MarkedKnob(this)) {
        MakeDisplayOnly(knob_);
        knob_->setKnobStyle(QwtKnob::Raised);
        setFocusPolicy(Qt::StrongFocus);
        Sync();
    }

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        switch (role) {
        case Position:
            return ClampBetween(value, Minimum, Maximum);
        case Rotation:
            return std::max(ValueToDouble(value), 1.0);
        case Increment:
            return std::max(ValueToDouble(value), 0.0);
        case TickCount:
            return std::clamp<long long>(ValueToInteger(value), 0, 1000);
        default:
            return value;
        }
    }

    void RoleChanged(int role) override {
        // A narrower range pulls the position in with it.
        if (role == Minimum || role == Maximum) SetRole(Position, Role(Position));
        Sync();
        update();
    }

    InstrumentValue CallMethod(int method, const InstrumentArgs& args) override {
        if (method == SetPositionNoEvent && !args.empty())
            return SetRole(Position, ValueToDouble(args[0], std::nan(""))) ? InstrumentValue(true)
                                                                           : InstrumentValue(false);
        return {};
    }

    void Paint(QPainter& painter) override {
        if (Text(UnitText).isEmpty()) return;
        painter.setPen(ReadableOn(Color(Indicator), BackColor()));
        painter.setFont(QFont(Text(FontName), 8));
        painter.drawText(QRect(0, height() - TextHeight(), width(), TextHeight()), Qt::AlignCenter,
                         QString::number(Double(Position), 'g', 10) + Text(UnitText));
    }

    void resizeEvent(QResizeEvent*) override { Sync(); }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            dragging_ = true;
            lastAngle_ = AngleAt(event->pos());
            raw_ = Double(Position);
        }
        FireMouse(knob::kEventMouseDown, event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_) return;
        const double angle = AngleAt(event->pos());
        double turned = angle - lastAngle_;
        if (turned > 180) turned -= 360;
        if (turned < -180) turned += 360;
        lastAngle_ = angle;
        raw_ += turned / Double(Rotation) * (Highest() - Lowest());
        raw_ = std::clamp(raw_, Lowest(), Highest());
        MoveByOperator(Snapped(raw_));
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        dragging_ = false;
        FireMouse(knob::kEventMouseUp, event);
        FireMouse(knob::kEventMouseUpAlso, event);
    }

    void mouseDoubleClickEvent(QMouseEvent*) override { Fire(knob::kEventReset); }

    void keyPressEvent(QKeyEvent* event) override {
        const short key = FireKey(knob::kEventKeyDown, event);
        const double step = std::max(Double(Increment), 0.0);
        if (key == VK_RIGHT || key == VK_UP)
            MoveByOperator(std::min(Double(Position) + step, Highest()));
        else if (key == VK_LEFT || key == VK_DOWN)
            MoveByOperator(std::max(Double(Position) - step, Lowest()));
    }

    // A notch of the mouse wheel is the arrow key of its direction: the owner's key handler
    // (a tuning knob steps the frequency) sees it first, as it sees a key.
    void wheelEvent(QWheelEvent* event) override {
        wheelRest_ += event->angleDelta().y();
        while (std::abs(wheelRest_) >= kWheelNotch) {
            const bool up = wheelRest_ > 0;
            wheelRest_ -= up ? kWheelNotch : -kWheelNotch;
            QKeyEvent key(QEvent::KeyPress, up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
            keyPressEvent(&key);
        }
        event->accept();
    }

private:
    static constexpr int kWheelNotch = 120; // angle-delta units of one notch
    int wheelRest_ = 0;
    double Lowest() const { return std::min(Double(Minimum), Double(Maximum)); }
    double Highest() const { return std::max(Double(Minimum), Double(Maximum)); }
    int TextHeight() const { return Text(UnitText).isEmpty() ? 0 : std::min(14, height() / 4); }

    double Snapped(double value) const {
        const double step = Double(Increment);
        if (step <= 0) return value;
        return std::clamp(Lowest() + std::round((value - Lowest()) / step) * step, Lowest(), Highest());
    }

    double AngleAt(QPoint point) const {
        const QPointF centre = knob_->geometry().center();
        return std::atan2(point.y() - centre.y(), point.x() - centre.x()) * 180.0 / std::numbers::pi;
    }

    void MoveByOperator(double position) {
        if (position == Double(Position)) return;
        SetRole(Position, position);
        Fire(knob::kEventPositionChange);
        Fire(knob::kEventPositionChangeUser);
    }

    void Sync() {
        knob_->setGeometry(0, 0, width(), height() - TextHeight());
        const double low = Lowest(), high = Highest();
        // QwtKnob draws a scale only for a non-empty range and one turn at most; beyond that the
        // marker still shows the position within the turn.
        const double rotation = Double(Rotation);
        knob_->setTotalAngle(std::min(rotation, 360.0));
        const double shown = rotation <= 360.0 || high <= low
                                 ? Double(Position)
                                 : low + std::fmod(Double(Position) - low, (high - low) * 360.0 / rotation);
        const double shownHigh = rotation <= 360.0 ? high : low + (high - low) * 360.0 / rotation;
        knob_->setScale(low, high > low ? shownHigh : low + 1);
        knob_->setFont(QFont(Text(FontName), 7));
        // A knob that turns many times (a tuning knob) has no value to write around it: its
        // labels would only crowd the knob with the fraction of a turn. A very small knob has
        // no room for them beside its ticks.
        const int across = std::min(width(), height() - TextHeight());
        bool labelled = rotation <= 360.0 && across >= kSmallestLabelledKnob;
        // Around a small knob the values would overlap: fewer of them, each with room for the
        // widest between its neighbours along the arc they are written on.
        int majors = int(std::max<long long>(Integer(TickCount), 1));
        if (labelled) {
            const QFontMetricsF metrics(knob_->font());
            const double widest =
                std::max({metrics.horizontalAdvance(QString::number(low)),
                          metrics.horizontalAdvance(QString::number(shownHigh)), metrics.height()}) +
                metrics.averageCharWidth();
            const double radius = across / 2.0 - metrics.height();
            const double arc = radius * std::min(rotation, 360.0) * std::numbers::pi / 180;
            const int fitting = int(arc / widest);
            labelled = fitting >= 2;
            if (labelled) majors = std::min(fitting, majors);
        }
        knob_->setScaleMaxMajor(majors);
        knob_->setValue(shown);
        knob_->scaleDraw()->enableComponent(QwtAbstractScaleDraw::Labels, labelled);
        // Ticks in proportion to the knob (QwtKnob's own are for a big one), so that a small
        // knob keeps a face to carry its position mark.
        const double major = std::clamp(std::min(width(), height() - TextHeight()) / 12.0, 3.0, 8.0);
        knob_->scaleDraw()->setTickLength(QwtScaleDiv::MajorTick, major);
        knob_->scaleDraw()->setTickLength(QwtScaleDiv::MediumTick, major * 0.75);
        knob_->scaleDraw()->setTickLength(QwtScaleDiv::MinorTick, major * 0.5);
        QPalette palette = knob_->palette();
        palette.setColor(QPalette::Button, Color(KnobColor));
        palette.setColor(QPalette::ButtonText, Color(Indicator));
        // The scale is drawn on the control's background, the marker on the knob: the scale
        // takes the indicator's colour only where it can be read there.
        const QColor scale = ReadableOn(Color(Indicator), BackColor());
        palette.setColor(QPalette::Text, scale);
        palette.setColor(QPalette::WindowText, scale);
        knob_->setPalette(palette);
        // A dot big enough to find, but no blot on a big knob.
        knob_->setMarkerSize(std::clamp(knob_->knobRect().width() / 4, 4, 12));
    }

    QwtKnob* knob_;
    bool dragging_ = false;
    double lastAngle_ = 0;
    double raw_ = 0;
};

} // namespace

namespace instruments {
InstrumentWidget* MakeKnob(QWidget* parent) {
    return new Knob(parent);
}
} // namespace instruments

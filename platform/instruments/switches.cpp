// Switches and the slider: toggle and rocker (on/off), switch slider (N positions with
// captions), rotary switch (N positions around a knob), quad switch (four buttons) and the
// slider (a position in a range, QwtSlider).
#include "mfc/precompiled.h"

#include "instruments/dispids.h"
#include "instruments/instrument_widget.h"
#include "instruments/kinds.h"

#include <qwt/qwt_slider.h>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// ---- Toggle and rocker ----
enum ToggleRole { ToggleActive };
const PropertyRole kToggleProperties[] = {{switch_toggle::kActive, ToggleActive, ValueType::Bool, false}};
const InstrumentKind kToggle{"TiSwitchToggle", kToggleProperties, {}};
const InstrumentKind kRocker{"TiSwitchRocker", kToggleProperties, {}};

class ToggleSwitch final : public InstrumentWidget {
public:
    ToggleSwitch(QWidget* parent, const InstrumentKind& kind, bool rocker)
        : InstrumentWidget(parent, kind), rocker_(rocker) {}

protected:
    void Paint(QPainter& painter) override {
        const bool on = Bool(ToggleActive);
        const QRectF body = rect().adjusted(2, 2, -2, -2);
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(palette().color(QPalette::Button).darker(rocker_ ? 130 : 110));
        painter.drawRoundedRect(body, 3, 3);
        if (rocker_) { // the pressed half is darker
            QRectF half = body;
            half.setHeight(body.height() / 2);
            if (!on) half.moveTop(body.center().y());
            painter.setBrush(on ? QColor(0, 160, 0) : QColor(90, 90, 90));
            painter.drawRect(half);
        } else { // a lever pointing up when on
            const QPointF base = body.center();
            const QPointF tip(base.x(), on ? body.top() + 3 : body.bottom() - 3);
            painter.setPen(QPen(palette().color(QPalette::Shadow), std::max(3.0, body.width() / 6)));
            painter.drawLine(base, tip);
            painter.setBrush(on ? QColor(0, 200, 0) : QColor(160, 160, 160));
            painter.drawEllipse(base, body.width() / 5, body.width() / 5);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        SetRole(ToggleActive, !Bool(ToggleActive));
        Fire(switch_toggle::kEventClick);
    }

private:
    bool rocker_;
};

// Positions a switch offers, limited so a bad count never makes a huge table.
long long PositionCount(const InstrumentValue& value) {
    return std::clamp<long long>(ValueToInteger(value), 1, 64);
}

// ---- Switch slider ----
enum SliderSwitchRole { SwCaptionColor, SwCount, SwPosition, SwCaptions, SwTrack, SwPointer };
const PropertyRole kSwitchSliderProperties[] = {
    {switch_slider::kCaptionColor, SwCaptionColor, ValueType::Color, 0x000000LL},
    {switch_slider::kPositionCount, SwCount, ValueType::Integer, 2LL},
    {switch_slider::kPosition, SwPosition, ValueType::Integer, 0LL},
    {switch_slider::kPositionCaptions, SwCaptions, ValueType::Text, std::string()},
    {switch_slider::kTrackColor, SwTrack, ValueType::Color, 0x404040LL},
    {switch_slider::kPointerColor, SwPointer, ValueType::Color, 0xC0C0C0LL},
};
enum PositionMethod { SetSwitchPositionNoEvent };
constexpr MethodRole kSwitchSliderMethods[] = {
    {switch_slider::kSetPositionNoEvent, SetSwitchPositionNoEvent}};
const InstrumentKind kSwitchSlider{"TiSwitchSlider", kSwitchSliderProperties, kSwitchSliderMethods};

class SwitchSlider final : public InstrumentWidget {
public:
    explicit SwitchSlider(QWidget* parent) : InstrumentWidget(parent, kSwitchSlider) {}

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == SwCount) return PositionCount(value);
        if (role == SwPosition) return std::clamp<long long>(ValueToInteger(value), 0, Integer(SwCount) - 1);
        return value;
    }
    void RoleChanged(int role) override {
        if (role == SwCount) SetRole(SwPosition, Role(SwPosition));
        update();
    }
    InstrumentValue CallMethod(int, const InstrumentArgs& args) override {
        if (args.empty()) return {};
        return SetRole(SwPosition, args[0]);
    }
    // A vertical track with the positions from top (0) to bottom, captions to the right.
    void Paint(QPainter& painter) override {
        const int count = int(Integer(SwCount));
        const QStringList captions = Text(SwCaptions).split(',');
        const double pitch = double(height()) / count;
        const QRectF track(4, pitch / 2 - 2, 8, std::max(4.0, height() - pitch + 4));
        painter.fillRect(track, Color(SwTrack));
        painter.setPen(Color(SwCaptionColor));
        for (int i = 0; i < count; ++i) {
            const QRectF row(18, i * pitch, width() - 18, pitch);
            if (i < captions.size()) painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, captions[i]);
        }
        const double y = (Integer(SwPosition) + 0.5) * pitch;
        painter.setBrush(Color(SwPointer));
        painter.setPen(Color(SwPointer).darker(160));
        painter.drawRect(QRectF(1, y - std::min(6.0, pitch / 2 - 1), 14, std::min(12.0, pitch - 2)));
    }
    void mousePressEvent(QMouseEvent* event) override { MoveTo(event->pos().y()); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) MoveTo(event->pos().y());
    }

private:
    void MoveTo(int y) {
        const long long count = Integer(SwCount);
        const long long position = std::clamp<long long>(y * count / std::max(height(), 1), 0, count - 1);
        if (position == Integer(SwPosition)) return;
        SetRole(SwPosition, position);
        Fire(switch_slider::kEventPositionChange);
        Fire(switch_slider::kEventPositionChangeUser);
    }
};

// ---- Rotary switch ----
enum RotaryRole { RotKnob, RotPosition, RotCount, RotCaptions };
const PropertyRole kRotaryProperties[] = {
    {switch_rotary::kKnobColor, RotKnob, ValueType::Color, 0x808080LL},
    {switch_rotary::kPosition, RotPosition, ValueType::Integer, 0LL},
    {switch_rotary::kPositionCount, RotCount, ValueType::Integer, 4LL},
    {switch_rotary::kPositionCaptions, RotCaptions, ValueType::Text, std::string()},
};
const InstrumentKind kRotary{"TiSwitchRotary", kRotaryProperties, {}};

class SwitchRotary final : public InstrumentWidget {
public:
    explicit SwitchRotary(QWidget* parent) : InstrumentWidget(parent, kRotary) {}

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == RotCount) return PositionCount(value);
        if (role == RotPosition)
            return std::clamp<long long>(ValueToInteger(value), 0, Integer(RotCount) - 1);
        return value;
    }
    void RoleChanged(int role) override {
        if (role == RotCount) SetRole(RotPosition, Role(RotPosition));
        update();
    }
    // Positions spread over 270 degrees, the first at the lower left.
    double AngleOf(long long position) const {
        const long long count = Integer(RotCount);
        return count > 1 ? 225.0 - 270.0 * double(position) / double(count - 1) : 90.0;
    }
    void Paint(QPainter& painter) override {
        const QPointF centre = QRectF(rect()).center();
        const QStringList captions = Text(RotCaptions).split(',');
        const auto caption = [&captions](long long i) {
            return i < captions.size() && !captions[int(i)].isEmpty() ? captions[int(i)] : QString::number(i);
        };
        // The captions ride an ellipse that keeps the widest of them inside the control (the
        // first position sits at the lower left, where a circle would push it out), and the
        // knob stays inside the ring.
        const QFontMetricsF metrics(painter.font());
        double widest = 0;
        for (long long i = 0; i < Integer(RotCount); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(caption(i)));
        const double ringX = std::max(1.0, (width() - widest) / 2 - 1);
        const double ringY = std::max(1.0, (height() - metrics.height()) / 2 - 1);
        const double radius = std::min(std::min(width(), height()) * 0.28, std::min(ringX, ringY) / 1.55);
        painter.setPen(palette().color(QPalette::WindowText));
        for (long long i = 0; i < Integer(RotCount); ++i) {
            const double a = AngleOf(i) * std::numbers::pi / 180;
            const QPointF at = centre + QPointF(std::cos(a) * ringX, -std::sin(a) * ringY);
            painter.drawText(
                QRectF(at.x() - widest / 2 - 1, at.y() - metrics.height() / 2, widest + 2, metrics.height()),
                Qt::AlignCenter, caption(i));
        }
        painter.setBrush(Color(RotKnob));
        painter.drawEllipse(centre, radius, radius);
        const double a = AngleOf(Integer(RotPosition)) * std::numbers::pi / 180;
        painter.setPen(QPen(Qt::white, 3));
        painter.drawLine(centre, centre + QPointF(std::cos(a), -std::sin(a)) * radius);
    }
    // A click turns to the position nearest the pointer's direction.
    void mousePressEvent(QMouseEvent* event) override {
        const QPointF d = event->pos() - QPointF(rect().center());
        const double angle = std::atan2(-d.y(), d.x()) * 180 / std::numbers::pi;
        long long best = 0;
        double bestGap = 1e9;
        for (long long i = 0; i < Integer(RotCount); ++i) {
            double gap = std::fabs(std::remainder(angle - AngleOf(i), 360.0));
            if (gap < bestGap) bestGap = gap, best = i;
        }
        if (best == Integer(RotPosition)) return;
        SetRole(RotPosition, best);
        Fire(switch_rotary::kEventPositionChange);
    }
};

// ---- Quad switch ----
enum QuadRole { QuadColor };
const PropertyRole kQuadProperties[] = {{switch_quad::kColor, QuadColor, ValueType::Color, 0xD8E9ECLL}};
const InstrumentKind kQuad{"TiSwitchQuad", kQuadProperties, {}};

class SwitchQuad final : public InstrumentWidget {
public:
    explicit SwitchQuad(QWidget* parent) : InstrumentWidget(parent, kQuad) {}

protected:
    // Four buttons side by side: left, up, right, down.
    QRectF Button(int index) const {
        const double w = width() / 4.0;
        return QRectF(index * w, 0, w, height()).adjusted(1, 1, -1, -1);
    }
    void Paint(QPainter& painter) override {
        static const char* const kArrows[] = {"\u25C0", "\u25B2", "\u25B6", "\u25BC"};
        for (int i = 0; i < 4; ++i) {
            painter.setPen(palette().color(QPalette::Dark));
            painter.setBrush(i == pressed_ ? Color(QuadColor).darker(130) : Color(QuadColor));
            painter.drawRoundedRect(Button(i), 3, 3);
            painter.setPen(palette().color(QPalette::ButtonText));
            painter.drawText(Button(i), Qt::AlignCenter, QString::fromUtf8(kArrows[i]));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        for (int i = 0; i < 4; ++i)
            if (Button(i).contains(event->pos())) pressed_ = i;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int button = pressed_;
        pressed_ = -1;
        update();
        if (button >= 0 && Button(button).contains(event->pos())) Fire(switch_quad::kEventButton1 + button);
    }

private:
    int pressed_ = -1;
};

// ---- Slider ----
enum SliderRole { SlTrack, SlPointer, SlPosition, SlMaximum, SlMinimum, SlShowFocus };
const PropertyRole kSliderProperties[] = {
    {slider::kTrackColor, SlTrack, ValueType::Color, 0x808080LL},
    {slider::kPointerColor, SlPointer, ValueType::Color, 0xC0C0C0LL},
    {slider::kPosition, SlPosition, ValueType::Double, 0.0},
    {slider::kMaximum, SlMaximum, ValueType::Double, 100.0},
    {slider::kMinimum, SlMinimum, ValueType::Double, 0.0},
    {slider::kShowFocus, SlShowFocus, ValueType::Bool, true},
};
constexpr MethodRole kSliderMethods[] = {{slider::kSetPositionNoEvent, SetSwitchPositionNoEvent}};
const InstrumentKind kSlider{"TiSlider", kSliderProperties, kSliderMethods};

class Slider final : public InstrumentWidget {
public:
    explicit Slider(QWidget* parent) : InstrumentWidget(parent, kSlider), slider_(new QwtSlider(this)) {
        MakeDisplayOnly(slider_);
        slider_->setScalePosition(QwtSlider::NoScale);
        setFocusPolicy(Qt::StrongFocus);
        Sync();
    }

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == SlPosition) return ClampBetween(value, SlMinimum, SlMaximum);
        return value;
    }
    void RoleChanged(int role) override {
        if (role == SlMinimum || role == SlMaximum) SetRole(SlPosition, Role(SlPosition));
        Sync();
        update();
    }
    InstrumentValue CallMethod(int, const InstrumentArgs& args) override {
        if (args.empty()) return {};
        return SetRole(SlPosition, ValueToDouble(args[0], std::nan("")));
    }
    void resizeEvent(QResizeEvent*) override { Sync(); }
    void Paint(QPainter&) override {}
    void mousePressEvent(QMouseEvent* event) override {
        FireMouse(slider::kEventMouseDown, event);
        if (event->button() == Qt::LeftButton) MoveTo(event->pos());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton) MoveTo(event->pos());
    }
    void mouseReleaseEvent(QMouseEvent* event) override { FireMouse(slider::kEventMouseUp, event); }

private:
    bool Vertical() const { return height() > width(); }
    void MoveTo(QPoint point) {
        const double low = std::min(Double(SlMinimum), Double(SlMaximum));
        const double high = std::max(Double(SlMinimum), Double(SlMaximum));
        const double length = Vertical() ? height() - 12 : width() - 12;
        if (length <= 0 || !(high > low)) return;
        const double along = Vertical() ? (height() - 6 - point.y()) : (point.x() - 6);
        const double position = std::clamp(low + along / length * (high - low), low, high);
        if (position == Double(SlPosition)) return;
        SetRole(SlPosition, position);
        Fire(slider::kEventPositionChange);
        Fire(slider::kEventPositionChangeUser);
    }
    void Sync() {
        slider_->setGeometry(rect());
        slider_->setOrientation(Vertical() ? Qt::Vertical : Qt::Horizontal);
        SetRangeScale(slider_, Double(SlMinimum), Double(SlMaximum));
        slider_->setValue(Double(SlPosition));
        QPalette palette = slider_->palette();
        palette.setColor(QPalette::Mid, Color(SlTrack));
        palette.setColor(QPalette::Button, Color(SlPointer));
        slider_->setPalette(palette);
    }
    QwtSlider* slider_;
};

} // namespace

namespace instruments {
InstrumentWidget* MakeSwitchToggle(QWidget* parent) {
    return new ToggleSwitch(parent, kToggle, false);
}
InstrumentWidget* MakeSwitchRocker(QWidget* parent) {
    return new ToggleSwitch(parent, kRocker, true);
}
InstrumentWidget* MakeSwitchSlider(QWidget* parent) {
    return new SwitchSlider(parent);
}
InstrumentWidget* MakeSwitchRotary(QWidget* parent) {
    return new SwitchRotary(parent);
}
InstrumentWidget* MakeSwitchQuad(QWidget* parent) {
    return new SwitchQuad(parent);
}
InstrumentWidget* MakeSlider(QWidget* parent) {
    return new Slider(parent);
}
} // namespace instruments

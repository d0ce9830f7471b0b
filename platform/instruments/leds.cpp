// Lamps: the LED rectangle (a lamp with a caption, also a button), the LED bar (a level in
// lit segments), the LED matrix (rows x columns of cells with their own colour and text) and
// the LED switch (a lamp the operator toggles).
#include "mfc/precompiled.h"

#include "instruments/dispids.h"
#include "instruments/instrument_widget.h"
#include "instruments/kinds.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A lamp in the colour given; a lit one gets a highlight, so it reads as lit in any colour.
void DrawLamp(QPainter& painter, const QRectF& area, const QColor& face, bool lit) {
    // The one-pixel inset keeps the outline inside the area, so neighbouring lamps don't paint
    // over each other.
    painter.setPen(QPen(face.darker(150), 1));
    painter.setBrush(face);
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), 2, 2);
    if (lit) {
        painter.setPen(Qt::NoPen);
        // White at 70 of 255 lets the face show through; the strip covers the upper third of the
        // lamp.
        painter.setBrush(QColor(255, 255, 255, 70));
        painter.drawRoundedRect(QRectF(area.left() + 3, area.top() + 3, area.width() - 6, area.height() / 3),
                                2, 2);
    }
}

// ---- LED rectangle ----
enum LedRole { LedActive, LedActiveColor, LedCaptionColor, LedInactiveColor, LedColor };
// Each row ties a dispatch id to the role the class reads, with the value's type and its default.
const PropertyRole kLedProperties[] = {
    {led_rectangle::kActive, LedActive, ValueType::Bool, false},
    {led_rectangle::kActiveColor, LedActiveColor, ValueType::Color, 0x00FF00LL},
    {led_rectangle::kCaption, kRoleCaption, ValueType::Text, std::string()},
    {led_rectangle::kCaptionColor, LedCaptionColor, ValueType::Color, 0x000000LL},
    {led_rectangle::kInactiveColor, LedInactiveColor, ValueType::Color, 0xC0C0C0LL},
    {led_rectangle::kColor, LedColor, ValueType::Color, 0x808080LL},
};
const InstrumentKind kLedRectangle{"TiLedRectangle", kLedProperties, {}};

// A lamp that also reports mouse events. Painting goes through two cached images, and mouse
// handling keeps one flag between press and release.
class LedRectangle final : public InstrumentWidget {
public:
    explicit LedRectangle(QWidget* parent) : InstrumentWidget(parent, kLedRectangle) {}

protected:
    // A lamp that follows a line's traffic goes on and off several times a second, and its
    // rounded, smoothed lamp costs more to draw than the rest of the tick: each of its two looks
    // is drawn once into an opaque image and copied from then on.
    void paintEvent(QPaintEvent*) override {
        // Lit and unlit have separate slots, so going from one to the other doesn't discard either
        // picture. Once both are drawn, a blinking lamp costs a comparison and a copy.
        const Look now = LookNow();
        Drawn& drawn = drawn_[now.lit ? 1 : 0];
        // A null image means this state has not been drawn yet; a differing look means a size,
        // colour, caption, font or screen ratio has changed since.
        if (drawn.image.isNull() || !(drawn.look == now)) {
            // The image is sized in device pixels: a 40 x 20 lamp at ratio 1.5 gets 60 x 30.
            // Setting the ratio on it lets Paint go on working in widget coordinates.
            QImage image((QSizeF(now.size) * now.ratio).toSize(), QImage::Format_RGB32);
            image.setDevicePixelRatio(now.ratio);
            QPainter painter(&image);
            // A painter on an image doesn't take over the widget's font, and a new QImage holds
            // undefined pixels, so both are set before Paint runs.
            painter.setFont(now.font);
            painter.fillRect(rect(), BackColor());
            painter.setRenderHint(QPainter::Antialiasing);
            Paint(painter);
            // The painter must let go of the image before it is moved into the cache.
            painter.end();
            drawn = {now, std::move(image)};
        }
        QPainter(this).drawImage(QPoint(0, 0), drawn.image);
    }
    // Runs only when the cached look is out of date. Whatever is read here must also be in Look,
    // or a change to it would leave the old picture on screen.
    void Paint(QPainter& painter) override {
        painter.fillRect(rect(), Color(LedColor));
        const QRectF lamp = rect().adjusted(2, 2, -2, -2);
        const bool lit = Bool(LedActive);
        DrawLamp(painter, lamp, lit ? Color(LedActiveColor) : Color(LedInactiveColor), lit);
        painter.setPen(Color(LedCaptionColor));
        // A caption wider than the lamp ("REMOTE" on a small one) is drawn smaller, not cut.
        const QString caption = Caption();
        // Measured in the painter's present font, which is why paintEvent sets the font first.
        const double wide = painter.fontMetrics().horizontalAdvance(caption);
        if (wide > lamp.width() && lamp.width() > 0) {
            QFont font = painter.font();
            // A font set in pixels reports a point size of -1, so the size is read, and later
            // written back, in the unit the font uses.
            const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
            // Shrinks in proportion: a caption 80 wide on a lamp 40 wide goes from size 10 to 5.
            // Five is the floor, so a still longer caption gets no smaller than that.
            const double smaller = std::max(5.0, size * lamp.width() / wide);
            if (font.pointSizeF() > 0)
                font.setPointSizeF(smaller);
            else
                font.setPixelSize(int(smaller));
            painter.setFont(font);
        }
        painter.drawText(lamp, Qt::AlignCenter, caption);
    }
    // The step lamps hold the mouse from press to release (Qt grabs it for the pressed widget),
    // so moves and the release outside still come here.
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = true;
        FireMouse(led_rectangle::kEventMouseDown, event);
    }
    void mouseMoveEvent(QMouseEvent* event) override { FireMouse(led_rectangle::kEventMouseMove, event); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A click needs the press and the release inside the lamp; dragging off before letting go
        // cancels it. The mouse-up event is sent either way, and before the click.
        const bool click = pressed_ && rect().contains(event->pos());
        pressed_ = false;
        FireMouse(led_rectangle::kEventMouseUp, event);
        if (!click) return;
        // One click goes out under two event ids, in this order.
        Fire(led_rectangle::kEventClick);
        Fire(led_rectangle::kEventClickAlso);
    }

private:
    // Everything the drawing reads.
    struct Look {
        QSize size;
        qreal ratio = 1;
        bool lit = false;
        // The face is the colour of the present state, so changing the inactive colour doesn't
        // invalidate the lit picture.
        QRgb back = 0, color = 0, face = 0, caption = 0;
        QString text;
        QFont font;
        // Compares member by member, so a field added to Look takes part without further code.
        bool operator==(const Look&) const = default;
    };
    struct Drawn {
        Look look;
        QImage image;
    };
    // The values are listed in the order Look declares its fields; keep the two in step.
    Look LookNow() const {
        const bool lit = Bool(LedActive);
        return {size(),
                devicePixelRatioF(),
                lit,
                BackColor().rgba(),
                Color(LedColor).rgba(),
                Color(lit ? LedActiveColor : LedInactiveColor).rgba(),
                Color(LedCaptionColor).rgba(),
                Caption(),
                font()};
    }

    bool pressed_ = false;
    Drawn drawn_[2]; // unlit, lit
};

// ---- LED bar ----
enum BarRole { BarValue, BarBorder, BarSegments, BarColor };
const PropertyRole kBarProperties[] = {
    {led_bar::kValue, BarValue, ValueType::Double, 0.0},
    {led_bar::kBorderStyle, BarBorder, ValueType::Integer, 1LL},
    {led_bar::kSegmentCount, BarSegments, ValueType::Integer, 20LL},
    {led_bar::kActiveColor, BarColor, ValueType::Color, 0x00FF00LL},
};
const InstrumentKind kLedBar{"TiLedBar", kBarProperties, {}};

class LedBar final : public InstrumentWidget {
public:
    explicit LedBar(QWidget* parent) : InstrumentWidget(parent, kLedBar) {}

protected:
    // Keeps the level within 0 to 100 and the segments within 1 to 200. Paint divides by the
    // segment count, so it must not reach zero.
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == BarValue) return std::clamp(ValueToDouble(value), 0.0, 100.0);
        if (role == BarSegments) return std::clamp<long long>(ValueToInteger(value), 1, 200);
        return value;
    }
    void Paint(QPainter& painter) override {
        if (Integer(BarBorder)) {
            painter.setPen(palette().color(QPalette::Dark));
            painter.setBrush(Qt::NoBrush);
            // A one-pixel outline is drawn on the far edge of its rectangle, so the rectangle is
            // one smaller to stay visible at the right and bottom.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        const int count = int(Integer(BarSegments));
        // The shape decides the direction: taller than wide fills upwards, otherwise (a square
        // too) from left to right.
        const bool vertical = height() > width();
        const QRectF inner = rect().adjusted(2, 2, -2, -2);
        const double length = vertical ? inner.height() : inner.width();
        const double pitch = length / count;
        // Rounds to the nearest segment: with 20 segments, 2 percent is 0.4 and lights none, 3
        // percent is 0.6 and lights one.
        const int lit = int(std::lround(Double(BarValue) / 100.0 * count));
        for (int i = 0; i < count; ++i) {
            // The top segments warn: the last fifth yellow, the last tenth red.
            QColor color = Color(BarColor);
            // Whole-number limits: of 20 segments, 16 and 17 are yellow, 18 and 19 red. Red is
            // tested first because its segments also pass the yellow test.
            if (i >= count * 9 / 10)
                color = QColor(255, 0, 0);
            else if (i >= count * 4 / 5)
                color = QColor(255, 255, 0);
            // Segment 0 lies at the bottom of a vertical bar, so its cells are counted up from the
            // lower edge.
            const QRectF cell =
                vertical ? QRectF(inner.left(), inner.bottom() - (i + 1) * pitch, inner.width(), pitch)
                         : QRectF(inner.left() + i * pitch, inner.top(), pitch, inner.height());
            // Half a pixel off each side leaves a one-pixel gap between segments. Unlit ones keep
            // their hue at a quarter of the brightness.
            painter.fillRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), i < lit ? color : color.darker(400));
        }
    }
};

// ---- LED matrix ----
enum MatrixRole { MatrixActiveColor, MatrixRows, MatrixColumns, MatrixInactiveColor };
const PropertyRole kMatrixProperties[] = {
    {led_matrix::kActiveColor, MatrixActiveColor, ValueType::Color, 0x00FF00LL},
    {led_matrix::kRowCount, MatrixRows, ValueType::Integer, 1LL},
    {led_matrix::kColumnCount, MatrixColumns, ValueType::Integer, 8LL},
    {led_matrix::kInactiveColor, MatrixInactiveColor, ValueType::Color, 0x202020LL},
};
enum MatrixMethod { SetCellColor, SetCellText, SetCellActive, GetCellActive };
constexpr MethodRole kMatrixMethods[] = {
    {led_matrix::kSetCellColor, SetCellColor},
    {led_matrix::kSetCellText, SetCellText},
    {led_matrix::kSetCellActive, SetCellActive},
    {led_matrix::kGetCellActive, GetCellActive},
};
const InstrumentKind kLedMatrix{"TiLedMatrix", kMatrixProperties, kMatrixMethods};

// The cells lie row after row in one vector whose size must equal rows times columns; Paint
// indexes it without a check of its own.
class LedMatrix final : public InstrumentWidget {
public:
    // The cells must exist for the default 1 x 8 before the first paint or call, hence the Resize
    // here.
    explicit LedMatrix(QWidget* parent) : InstrumentWidget(parent, kLedMatrix) { Resize(); }

protected:
    struct Cell {
        bool active = false;
        long long color = -1; // -1: the matrix's active colour
        QString text;
    };

    // At least one row and column, since Paint divides by both; at most 256 of each keeps the
    // vector to 65536 cells.
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == MatrixRows || role == MatrixColumns)
            return std::clamp<long long>(ValueToInteger(value), 1, 256);
        return value;
    }
    void RoleChanged(int role) override {
        // A new row or column count clears the state, colour and text of all cells. A colour
        // change leaves them alone.
        if (role == MatrixRows || role == MatrixColumns) Resize();
        update();
    }
    // Row and column come first in the arguments, then the new value for the setters. A call that
    // can't be carried out returns an empty value, a setter that worked returns true.
    InstrumentValue CallMethod(int method, const InstrumentArgs& args) override {
        if (args.size() < 2) return {};
        Cell* cell = At(ValueToInteger(args[0], -1), ValueToInteger(args[1], -1));
        if (!cell) return {}; // outside the matrix: ignored
        // Answered before the next test because reading needs no third argument.
        if (method == GetCellActive) return cell->active;
        if (args.size() < 3) return {};
        // The mask keeps a stored colour from being negative, which would mean no colour of its
        // own: passing -1 stores 0xFFFFFF.
        if (method == SetCellColor) cell->color = ValueToInteger(args[2]) & 0xFFFFFF;
        if (method == SetCellText) cell->text = QString::fromStdString(ValueToText(args[2]));
        if (method == SetCellActive) cell->active = ValueToBool(args[2]);
        update();
        return true;
    }
    void Paint(QPainter& painter) override {
        const int rows = int(Integer(MatrixRows)), columns = int(Integer(MatrixColumns));
        // Fractional cell sizes fill the widget exactly: 100 pixels over 8 columns gives 12.5
        // each.
        const double w = double(width()) / columns, h = double(height()) / rows;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const Cell& cell = cells_[std::size_t(r * columns + c)];
                const QColor color =
                    cell.color >= 0 ? ColorRefToQColor(cell.color) : Color(MatrixActiveColor);
                const QRectF area(c * w, r * h, w, h);
                DrawLamp(painter, area, cell.active ? color : Color(MatrixInactiveColor), cell.active);
                if (!cell.text.isEmpty()) {
                    // An active cell has its colour on the face, so the text is black; an inactive
                    // one shows that colour in its text instead. DrawLamp changes the pen, so it
                    // is set again here.
                    painter.setPen(cell.active ? Qt::black : color);
                    painter.drawText(area, Qt::AlignCenter, cell.text);
                }
            }
    }
    void mousePressEvent(QMouseEvent* event) override {
        const int rows = int(Integer(MatrixRows)), columns = int(Integer(MatrixColumns));
        // Scales the pixel to a zero-based index: x 99 of 100 with 8 columns gives 792 / 100 = 7.
        // The lower bound of 1 avoids dividing by zero.
        const int column = event->pos().x() * columns / std::max(width(), 1);
        const int row = event->pos().y() * rows / std::max(height(), 1);
        if (At(row, column)) Fire(led_matrix::kEventCellClick, {(long long)row, (long long)column});
    }

private:
    void Resize() { cells_.assign(std::size_t(Integer(MatrixRows) * Integer(MatrixColumns)), Cell()); }
    // Null outside the matrix. The pointer is good until the next Resize, so don't keep it.
    Cell* At(long long row, long long column) {
        if (row < 0 || column < 0 || row >= Integer(MatrixRows) || column >= Integer(MatrixColumns))
            return nullptr;
        // With 8 columns, row 1 and column 2 is cell 10.
        return &cells_[std::size_t(row * Integer(MatrixColumns) + column)];
    }
    std::vector<Cell> cells_;
};

// ---- LED switch ----
enum SwitchLedRole { SwitchLedActive, SwitchLedOnColor, SwitchLedOffColor };
const PropertyRole kSwitchLedProperties[] = {
    {switch_led::kActive, SwitchLedActive, ValueType::Bool, false},
    {switch_led::kActiveColor, SwitchLedOnColor, ValueType::Color, 0x00FF00LL},
    {switch_led::kInactiveColor, SwitchLedOffColor, ValueType::Color, 0x004000LL},
};
enum SwitchLedMethod { SetActiveNoEvent };
constexpr MethodRole kSwitchLedMethods[] = {{switch_led::kSetActiveNoEvent, SetActiveNoEvent}};
const InstrumentKind kSwitchLed{"TiSwitchLed", kSwitchLedProperties, kSwitchLedMethods};

class SwitchLed final : public InstrumentWidget {
public:
    explicit SwitchLed(QWidget* parent) : InstrumentWidget(parent, kSwitchLed) {}

protected:
    // Sets the lamp without firing the click events, unlike a press by the operator.
    InstrumentValue CallMethod(int method, const InstrumentArgs& args) override {
        if (method != SetActiveNoEvent || args.empty()) return {};
        return SetRole(SwitchLedActive, ValueToBool(args[0]));
    }
    void Paint(QPainter& painter) override {
        const bool on = Bool(SwitchLedActive);
        DrawLamp(painter, rect(), on ? Color(SwitchLedOnColor) : Color(SwitchLedOffColor), on);
        painter.setPen(on ? Qt::black : Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, Caption());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // The state changes before the events go out, so a handler that reads it gets the new one.
        // The switch acts on the press, not the release.
        SetRole(SwitchLedActive, !Bool(SwitchLedActive));
        Fire(switch_led::kEventClick);
        Fire(switch_led::kEventClickAlso);
    }
};

} // namespace

namespace instruments {
// The factories here give the widget to its Qt parent, which deletes it; the returned pointer is
// for use, not for ownership.
InstrumentWidget* MakeLedRectangle(QWidget* parent) {
    return new LedRectangle(parent);
}
InstrumentWidget* MakeLedBar(QWidget* parent) {
    return new LedBar(parent);
}
InstrumentWidget* MakeLedMatrix(QWidget* parent) {
    return new LedMatrix(parent);
}
InstrumentWidget* MakeSwitchLed(QWidget* parent) {
    return new SwitchLed(parent);
}
} // namespace instruments

// Seven-segment displays (analog, integer, hexadecimal, clock, SMPTE clock) and the LCD
// matrix. The digits are drawn from one segment table.
#include "mfc/precompiled.h"

#include "instruments/dispids.h"
#include "instruments/instrument_widget.h"
#include "instruments/kinds.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Segments a..g as bits 0..6.
unsigned SegmentsOf(QChar c) {
    static const unsigned kDigits[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07,
                                         0x7F, 0x6F, 0x77, 0x7C, 0x39, 0x5E, 0x79, 0x71};
    const int hex = QString(c).toInt(nullptr, 16);
    if (c.isDigit() || (c.toUpper() >= 'A' && c.toUpper() <= 'F')) return kDigits[hex];
    return c == '-' ? 0x40 : 0;
}

// Draws `text` (digits, A-F, '-', ' ', ':' and '.' after a digit) in cells across `area`; the
// off segments are drawn dim.
void DrawSegments(QPainter& painter, const QRectF& area, const QString& text, const QColor& on) {
    int cells = 0;
    for (QChar c : text)
        if (c != '.' && c != ':') ++cells;
    const int colons = int(text.count(':'));
    const double cellWidth = area.width() / std::max(0.1, cells + colons * 0.4);
    const double h = area.height() * 0.8, w = std::min(cellWidth * 0.7, h * 0.55),
                 t = std::max(1.5, w * 0.16);
    const QColor off = on.darker(500);
    double x = area.left() + cellWidth * 0.15;
    const double top = area.top() + area.height() * 0.1;
    painter.setPen(Qt::NoPen);
    for (QChar c : text) {
        if (c == '.') {
            painter.setBrush(on);
            painter.drawEllipse(QPointF(x - cellWidth * 0.12, top + h), t * 0.7, t * 0.7);
            continue;
        }
        if (c == ':') {
            painter.setBrush(on);
            const double cx = x + cellWidth * 0.05;
            painter.drawEllipse(QPointF(cx, top + h * 0.3), t * 0.6, t * 0.6);
            painter.drawEllipse(QPointF(cx, top + h * 0.7), t * 0.6, t * 0.6);
            x += cellWidth * 0.4;
            continue;
        }
        const unsigned segments = SegmentsOf(c);
        const QRectF bars[7] = {
            {x + t, top, w - 2 * t, t},                           // a
            {x + w - t, top + t, t, h / 2 - 1.5 * t},             // b
            {x + w - t, top + h / 2 + t / 2, t, h / 2 - 1.5 * t}, // c
            {x + t, top + h - t, w - 2 * t, t},                   // d
            {x, top + h / 2 + t / 2, t, h / 2 - 1.5 * t},         // e
            {x, top + t, t, h / 2 - 1.5 * t},                     // f
            {x + t, top + h / 2 - t / 2, w - 2 * t, t},           // g
        };
        for (int s = 0; s < 7; ++s) {
            painter.setBrush((segments >> s) & 1 ? on : off);
            painter.drawRect(bars[s]);
        }
        x += cellWidth;
    }
}

// The text of a number in `digits` integer cells: a sign cell first when asked; zeros fill
// the cells when asked, else blanks. A number too wide for its cells gets more.
QString NumberText(double value, int decimals, int digits, bool sign, bool zeros, bool hex = false) {
    QString body;
    if (hex)
        body = QString::number(qulonglong(std::llround(value)) & 0xFFFFFFFFULL, 16).toUpper();
    else
        body = QString::number(std::fabs(value), 'f', decimals);
    const int whole = int(body.indexOf('.') < 0 ? body.size() : body.indexOf('.'));
    const bool negative = !hex && value < 0 && body.contains(QRegExp("[1-9]"));
    if (!sign && negative) body.prepend('-');
    const int wholeCells = whole + (!sign && negative ? 1 : 0);
    if (wholeCells < digits) body.prepend(QString(digits - wholeCells, zeros && !negative ? '0' : ' '));
    if (sign) body.prepend(negative ? '-' : ' ');
    return body;
}

// ---- Numbers ----
enum NumberRole { NumValue, NumDecimals, NumSign, NumZeros, NumDigits, NumBlank, NumColor, NumBackground };

const PropertyRole kSegmentAnalogProperties[] = {
    {seven_segment_analog::kDecimals, NumDecimals, ValueType::Integer, 2LL},
    {seven_segment_analog::kValue, NumValue, ValueType::Double, 0.0},
    {seven_segment_analog::kShowSign, NumSign, ValueType::Bool, false},
    {seven_segment_analog::kLeadingZeros, NumZeros, ValueType::Bool, false},
    {seven_segment_analog::kDigitCount, NumDigits, ValueType::Integer, 4LL},
    {seven_segment_analog::kBlank, NumBlank, ValueType::Bool, false},
    {seven_segment_analog::kSegmentColor, NumColor, ValueType::Color, 0x00FF00LL},
    {seven_segment_analog::kBackgroundColor, NumBackground, ValueType::Color, 0x000000LL},
};
const PropertyRole kIntegerProperties[] = {
    {seven_segment_integer::kValue, NumValue, ValueType::Integer, 0LL},
    {seven_segment_integer::kShowSign, NumSign, ValueType::Bool, false},
    {seven_segment_integer::kLeadingZeros, NumZeros, ValueType::Bool, false},
    {seven_segment_integer::kDigitCount, NumDigits, ValueType::Integer, 4LL},
    {seven_segment_integer::kBlank, NumBlank, ValueType::Bool, false},
    {seven_segment_integer::kSegmentColor, NumColor, ValueType::Color, 0x00FF00LL},
    {seven_segment_integer::kBackgroundColor, NumBackground, ValueType::Color, 0x000000LL},
};
const InstrumentKind kSevenSegmentAnalog{"TiSevenSegmentAnalog", kSegmentAnalogProperties, {}};
const InstrumentKind kSevenSegmentInteger{"TiSevenSegmentInteger", kIntegerProperties, {}};
const InstrumentKind kSevenSegmentHexadecimal{"TiSevenSegmentHexadecimal", kIntegerProperties, {}};

class SevenSegmentNumber final : public InstrumentWidget {
public:
    SevenSegmentNumber(QWidget* parent, const InstrumentKind& kind, bool hex)
        : InstrumentWidget(parent, kind), hex_(hex) {}

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == NumDecimals) return std::clamp<long long>(ValueToInteger(value), 0, 9);
        if (role == NumDigits) return std::clamp<long long>(ValueToInteger(value), 1, 16);
        return value;
    }
    void Paint(QPainter& painter) override {
        painter.fillRect(rect(), Color(NumBackground));
        QString text = NumberText(Double(NumValue), int(Integer(NumDecimals)), int(Integer(NumDigits)),
                                  Bool(NumSign), Bool(NumZeros), hex_);
        if (Bool(NumBlank)) text.replace(QRegExp("[^.]"), " ").remove('.');
        DrawSegments(painter, rect().adjusted(2, 2, -2, -2), text, Color(NumColor));
    }

private:
    bool hex_;
};

// ---- Clocks ----
enum ClockRole { ClockSeconds, ClockFrames, ClockColor, ClockBackground, ClockBlank };
const PropertyRole kClockProperties[] = {
    {seven_segment_clock::kSeconds, ClockSeconds, ValueType::Double, 0.0},
    {seven_segment_clock::kBlank, ClockBlank, ValueType::Bool, false},
    {seven_segment_clock::kSegmentColor, ClockColor, ValueType::Color, 0x00FF00LL},
    {seven_segment_clock::kBackgroundColor, ClockBackground, ValueType::Color, 0x000000LL},
};
const PropertyRole kSmpteProperties[] = {
    {seven_segment_clock::kSeconds, ClockSeconds, ValueType::Double, 0.0},
    {seven_segment_clock::kBlank, ClockBlank, ValueType::Bool, false},
    {seven_segment_clock::kFramesPerSecond, ClockFrames, ValueType::Integer, 30LL},
    {seven_segment_clock::kSmpteSegmentColor, ClockColor, ValueType::Color, 0x00FF00LL},
    {seven_segment_clock::kSmpteBackgroundColor, ClockBackground, ValueType::Color, 0x000000LL},
};
enum ClockMethod { SetTime };
constexpr MethodRole kClockMethods[] = {{seven_segment_clock::kSetTime, SetTime}};
const InstrumentKind kClock{"TiSevenSegmentClock", kClockProperties, kClockMethods};
const InstrumentKind kClockSmpte{"TiSevenSegmentClockSMPTE", kSmpteProperties, kClockMethods};

class SevenSegmentClock final : public InstrumentWidget {
public:
    SevenSegmentClock(QWidget* parent, const InstrumentKind& kind, bool smpte)
        : InstrumentWidget(parent, kind), smpte_(smpte) {}

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        // A time of day: 0 up to (not including) 24 hours; longer spans wrap.
        if (role == ClockSeconds) {
            const double wrapped = std::fmod(ValueToDouble(value), 86400.0);
            return wrapped < 0 ? wrapped + 86400.0 : wrapped;
        }
        if (role == ClockFrames) return std::clamp<long long>(ValueToInteger(value), 1, 120);
        return value;
    }
    InstrumentValue CallMethod(int, const InstrumentArgs& args) override {
        if (args.size() < 3) return {};
        const double frames = args.size() > 3 ? ValueToDouble(args[3]) : 0.0;
        const double perFrame = smpte_ ? 1.0 / double(std::max<long long>(Integer(ClockFrames), 1)) : 0.0;
        return SetRole(ClockSeconds, ValueToDouble(args[0]) * 3600 + ValueToDouble(args[1]) * 60 +
                                         ValueToDouble(args[2]) + frames * perFrame);
    }
    void Paint(QPainter& painter) override {
        painter.fillRect(rect(), Color(ClockBackground));
        const double seconds = Double(ClockSeconds);
        const int whole = int(seconds);
        QString text = QString("%1:%2:%3")
                           .arg(whole / 3600, 2, 10, QChar('0'))
                           .arg(whole / 60 % 60, 2, 10, QChar('0'))
                           .arg(whole % 60, 2, 10, QChar('0'));
        if (smpte_)
            text +=
                QString(":%1").arg(int((seconds - whole) * double(Integer(ClockFrames))), 2, 10, QChar('0'));
        if (Bool(ClockBlank)) text.replace(QRegExp("[^:]"), " ");
        DrawSegments(painter, rect().adjusted(2, 2, -2, -2), text, Color(ClockColor));
    }

private:
    bool smpte_;
};

// ---- LCD matrix ----
enum LcdRole { LcdText, LcdColumns, LcdRows, LcdColor, LcdBackground };
const PropertyRole kLcdProperties[] = {
    {lcd_matrix::kText, LcdText, ValueType::Text, std::string()},
    {lcd_matrix::kColumnCount, LcdColumns, ValueType::Integer, 16LL},
    {lcd_matrix::kRowCount, LcdRows, ValueType::Integer, 1LL},
    {lcd_matrix::kCharacterColor, LcdColor, ValueType::Color, 0x000000LL},
    {lcd_matrix::kBackgroundColor, LcdBackground, ValueType::Color, 0x60C0A0LL},
};
const InstrumentKind kLcdMatrix{"TiLCDMatrix", kLcdProperties, {}};

class LcdMatrix final : public InstrumentWidget {
public:
    explicit LcdMatrix(QWidget* parent) : InstrumentWidget(parent, kLcdMatrix) {}

protected:
    InstrumentValue Constrain(int role, InstrumentValue value) const override {
        if (role == LcdColumns || role == LcdRows)
            return std::clamp<long long>(ValueToInteger(value), 1, 256);
        return value;
    }
    // Character cells in rows; the text runs on from one row to the next and is cut at the end.
    void Paint(QPainter& painter) override {
        painter.fillRect(rect(), Color(LcdBackground));
        const int columns = int(Integer(LcdColumns)), rows = int(Integer(LcdRows));
        const double w = double(width() - 4) / columns, h = double(height() - 4) / rows;
        QFont font("Monospace");
        font.setStyleHint(QFont::TypeWriter);
        font.setPixelSize(std::max(6, int(std::min(h * 0.8, w * 1.5))));
        painter.setFont(font);
        const QString text = Text(LcdText);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QRectF cell(2 + c * w, 2 + r * h, w, h);
                painter.fillRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), Color(LcdBackground).darker(110));
                const int index = r * columns + c;
                if (index >= text.size()) continue;
                painter.setPen(Color(LcdColor));
                painter.drawText(cell, Qt::AlignCenter, text.mid(index, 1));
            }
    }
};

} // namespace

namespace instruments {
InstrumentWidget* MakeSevenSegmentAnalog(QWidget* parent) {
    return new SevenSegmentNumber(parent, kSevenSegmentAnalog, false);
}
InstrumentWidget* MakeSevenSegmentInteger(QWidget* parent) {
    return new SevenSegmentNumber(parent, kSevenSegmentInteger, false);
}
InstrumentWidget* MakeSevenSegmentHexadecimal(QWidget* parent) {
    return new SevenSegmentNumber(parent, kSevenSegmentHexadecimal, true);
}
InstrumentWidget* MakeSevenSegmentClock(QWidget* parent) {
    return new SevenSegmentClock(parent, kClock, false);
}
InstrumentWidget* MakeSevenSegmentClockSMPTE(QWidget* parent) {
    return new SevenSegmentClock(parent, kClockSmpte, true);
}
InstrumentWidget* MakeLCDMatrix(QWidget* parent) {
    return new LcdMatrix(parent);
}
} // namespace instruments

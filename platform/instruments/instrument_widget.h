// The widget half of every instrument control: it owns the control's state and paints it.
//
// Properties are addressed by dispatch id. Each kind lists the ids it draws or acts on in one
// table (id -> role, value type, default); any other id is kept and read back as written, so
// styling code may set ids a kind does not draw. -501 (back colour) and -518 (caption) mean
// the same on every kind.
//
// Only operator input (mouse, keys) raises events; they go to the window that holds the widget
// (its CWnd wrapper, or a subclass that took the window over) as numbered control events.
#pragma once

#include "mfc/cmd_target.h"
#include "mfc/win_defs.h"

#include <QColor>
#include <QWidget>

#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QPainter;

// A property or argument value: nothing, a flag, an integer (COLORREF colours too), a real
// number or text.
using InstrumentValue = std::variant<std::monostate, bool, long long, double, std::string>;
using InstrumentArgs = std::vector<InstrumentValue>;

enum class ValueType : unsigned char { Bool, Integer, Double, Color, Text };

// Conversions that accept the other numeric forms; a NaN or infinite double converts to nothing.
bool ValueToBool(const InstrumentValue& value, bool fallback = false);
long long ValueToInteger(const InstrumentValue& value, long long fallback = 0);
double ValueToDouble(const InstrumentValue& value, double fallback = 0.0);
std::string ValueToText(const InstrumentValue& value);
// COLORREF (0x00BBGGRR) to and from Qt.
QColor ColorRefToQColor(long long colorRef);
long long QColorToColorRef(const QColor& color);
// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
// Text and scales must read at least this well against what they are drawn on.
inline constexpr double kReadableContrast = 4.5;
// `wanted` when it reads on `background`; otherwise the dark or light text colour that does.
QColor ReadableOn(const QColor& wanted, const QColor& background);

// Dispatch ids shared by every kind.
inline constexpr int DISPID_BACKCOLOR = -501;
inline constexpr int DISPID_CAPTION = -518;

// Roles every kind has; a kind may map more ids to them (an LED's caption 7).
inline constexpr int kRoleBackColor = -1;
inline constexpr int kRoleCaption = -2;

struct PropertyRole {
    int dispid;
    int role; // index into the kind's role values, or one of the shared roles above
    ValueType type;
    InstrumentValue initial;
};

struct MethodRole {
    int dispid;
    int method;
};

struct InstrumentKind {
    const char* className; // the window class ("TiKnob", ...)
    std::span<const PropertyRole> properties;
    std::span<const MethodRole> methods;
};

class InstrumentWidget : public QWidget {
public:
    InstrumentWidget(QWidget* parent, const InstrumentKind& kind);
    ~InstrumentWidget() override;

    const InstrumentKind& Kind() const { return kind_; }

    // Empty for an id nobody wrote. Writing answers false (and changes nothing) for a value the
    // property cannot take: NaN, infinities, text for a number.
    InstrumentValue GetProperty(int dispid) const;
    bool SetProperty(int dispid, const InstrumentValue& value);
    // Empty for a method the kind does not have.
    InstrumentValue InvokeMethod(int dispid, const InstrumentArgs& args);

    // Role values by role (kinds read their state through these).
    const InstrumentValue& Role(int role) const;
    bool Bool(int role) const { return ValueToBool(Role(role)); }
    long long Integer(int role) const { return ValueToInteger(Role(role)); }
    double Double(int role) const { return ValueToDouble(Role(role)); }
    QColor Color(int role) const { return ColorRefToQColor(ValueToInteger(Role(role))); }
    QString Text(int role) const { return QString::fromStdString(ValueToText(Role(role))); }

    // The back colour (-501) when written, else the palette's.
    QColor BackColor() const;
    QString Caption() const;

protected:
    // Writes a role value without events (setters and methods use it); answers false when
    // refused. Values pass Constrain first.
    bool SetRole(int role, InstrumentValue value);
    // `value` clamped between the values of two roles, in either order (a minimum and a
    // maximum written the wrong way round still bound it).
    double ClampBetween(const InstrumentValue& value, int roleA, int roleB) const;
    // A kind limits a role value to its range (clamping) or refuses it (empty answer).
    virtual InstrumentValue Constrain(int role, InstrumentValue value) const;
    // A role value changed: sync drawing children, repaint.
    virtual void RoleChanged(int role);
    virtual InstrumentValue CallMethod(int method, const InstrumentArgs& args);

    // ---- Events to the holding window ----
    bool Fire(int eventNumber, EventArgs args = {});
    // Mouse arguments: button (1 left, 2 right, 4 middle), shift (1 Shift, 2 Ctrl, 4 Alt), x, y.
    bool FireMouse(int eventNumber, const QMouseEvent* event);
    static EventArgs MouseArgs(const QMouseEvent* event);
    static short ShiftState(Qt::KeyboardModifiers modifiers);
    // Key events pass the virtual-key code by reference: a handler that sets it to 0 consumes
    // the key. Answers the code left after the handler: 0 when consumed, -1 for a key without a
    // virtual-key code (no event).
    short FireKey(int eventNumber, const QKeyEvent* event);

    void paintEvent(QPaintEvent* event) override;
    // The kind's drawing over the filled background.
    virtual void Paint(QPainter& painter) = 0;
    // Drawing children (Qwt widgets) let the mouse through to this widget, so the window's
    // message map sees every mouse message and the control acts on it.
    static void MakeDisplayOnly(QWidget* child);

private:
    const PropertyRole* FindRole(int dispid) const;
    const InstrumentKind& kind_;
    std::vector<InstrumentValue> roles_;
    std::map<int, InstrumentValue> stored_; // ids the kind does not draw
    InstrumentValue backColor_;
    InstrumentValue caption_{std::string()};
};

// Window class name -> a new widget of that kind; null for an unknown class.
InstrumentWidget* CreateInstrumentWidget(const char* className, QWidget* parent);
// Every class the kit provides, in gallery order.
std::span<const char* const> InstrumentClassNames();

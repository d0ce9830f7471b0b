/*
 * Holds an instrument control's state as variant values and routes reads, writes, methods and
 * input events by number. A written property is looked up by dispatch id, converted to its
 * declared type, passed through Constrain, stored in its slot and then announced through
 * RoleChanged, which by default schedules a repaint. Ids without a role go into a separate map and
 * cause no repaint. Input runs the other way: the mouse and key helpers pack arguments for Fire,
 * which passes them to the CWnd holding the widget.
 */
#include "mfc/precompiled.h"

#include "instruments/instrument_widget.h"

#include "instruments/kinds.h"
#include "mfc/wnd.h"
#include "mfc/wnd_internal.h"

#include <qwt/qwt_abstract_scale.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const PropertyRole kBackColorRole{DISPID_BACKCOLOR, kRoleBackColor, ValueType::Color, {}};
const PropertyRole kCaptionRole{DISPID_CAPTION, kRoleCaption, ValueType::Text, std::string()};

bool FiniteValue(const InstrumentValue& value) {
    const double* real = std::get_if<double>(&value);
    return !real || std::isfinite(*real);
}

// The value in the property's own type; empty when it cannot be one.
InstrumentValue Coerce(ValueType type, const InstrumentValue& value) {
    // Refused before the switch because the ValueTo helpers would turn NaN or an empty value into
    // their fallback, and the property would silently become 0.
    if (!FiniteValue(value) || std::holds_alternative<std::monostate>(value)) return {};
    const bool text = std::holds_alternative<std::string>(value);
    switch (type) {
    case ValueType::Bool:
        if (text) return {};
        return ValueToBool(value);
    case ValueType::Integer:
        if (text) return {};
        return ValueToInteger(value);
    case ValueType::Color:
        if (text) return {};
        // Keeps the low 32 bits, so a colour passed as a signed -1 is stored as 4294967295.
        return ValueToInteger(value) & 0xFFFFFFFFLL;
    case ValueType::Double:
        if (text) return {};
        return ValueToDouble(value);
    case ValueType::Text:
        return ValueToText(value);
    }
    return {};
}

} // namespace

bool ValueToBool(const InstrumentValue& value, bool fallback) {
    if (auto* b = std::get_if<bool>(&value)) return *b;
    if (auto* n = std::get_if<long long>(&value)) return *n != 0;
    if (auto* d = std::get_if<double>(&value)) return std::isfinite(*d) ? *d != 0.0 : fallback;
    return fallback;
}

long long ValueToInteger(const InstrumentValue& value, long long fallback) {
    if (auto* n = std::get_if<long long>(&value)) return *n;
    if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
    if (auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d)) return fallback;
        // Clamped first because llround has no defined result beyond the long long range: 1e20
        // gives 9000000000000000000. Halves round away from zero, so 2.5 gives 3 and -2.5 gives
        // -3.
        return std::llround(std::clamp(*d, -9.0e18, 9.0e18));
    }
    return fallback;
}

double ValueToDouble(const InstrumentValue& value, double fallback) {
    if (auto* d = std::get_if<double>(&value)) return std::isfinite(*d) ? *d : fallback;
    if (auto* n = std::get_if<long long>(&value)) return double(*n);
    if (auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    return fallback;
}

std::string ValueToText(const InstrumentValue& value) {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* n = std::get_if<long long>(&value)) return std::to_string(*n);
    if (auto* b = std::get_if<bool>(&value)) return *b ? "1" : "0";
    // Twelve significant digits hide binary rounding: 0.1 + 0.2 reads "0.3".
    if (auto* d = std::get_if<double>(&value)) return QString::number(*d, 'g', 12).toStdString();
    return {};
}

QColor ColorRefToQColor(long long colorRef) {
    // Red sits in the lowest byte, so 0x00FFFF is yellow (255, 255, 0). Bits above the low 24 are
    // ignored.
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

long long QColorToColorRef(const QColor& color) {
    return (long long)color.red() | ((long long)color.green() << 8) | ((long long)color.blue() << 16);
}

namespace {

double RelativeLuminance(const QColor& color) {
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The lighter colour goes on top, so argument order does not matter, and 0.05 keeps the
    // divisor above zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background) {
    if (ContrastRatio(wanted, background) >= kReadableContrast) return wanted;
    const QColor dark(0x20, 0x20, 0x20), light(Qt::white);
    // Picks the better of the two, dark on a tie. Yellow on 0xC0C0C0 has a contrast of about 1.7;
    // dark reaches about 9 and white about 1.8, so dark is returned.
    return ContrastRatio(dark, background) >= ContrastRatio(light, background) ? dark : light;
}

// The kind is kept by reference and must outlive the widget.
InstrumentWidget::InstrumentWidget(QWidget* parent, const InstrumentKind& kind)
    : QWidget(parent), kind_(kind) {
    // Sized by the highest role, not the number of rows, since several ids may share a role. The
    // shared roles are negative and take no slot here.
    int roleCount = 0;
    for (const PropertyRole& property : kind.properties)
        roleCount = std::max(roleCount, property.role + 1);
    roles_.resize(std::size_t(roleCount));
    // Initial values are written directly, without Constrain or RoleChanged, whose overrides
    // cannot run while the base is being constructed.
    for (const PropertyRole& property : kind.properties)
        if (property.role >= 0) roles_[std::size_t(property.role)] = property.initial;
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Qt does not clear the background for an opaque widget, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

InstrumentWidget::~InstrumentWidget() = default;

// The kind's own table is searched first, so it can give a shared id another role or type. Null
// sends the id to the stored_ map.
const PropertyRole* InstrumentWidget::FindRole(int dispid) const {
    for (const PropertyRole& property : kind_.properties)
        if (property.dispid == dispid) return &property;
    if (dispid == DISPID_BACKCOLOR) return &kBackColorRole;
    if (dispid == DISPID_CAPTION) return &kCaptionRole;
    return nullptr;
}

const InstrumentValue& InstrumentWidget::Role(int role) const {
    // Static, so the reference returned for an unknown role stays valid after the call.
    static const InstrumentValue none;
    if (role == kRoleBackColor) return backColor_;
    if (role == kRoleCaption) return caption_;
    return role >= 0 && std::size_t(role) < roles_.size() ? roles_[std::size_t(role)] : none;
}

InstrumentValue InstrumentWidget::GetProperty(int dispid) const {
    if (const PropertyRole* property = FindRole(dispid)) return Role(property->role);
    auto found = stored_.find(dispid);
    return found == stored_.end() ? InstrumentValue() : found->second;
}

bool InstrumentWidget::SetProperty(int dispid, const InstrumentValue& value) {
    if (const PropertyRole* property = FindRole(dispid)) {
        InstrumentValue coerced = Coerce(property->type, value);
        if (std::holds_alternative<std::monostate>(coerced)) return false;
        return SetRole(property->role, std::move(coerced));
    }
    // No type is declared for these ids, so the value keeps its form. An empty value is accepted
    // too and reads back like an id that was not written.
    if (!FiniteValue(value)) return false;
    stored_[dispid] = value;
    return true;
}

bool InstrumentWidget::SetRole(int role, InstrumentValue value) {
    // Checked here as well because kinds call SetRole directly: the knob's method passes NaN for
    // an argument that is no number and relies on this refusal.
    if (!FiniteValue(value)) return false;
    InstrumentValue constrained = Constrain(role, std::move(value));
    if (std::holds_alternative<std::monostate>(constrained)) return false;
    InstrumentValue* slot = role == kRoleBackColor                           ? &backColor_
                            : role == kRoleCaption                           ? &caption_
                            : role >= 0 && std::size_t(role) < roles_.size() ? &roles_[std::size_t(role)]
                                                                             : nullptr;
    if (!slot) return false;
    // Compared after Constrain, so writing 150 to a knob already at its maximum of 100 succeeds
    // without a repaint.
    if (*slot == constrained) return true;
    *slot = std::move(constrained);
    // Called after the slot is written, so an override reads the new value and may call SetRole
    // for a dependent role, as the knob does for its position.
    RoleChanged(role);
    return true;
}

double InstrumentWidget::ClampBetween(const InstrumentValue& value, int roleA, int roleB) const {
    const double a = Double(roleA), b = Double(roleB);
    // std::clamp is undefined when its low bound exceeds its high one, hence the sorting. With
    // roles of 100 and 0, a value of 120 gives 100.
    return std::clamp(ValueToDouble(value), std::min(a, b), std::max(a, b));
}

void SetRangeScale(QwtAbstractScale* scale, double a, double b) {
    // An empty range gets a token width, so the scale never divides by zero.
    const double low = std::min(a, b), high = std::max(a, b);
    // Two ends of 5 give a scale from 5 to 6.
    scale->setScale(low, high > low ? high : low + 1);
}

InstrumentValue InstrumentWidget::Constrain(int, InstrumentValue value) const {
    return value;
}

void InstrumentWidget::RoleChanged(int) {
    // An override that does not call this base version must call update() itself.
    update();
}

InstrumentValue InstrumentWidget::InvokeMethod(int dispid, const InstrumentArgs& args) {
    for (const MethodRole& method : kind_.methods)
        if (method.dispid == dispid) return CallMethod(method.method, args);
    return {};
}

InstrumentValue InstrumentWidget::CallMethod(int, const InstrumentArgs&) {
    return {};
}

QColor InstrumentWidget::BackColor() const {
    // Read from the palette at each call, so an unwritten back colour follows palette changes.
    if (std::holds_alternative<std::monostate>(backColor_)) return palette().color(QPalette::Window);
    return ColorRefToQColor(ValueToInteger(backColor_));
}

QString InstrumentWidget::Caption() const {
    return QString::fromStdString(ValueToText(caption_));
}

bool InstrumentWidget::Fire(int eventNumber, EventArgs args) {
    // Only the window whose widget this is: a widget outside any window raises nothing.
    CWnd* wnd = CWnd::FromWidget(this);
    if (!wnd || wnd->GetWidget() != this) return false;
    return wnd->FireControlEvent(eventNumber, std::move(args));
}

short InstrumentWidget::ShiftState(Qt::KeyboardModifiers modifiers) {
    return short(((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
                 ((modifiers & Qt::AltModifier) ? 4 : 0));
}

EventArgs InstrumentWidget::MouseArgs(const QMouseEvent* event) {
    // The button that changed; for a move, the buttons held.
    const Qt::MouseButtons buttons = event->type() == QEvent::MouseMove ? event->buttons() : event->button();
    const long long button = ((buttons & Qt::LeftButton) ? 1 : 0) | ((buttons & Qt::RightButton) ? 2 : 0) |
                             ((buttons & Qt::MiddleButton) ? 4 : 0);
    return {button, (long long)ShiftState(event->modifiers()), (long long)event->pos().x(),
            (long long)event->pos().y()};
}

bool InstrumentWidget::FireMouse(int eventNumber, const QMouseEvent* event) {
    return Fire(eventNumber, MouseArgs(event));
}

short InstrumentWidget::FireKey(int eventNumber, const QKeyEvent* event) {
    short key = short(mfc_internal::VirtualKeyOf(event));
    if (!key) return -1;
    // The handler gets the address of a local, valid only during this call. Fire's answer is
    // ignored, so without a window the key comes back unchanged and the control still acts on it.
    Fire(eventNumber, {static_cast<void*>(&key), (long long)ShiftState(event->modifiers())});
    return key;
}

void InstrumentWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BackColor());
    painter.setRenderHint(QPainter::Antialiasing);
    Paint(painter);
}

void InstrumentWidget::MakeDisplayOnly(QWidget* child) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps keyboard focus off the child, so keys reach this widget's handlers.
    child->setFocusPolicy(Qt::NoFocus);
}

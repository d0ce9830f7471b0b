// Qt key codes and Windows virtual-key codes, both ways, and mouse messages.
#include "mfc/precompiled.h"

#include "mfc/wnd_internal.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <atomic>

namespace {

struct KeyPair {
    int qt;
    UINT vk;
};

constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},          {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},     {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},     {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},     {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},        {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},  {Qt::Key_Insert, VK_INSERT},    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},       {Qt::Key_NumLock, VK_NUMLOCK},  {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Plus, VK_OEM_PLUS},    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Minus, VK_OEM_MINUS},  {Qt::Key_Period, VK_OEM_PERIOD},
};

// Keys of the numeric pad that Windows tells apart from the main keyboard's.
constexpr KeyPair kKeypad[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},        {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_SEPARATOR}, {Qt::Key_Slash, VK_DIVIDE},
};

} // namespace

namespace mfc_internal {

UINT VirtualKeyOf(const QKeyEvent* event) {
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return UINT('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? VK_NUMPAD0 + UINT(key - Qt::Key_0) : UINT('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + UINT(key - Qt::Key_F1);
    if (keypad)
        for (const auto& pair : kKeypad)
            if (pair.qt == key) return pair.vk;
    for (const auto& pair : kKeys)
        if (pair.qt == key) return pair.vk;
    return 0;
}

UINT MouseMessageOf(QEvent::Type type, Qt::MouseButton button) {
    if (type == QEvent::MouseMove) return WM_MOUSEMOVE;
    const bool doubleClick = type == QEvent::MouseButtonDblClick;
    const bool press = type == QEvent::MouseButtonPress || doubleClick;
    switch (button) {
    case Qt::LeftButton:
        return doubleClick ? WM_LBUTTONDBLCLK : press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Qt::RightButton:
        return doubleClick ? WM_RBUTTONDBLCLK : press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Qt::MiddleButton:
        return doubleClick ? WM_MBUTTONDBLCLK : press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
        return 0;
    }
}

int QtKeyOf(UINT virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return Qt::Key_A + int(virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return Qt::Key_0 + int(virtualKey - '0');
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return Qt::Key_0 + int(virtualKey - VK_NUMPAD0);
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24) return Qt::Key_F1 + int(virtualKey - VK_F1);
    for (const auto& pair : kKeypad)
        if (pair.vk == virtualKey) return pair.qt;
    for (const auto& pair : kKeys)
        if (pair.vk == virtualKey) return pair.qt;
    return 0;
}

} // namespace mfc_internal

namespace {

// The lock keys' states as the program has seen them toggle (the desktop does not tell Qt).
std::atomic<unsigned> lock_states{0};

unsigned LockBit(int qtKey) {
    switch (qtKey) {
    case Qt::Key_CapsLock:
        return 1;
    case Qt::Key_NumLock:
        return 2;
    case Qt::Key_ScrollLock:
        return 4;
    default:
        return 0;
    }
}

class LockKeyWatch : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (const unsigned bit = LockBit(key->key()); bit && !key->isAutoRepeat()) lock_states ^= bit;
        }
        return false;
    }
};

} // namespace

void mfc_internal::WatchLockKeys() {
    static LockKeyWatch* watch = nullptr;
    if (watch || !QCoreApplication::instance()) return;
    watch = new LockKeyWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

SHORT GetKeyState(int virtualKey) {
    unsigned bit = 0;
    if (virtualKey == int(VK_CAPITAL)) bit = 1;
    if (virtualKey == int(VK_NUMLOCK)) bit = 2;
    if (virtualKey == int(VK_SCROLL)) bit = 4;
    if (bit) return SHORT((lock_states & bit) ? 1 : 0);
    // The high bit: the key is down (modifiers only).
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    const bool down = (virtualKey == int(VK_SHIFT) && (held & Qt::ShiftModifier)) ||
                      (virtualKey == int(VK_CONTROL) && (held & Qt::ControlModifier)) ||
                      (virtualKey == int(VK_MENU) && (held & Qt::AltModifier));
    return SHORT(down ? 0x8000 : 0);
}

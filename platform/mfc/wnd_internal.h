// Framework-internal pieces shared by the window, painting and message-loop code. Not
// included by application code.
#pragma once

#include "mfc/wnd.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>

#include <memory>
#include <vector>

// A table's answers kept per map and id (a message, a command, a control): the key and its hash.
struct MapIdKey {
    const void* map;
    UINT id;
    bool operator==(const MapIdKey&) const = default;
};
struct MapIdKeyHash {
    std::size_t operator()(const MapIdKey& key) const {
        return std::hash<const void*>()(key.map) ^ (std::size_t(key.id) * 0x9E3779B97F4A7C15ull);
    }
};

class QKeyEvent;
class QPainter;
class QWidget;

namespace mfc_internal {

// A form's text statics: the width in pixels at which a longer text wraps.
inline constexpr const char* kWrapWidthProperty = "veltrimWrapWidth";

// Which Qt events of a watched widget become messages of its window.
enum WatchRole : unsigned {
    kRoleFrame = 1,  // close, move, window state, show and hide
    kRolePaint = 2,  // paint (WM_ERASEBKGND, WM_PAINT)
    kRoleSize = 4,   // resize (WM_SIZE)
    kRoleMouse = 8,  // mouse buttons, moves, wheel, context menu
    kRoleKeys = 16,  // keyboard
    kRoleFocus = 32, // focus in and out
    kRoleAll = 63,
};

// Text between the program's 8-bit strings and Qt.
inline QString ToQString(const char* text) {
    return QString::fromLocal8Bit(text ? text : "");
}
inline CString FromQString(const QString& text) {
    return CString(text.toLocal8Bit().toStdString());
}

// The mouse message of a Qt mouse event (press, release, double click, move); 0 for other
// buttons.
UINT MouseMessageOf(QEvent::Type type, Qt::MouseButton button);

// Virtual-key code of a Qt key event, 0 when it has none.
UINT VirtualKeyOf(const QKeyEvent* event);
// Qt key code for a virtual-key code (synthesised keyboard messages).
int QtKeyOf(UINT virtualKey);
// MK_* flags of the current mouse buttons and modifiers.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// The nearest widgets below `widget` that belong to windows, in creation order, not
// descending into them. Top-level widgets (owned windows) only with `includeWindows`.
std::vector<CWnd*> ChildWindowsOf(const QWidget* widget, bool includeWindows);

// The window whose widget this is (the widget it was made on, not one inside it); null for
// other widgets.
CWnd* WindowOfWidget(const QWidget* widget);
// A window took its widget (answers false when another window holds it now) or let it go.
void NoteWindowWidget(const QWidget* widget, HWND hwnd);
void ForgetWindowWidget(const QWidget* widget, HWND hwnd);

// Counts the changes of the widget tree that can change a window's children (a widget added,
// removed, moved to another parent or stacked anew; a window made or gone), so that a window
// keeps its list of children until one happens. 0 while nothing watches the tree (no
// application object yet): then no list may be kept.
std::uint64_t WindowTreeGeneration();
void NoteWindowTreeChange();

// A message from the queue or from a window's own event: counts as activity for the idle
// processing of the application. The operator's input (keys, mouse buttons) brings the idle
// pass at once; other work (posted notices, timers) brings it once the refresh interval since
// the last pass is over.
void NoteActivity(bool input);
// The least time between two idle passes that no input asked for, in milliseconds; answers the
// one it replaces (tests).
int SetIdleRefreshInterval(int ms);

// The quit message has been seen on the UI thread.
bool QuitPending();
// Shows the tip for the tool under a tool-tip event (QEvent::ToolTip) of the window's widget.
// Answers whether the event was taken.
bool HandleToolTipEvent(CWnd* wnd, QWidget* watched, QEvent* event);

// The safety nets of CWnd's entry points. Debug builds stop on a call from a thread other than
// the UI thread (widgets live there only). A call on a window without a handle (a control a
// template lacks, bound with DDX_Control) answers harmlessly; debug builds, or any build with
// VELTRIM_TRACE_UNBOUND set, say so on standard error. Answers whether the window has a handle.
bool CheckedEntry(const CWnd* wnd, const char* call);
// Only the thread check (entry points that are fine on an unbound window).
void CheckUiThread(const char* call);

// Follows the lock keys' presses for GetKeyState (the application's start installs it).
void WatchLockKeys();

// Forgets a quit that was seen (tests that quit and go on).
void ClearQuit();
// CWinApp::Run tells the pump when the main loop runs (only it idles).
void SetMainLoopRunning(bool running);
// From now until it is destroyed, the dialog takes the operator's input during modal waits
// (CDialog::StandInForModalLoop).
void BeginModalStandIn(CWnd* dialog);

// Reports the exception being handled (call inside a catch block): it reached the event loop,
// which it must not cross.
void ReportStrayException(const char* where);

// A slot for a control's Qt signal: finds the window by its handle (it may have changed hands
// or gone) and calls `action(wnd, signal arguments...)`, keeping exceptions inside.
template <class Action> auto ForWindow(HWND hwnd, Action action) {
    return [hwnd, action](auto&&... args) {
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (!wnd) return;
        try {
            action(wnd, args...);
        } catch (...) {
            ReportStrayException("control notification");
        }
    };
}

// WM_COMMAND with `code` from the control to its parent.
void NotifyCommand(CWnd* control, UINT code);
// WM_NOTIFY from the control to its parent; answers the parent's result.
LRESULT NotifyHeader(CWnd* control, NMHDR& header);

// Watches a widget for events the control reports beyond Qt's signals (right clicks, keys).
class EventHook : public QObject {
public:
    EventHook(QObject* watched, std::function<void(QEvent*)> hook)
        : QObject(watched), hook_(std::move(hook)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        try {
            hook_(event);
        } catch (...) {
            ReportStrayException("control notification");
        }
        return false;
    }

private:
    std::function<void(QEvent*)> hook_;
};

} // namespace mfc_internal

// Watches a window's widgets and turns their Qt events into window messages. It finds its
// window through the handle, so a window that changed hands (subclassing) keeps its events.
class WndBridge : public QObject {
public:
    explicit WndBridge(HWND hwnd) : hwnd_(hwnd) {}
    void Watch(QWidget* widget, unsigned roles);
    void Detach();
    HWND Handle() const { return hwnd_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watched {
        QPointer<QWidget> widget;
        unsigned roles;
    };
    HWND hwnd_;
    std::vector<Watched> watched_;
};

// Counts a handler of the window (a message, a routed command) as running for as long as it
// lasts; the window may be destroyed meanwhile. A modal wait that such a handler starts holds
// the window's timers (CWnd::DispatchTimer).
class RunningHandler {
public:
    explicit RunningHandler(CWnd* wnd);
    ~RunningHandler();
    RunningHandler(const RunningHandler&) = delete;
    RunningHandler& operator=(const RunningHandler&) = delete;

private:
    std::shared_ptr<bool> alive_;
    int* count_ = nullptr;
};

// What the drawing code needs of a window in the middle of its paint event.
struct WndAccess {
    static bool ToolTipsEnabled(const CWnd* wnd);
    // Where EnableToolTips keeps the window's tool-tip control (made on first use).
    static std::unique_ptr<CWnd>& ToolTipSlot(CWnd* wnd);
    static void SetAutoDelete(CWnd* wnd, bool autoDelete);
    // Turns false when the object is deleted.
    static std::shared_ptr<bool> AliveToken(const CWnd* wnd);
    static LRESULT Dispatch(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
    static int* RunningHandlers(CWnd* wnd);
    static QPainter* PaintPainter(const CWnd* wnd);
    static const QWidget* AttachedWidget(const CWnd* wnd);
    static QRect PaintRect(const CWnd* wnd);
};

// A window's state beside its handle.
struct CWnd::Private {
    struct CurrentMessage {
        MSG msg;
        bool fromQt;
        bool passToQt;
        CurrentMessage* previous;
    };

    QPointer<QWidget> widget;
    bool ownsWidget = true;
    WndBridge* bridge = nullptr;
    struct Timer {
        QTimer* timer = nullptr;
        TIMERPROC proc = nullptr; // null: WM_TIMER to the window
    };
    std::map<UINT_PTR, Timer> timers;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    CString className;
    const CRuntimeClass* originalClass = nullptr;
    UINT id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    CWnd* owner = nullptr;
    CFont* font = nullptr;
    CFont widgetFont;
    HICON icons[2] = {nullptr, nullptr};
    CString text;
    CurrentMessage* current = nullptr;
    int runningHandlers = 0;
    bool destroying = false;
    bool autoDelete = false;
    bool toolTips = false;
    std::unique_ptr<CWnd> toolTip; // the tool-tip control of EnableToolTips
    QPainter* paintPainter = nullptr;
    QRect paintRect;
    // The widget as it was attached (the key under which WindowOfWidget finds the window, also
    // once Qt has deleted it).
    const QWidget* attachedWidget = nullptr;
    // The children as GetChildren last found them, kept while the widget tree is unchanged.
    std::vector<HWND> children;
    std::uint64_t childrenGeneration = 0;
    // GetParentFrame's answer while the tree is as it was (see there).
    CFrameWnd* parentFrame = nullptr;
    std::uint64_t parentFrameGeneration = 0;
};

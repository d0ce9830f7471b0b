/*
 * Binds window objects of the MFC kind to Qt widgets, giving each created window a numeric handle,
 * a style, an id, timers and a place in the family of parents, children and frames. A message sent
 * to a handle is looked up in a handle table and reaches CallWindowProc, then WindowProc, which
 * tries the message map through OnWndMsg and falls back on DefWindowProc. Qt's own events can be
 * handed back to the widget through a flag on the message being handled. A handler may destroy the
 * window or delete its object, so code that goes on after a call keeps handles to look up again or
 * a shared alive flag instead of relying on the object.
 */
#include "mfc/precompiled.h"

#include "mfc/wnd.h"

#include "mfc/cmd_ui.h"
#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/frame.h"
#include "mfc/win_app.h"
#include "mfc/wnd_internal.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

using namespace mfc_internal;

namespace {

// Windows live on the UI thread; the table maps their handles to their objects.
std::unordered_map<HWND, CWnd*>& Handles() {
    // Allocated once and left in place, so a window object destroyed during program exit can still
    // look its handle up.
    static auto* handles = new std::unordered_map<HWND, CWnd*>;
    return *handles;
}

// In front of the map, the latest answer of each slot, by the handle's low bits (handles are
// numbered in sequence): the idle pass looks a few hundred handles up on every pass. Every change
// of the map goes through the two functions below, so a slot never holds an answer the map
// does not give.
struct HandleSlot {
    // Zero marks an empty slot. It never matches a lookup, because FromHandlePermanent turns
    // handle 0 away first.
    HWND hwnd = 0;
    CWnd* wnd = nullptr;
};
// Handles this far apart share a slot: 5 and 1029 both fall on slot 5, and the later one used
// displaces the other, which is then found through the map.
constexpr std::size_t kHandleSlots = 1024;

std::array<HandleSlot, kHandleSlots>& RecentHandles() {
    static auto* recent = new std::array<HandleSlot, kHandleSlots>{};
    return *recent;
}

// Also moves an existing handle to another object, as SubclassWindow needs: both the map entry and
// the slot are overwritten, so no lookup can return the former holder.
void KeepHandle(HWND hwnd, CWnd* wnd) {
    Handles()[hwnd] = wnd;
    RecentHandles()[hwnd % kHandleSlots] = {hwnd, wnd};
}

// The slot is emptied only when it holds this very handle. Forgetting 5 must not clear the answer
// kept for 1029.
void ForgetHandle(HWND hwnd) {
    Handles().erase(hwnd);
    if (HandleSlot& slot = RecentHandles()[hwnd % kHandleSlots]; slot.hwnd == hwnd) slot = {};
}

// Points at a message on the stack of the innermost CallWindowProc of this thread, and is null
// when none is running.
thread_local const MSG* current_message = nullptr;

// Declared ahead because AttachWidget registers it as the receiver of each new handle.
LRESULT RouteToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A command-UI that only records whether the command is enabled, to keep disabled menu
// commands and accelerators from running.
class EnableQuery : public CCmdUI {
public:
    // Starts as TRUE so that a command without an update handler counts as enabled and runs.
    BOOL enabled = TRUE;
    void Enable(BOOL on) override {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
};

// Tells which messages DefWindowProc leaves to the widget when they came from Qt and no handler
// took them, because the widget has its own painting, focus, key and mouse behaviour. The range
// test covers the mouse messages not listed by name.
bool IsPassToQtMessage(UINT message) {
    switch (message) {
    case WM_PAINT:
    case WM_SIZE:
    case WM_MOVE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SHOWWINDOW:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return true;
    default:
        return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
    }
}

} // namespace

namespace mfc_internal {

// Stops a debug build at the first call from a wrong thread, since the handle table and widgets
// have no locking. Without an application object there is no UI thread to compare with, so the
// check passes. With NDEBUG defined it does nothing.
void CheckUiThread(const char* call) {
#ifndef NDEBUG
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread()) {
        std::fprintf(stderr, "veltrim: CWnd::%s called off the UI thread; post a message instead\n", call);
        std::abort();
    }
#else
    (void)call;
#endif
}

// Guards calls that need a window: a false answer means the caller must return its own failure
// value. The report is printed each time in a debug build, and in a release build only while the
// environment variable is set.
bool CheckedEntry(const CWnd* wnd, const char* call) {
    CheckUiThread(call);
    if (wnd->m_hWnd) return true;
#ifdef NDEBUG
    static const bool always = false;
#else
    static const bool always = true;
#endif
    if (always || std::getenv("VELTRIM_TRACE_UNBOUND"))
        std::fprintf(stderr, "veltrim: CWnd::%s on an unbound %s (no window)\n", call,
                     wnd->GetRuntimeClass()->m_lpszClassName);
    return false;
}

} // namespace mfc_internal

const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

CWnd::CWnd() : d_(std::make_unique<Private>()) {}

// Tears the window down without WM_DESTROY or PostNcDestroy, as the derived part of the object is
// already gone and PostNcDestroy could delete it a second time. The alive flag is shared, so
// callers further up the stack can still read it after the object has gone.
CWnd::~CWnd() {
    if (m_hWnd) DestroyWindowImpl(true);
    *d_->alive = false;
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
    // WS_CHILD is forced on, so this fails without a parent that has a window; top-level windows
    // go through CreateEx.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

// Lets a derived class change the creation data or refuse the window. FALSE makes CreateEx fail
// before a widget or handle exists.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) {
    return TRUE;
}

// Without a parent widget the result is a top-level window. CreateEx treats a null result as
// failure, and what is returned here becomes owned by the window and is deleted with it.
QWidget* CWnd::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    auto* widget = parentWidget ? new QWidget(parentWidget) : new QWidget(nullptr, Qt::Window);
    // Qt otherwise reports mouse moves only while a button is held, and WM_MOUSEMOVE is expected
    // without one.
    widget->setMouseTracking(true);
    widget->setFocusPolicy(Qt::ClickFocus);
    // Keeps Qt from counting this top-level window when it decides whether the last window has
    // closed and the program should quit.
    if (!(cs.style & WS_CHILD)) widget->setAttribute(Qt::WA_QuitOnClose, false);
    return widget;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* createParam) {
    CheckUiThread("CreateEx");
    // An object holds one window at a time; it can be created again once the earlier window is
    // destroyed.
    if (m_hWnd) return FALSE;
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = LONG(style);
    cs.x = rect.left;
    cs.y = rect.top;
    // CW_USEDEFAULT with a zero far edge (rectDefault) leaves the size to the system too.
    auto extent = [](LONG from, LONG to) {
        if (from == CW_USEDEFAULT && to == 0) return CW_USEDEFAULT;
        // Subtracted in 64 bits and clamped, so extreme edges cannot overflow: edges 10 and 110
        // give 100, while 110 and 10 give 0 rather than a negative size.
        return int(std::clamp<long long>((long long)to - from, 0, INT32_MAX));
    };
    cs.cx = extent(rect.left, rect.right);
    cs.cy = extent(rect.top, rect.bottom);
    cs.hwndParent = parent ? parent->m_hWnd : 0;
    // For a child the menu field carries the control id, as in Windows; AttachWidget reads it back
    // from there.
    cs.hMenu = reinterpret_cast<void*>(std::uintptr_t(id));
    cs.lpCreateParams = createParam;
    // The hook may change the style, parent, id or rectangle, so the code below reads them from cs
    // and not from the arguments.
    if (!PreCreateWindow(cs)) return FALSE;

    CWnd* parentWnd = FromHandlePermanent(cs.hwndParent);
    const bool child = (DWORD(cs.style) & WS_CHILD) != 0;
    if (child && !parentWnd) return FALSE;
    // Children go into the widget the parent names as their host, which need not be its outer
    // widget.
    QWidget* host = child ? parentWnd->GetChildHost() : nullptr;
    if (child && !host) return FALSE;

    QWidget* widget = CreateWidget(cs, host);
    if (!widget) return FALSE;
    // An owned top-level window stays above its owner.
    if (!child && parentWnd && parentWnd->GetWidget() && !widget->parentWidget())
        widget->setParent(parentWnd->GetWidget()->window(), widget->windowFlags() | Qt::Window);

    // The handle and the event bridge come first, so the moves, sizing and text set below already
    // happen on a bound window.
    AttachWidget(widget, true, cs);
    // Only a top-level window records an owner here; a child finds its parent through the widget
    // tree.
    if (!child) d_->owner = parentWnd;
    if (child) {
        widget->setGeometry(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy));
    } else {
        // A default position is left to the window system. The size is applied only when both
        // extents are positive, so an empty rectangle keeps the widget's own size.
        if (cs.x != CW_USEDEFAULT) widget->move(cs.x, cs.y);
        if (cs.cx > 0 && cs.cy > 0 && cs.cx != CW_USEDEFAULT) widget->resize(cs.cx, cs.cy);
    }
    // The initial text is set before the control starts telling its parent about changes.
    if (cs.lpszName) ApplyWindowText(CString(cs.lpszName));
    if (DWORD(cs.style) & WS_DISABLED) widget->setEnabled(false);
    OnWidgetAttached();
    if (child) parentWnd->OnChildWindowCreated(this);

    // Copied before the message is sent: if the handler deletes this object, d_ goes with it, but
    // this flag can still be read.
    auto alive = d_->alive;
    const LRESULT created = CallWindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs), false, nullptr);
    if (!*alive) return FALSE;
    // A create handler refuses the window by answering -1. DestroyWindow may delete a
    // self-deleting object, so nothing of it is used after that call.
    if (created == -1) {
        DestroyWindow();
        return FALSE;
    }
    // The handler may have destroyed the window while the object lives on, hence the second test
    // of the widget.
    if ((DWORD(cs.style) & WS_VISIBLE) && d_->widget) {
        if (child)
            d_->widget->show();
        else
            ShowWindow((DWORD(cs.style) & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    } else if (child && d_->widget) {
        // Hidden for good: Qt would show a child that was never hidden along with its parent.
        d_->widget->hide();
    }
    return TRUE;
}

// Gives the object its handle and starts the flow of events. ownsWidget decides whether
// DetachWidget later deletes the widget or merely lets go of it.
void CWnd::AttachWidget(QWidget* widget, bool ownsWidget, const CREATESTRUCT& cs) {
    d_->widget = widget;
    d_->ownsWidget = ownsWidget;
    d_->className = cs.lpszClass && *cs.lpszClass ? CString(cs.lpszClass) : CString("AfxWnd");
    // Remembered so that UnsubclassWindow can rebuild a holder of the class the window was created
    // with.
    d_->originalClass = GetRuntimeClass();
    // Visibility is left out because GetStyle reads it from the widget, and a stored copy could
    // disagree.
    d_->style = DWORD(cs.style) & ~WS_VISIBLE;
    d_->exStyle = cs.dwExStyle;
    // Only a child has a control id; for other windows the field would be a menu, so the id is 0.
    d_->id = (DWORD(cs.style) & WS_CHILD) ? UINT(reinterpret_cast<std::uintptr_t>(cs.hMenu)) : 0;

    // The handle must be in the table before anything is sent to it, as RouteToWindow finds the
    // object there.
    m_hWnd = RegisterMessageTarget(&RouteToWindow);
    KeepHandle(m_hWnd, this);
    // Kept beside d_->widget so that DetachWidget can still name the widget to ForgetWindowWidget
    // when d_->widget is already null.
    d_->attachedWidget = widget;
    NoteWindowWidget(widget, m_hWnd);

    d_->bridge = new WndBridge(m_hWnd);
    QWidget* client = GetClientWidget();
    // With a separate client widget the roles are split: the outer widget supplies frame, key and
    // focus events, the client supplies paint, size and mouse events. Client coordinates and sizes
    // then refer to the client area.
    if (!client || client == widget) {
        d_->bridge->Watch(widget, kRoleAll);
    } else {
        d_->bridge->Watch(widget, kRoleFrame | kRoleKeys | kRoleFocus);
        d_->bridge->Watch(client, kRolePaint | kRoleSize | kRoleMouse);
    }
    // A widget with a focus proxy passes the focus on, so its keys arrive at the proxy and would
    // be missed without watching it too.
    if (QWidget* proxy = widget->focusProxy()) d_->bridge->Watch(proxy, kRoleKeys | kRoleFocus);
}

// Adds a further inner widget to the event flow. It does nothing before AttachWidget has made the
// bridge or after DetachWidget has dropped it.
void CWnd::WatchWidget(QWidget* widget, unsigned roles) {
    if (d_->bridge && widget) d_->bridge->Watch(widget, roles);
}

// Once set, PostNcDestroy deletes the object, so it must have been made with new and have no other
// owner.
void CWnd::SetAutoDelete(bool autoDelete) {
    d_->autoDelete = autoDelete;
}

// Answers FALSE when there is no window or its destruction is under way, so a WM_DESTROY handler
// may call it again harmlessly. After TRUE a self-deleting object no longer exists.
BOOL CWnd::DestroyWindow() {
    CheckUiThread("DestroyWindow");
    if (!m_hWnd || d_->destroying) return FALSE;
    DestroyWindowImpl(false);
    return TRUE;
}

// The order matters: WM_DESTROY runs while the handle, widget and children still work, then the
// children go, then the widget is detached, and PostNcDestroy comes last because it may delete the
// object.
void CWnd::DestroyWindowImpl(bool fromDestructor) {
    if (!m_hWnd || d_->destroying) return;
    d_->destroying = true;
    auto alive = d_->alive;
    if (!fromDestructor) {
        CallWindowProc(WM_DESTROY, 0, 0, false, nullptr);
        // The handler may have deleted this object, in which case no member may be touched.
        if (!*alive) return;
    }
    // Child windows (and owned top-level windows) go with their parent.
    std::vector<HWND> children;
    // Handles are collected first because destroying a child changes the widget tree, and one
    // child's handler may destroy another. The lookup in the loop below skips those already gone.
    if (d_->widget)
        for (CWnd* child : ChildWindowsOf(d_->widget, true))
            children.push_back(child->m_hWnd);
    for (HWND child : children)
        if (CWnd* wnd = FromHandlePermanent(child)) wnd->DestroyWindow();
    if (!*alive) return;
    DetachWidget();
    // With the handle now 0 and this flag cleared, the same object can be given a new window.
    d_->destroying = false;
    if (!fromDestructor) PostNcDestroy();
}

// Releases what AttachWidget and SetTimer set up and leaves the object unbound. It sends no
// messages itself.
void CWnd::DetachWidget() {
    for (auto& [id, timer] : d_->timers) {
        timer.timer->stop();
        // Deleted later because this may be running inside that timer's own timeout.
        timer.timer->deleteLater();
    }
    d_->timers.clear();
    if (d_->bridge) {
        d_->bridge->Detach();
        d_->bridge->deleteLater();
        d_->bridge = nullptr;
    }
    if (m_hWnd) {
        // Removing the object from the table comes before the target is destroyed; from here a
        // message to the handle finds no object, and RouteToWindow answers 0.
        ForgetHandle(m_hWnd);
        ForgetWindowWidget(d_->attachedWidget, m_hWnd);
        DestroyMessageTarget(m_hWnd);
        m_hWnd = 0;
    }
    d_->attachedWidget = nullptr;
    d_->children.clear();
    if (QWidget* widget = d_->widget) {
        // A widget that is not owned stays as it is, shown or hidden, and only the link to it is
        // dropped.
        if (d_->ownsWidget) {
            widget->hide();
            // The widget may be in the middle of delivering the event that destroyed it.
            if (QCoreApplication::instance())
                widget->deleteLater();
            else
                delete widget;
        }
    }
    d_->widget = nullptr;
}

// Runs after the window is fully detached. Nothing may use the object after this call when it
// deletes itself.
void CWnd::PostNcDestroy() {
    if (d_->autoDelete) delete this;
}

// Takes a live window over from the object holding it by swapping state, which leaves the holder
// with this object's empty state and handle 0. The handle's number does not change, so the timers,
// which know the window by handle, reach this object from their next tick. Fails when this object
// already has a window or the handle is unknown.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (m_hWnd) return FALSE;
    CWnd* holder = FromHandlePermanent(hwnd);
    if (!holder) return FALSE;
    const bool holderAutoDelete = holder->d_->autoDelete;
    const bool ownAutoDelete = d_->autoDelete;
    std::swap(d_->widget, holder->d_->widget);
    std::swap(d_->ownsWidget, holder->d_->ownsWidget);
    std::swap(d_->bridge, holder->d_->bridge);
    std::swap(d_->timers, holder->d_->timers);
    std::swap(d_->className, holder->d_->className);
    std::swap(d_->originalClass, holder->d_->originalClass);
    std::swap(d_->id, holder->d_->id);
    std::swap(d_->style, holder->d_->style);
    std::swap(d_->exStyle, holder->d_->exStyle);
    std::swap(d_->owner, holder->d_->owner);
    std::swap(d_->font, holder->d_->font);
    std::swap(d_->icons, holder->d_->icons);
    std::swap(d_->text, holder->d_->text);
    std::swap(d_->attachedWidget, holder->d_->attachedWidget);
    std::swap(m_hWnd, holder->m_hWnd);
    d_->autoDelete = ownAutoDelete;
    // The table still names the former holder; until this is overwritten, messages would go to it.
    KeepHandle(m_hWnd, this);
    // The kept child lists and parent frames are not swapped. Noting a tree change makes both be
    // looked up anew.
    NoteWindowTreeChange();
    // The holder has handle 0 by now, so deleting it does not destroy the window.
    if (holderAutoDelete) delete holder;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    CWnd* item = parent ? parent->GetDlgItem(int(id)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

// Gives the window to a fresh object and leaves this one unbound. The window itself lives on under
// the returned handle.
HWND CWnd::UnsubclassWindow() {
    if (!m_hWnd) return 0;
    const CRuntimeClass* original = d_->originalClass;
    // When the window was created under another class, an object of that class takes it back, so
    // its own handlers apply again; otherwise a plain CWnd does.
    CObject* object = original && original != GetRuntimeClass() ? original->CreateObject() : nullptr;
    CWnd* holder = object ? static_cast<CWnd*>(object) : new CWnd;
    // Nobody else owns the new holder, so it must delete itself when the window is destroyed.
    holder->d_->autoDelete = true;
    // Copied because the takeover sets m_hWnd to 0, and also deletes this object if it is a
    // self-deleting one.
    const HWND hwnd = m_hWnd;
    // Hand everything over by subclassing from the new holder's side.
    holder->SubclassWindow(hwnd);
    holder->d_->autoDelete = true;
    return hwnd;
}

// Tries the slot first and the map second, refilling the slot on a hit. Handle 1029 looks in slot
// 5 and, if 5 is kept there, goes to the map. Handle 0 and unknown handles give null.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (!hwnd) return nullptr;
    HandleSlot& slot = RecentHandles()[hwnd % kHandleSlots];
    if (slot.hwnd == hwnd) return slot.wnd;
    auto& handles = Handles();
    auto found = handles.find(hwnd);
    if (found == handles.end()) return nullptr;
    slot = {hwnd, found->second};
    return found->second;
}

// Unlike MFC, makes no temporary object for a handle without one; the answer is null.
CWnd* CWnd::FromHandle(HWND hwnd) {
    return FromHandlePermanent(hwnd);
}

// Climbs from the widget to the nearest ancestor that belongs to a window, so a widget inside a
// control finds the control.
CWnd* CWnd::FromWidget(const QWidget* widget) {
    // The idle pass asks for the window of the focused widget and of the active child on every
    // command it routes: the last few answers are kept until the window tree changes (a widget
    // added, removed, moved or given to another window), which is all an answer depends on.
    struct Kept {
        const QWidget* widget = nullptr;
        std::uint64_t generation = 0;
        // The handle is kept rather than the object, so an answer that outlives its window gives
        // null and not a dangling pointer. Zero records that no window was found.
        HWND hwnd = 0;
    };
    static Kept kept[4];
    static unsigned next = 0;
    // Generation 0 means that nothing may be kept: the answer is then neither looked for in the
    // kept entries nor stored.
    const std::uint64_t generation = widget ? WindowTreeGeneration() : 0;
    if (generation != 0)
        for (const Kept& entry : kept)
            if (entry.widget == widget && entry.generation == generation)
                return entry.hwnd ? FromHandlePermanent(entry.hwnd) : nullptr;
    CWnd* found = nullptr;
    for (const QWidget* w = widget; w && !found; w = w->parentWidget())
        found = WindowOfWidget(w);
    // The four entries are replaced in turn, the oldest first.
    if (generation != 0) kept[next++ % 4] = {widget, generation, found ? found->m_hWnd : 0};
    return found;
}

QWidget* CWnd::GetWidget() const {
    return d_->widget;
}

// The base window uses one widget for everything. A class with a separate client area returns that
// instead, and AttachWidget then splits the event roles.
QWidget* CWnd::GetClientWidget() const {
    return d_->widget;
}

// Where CreateEx and SetParent put child widgets.
QWidget* CWnd::GetChildHost() const {
    return d_->widget;
}

// ---------------------------------------------------------------------------------------------
// Identity and family

int CWnd::GetDlgCtrlID() const {
    return m_hWnd ? int(d_->id) : 0;
}

int CWnd::SetDlgCtrlID(int id) {
    const int previous = int(d_->id);
    d_->id = UINT(id);
    return previous;
}

CString CWnd::GetClassName() const {
    return m_hWnd ? d_->className : CString();
}

// Visible and disabled are read from the widget, so they stay right when Qt code changes them.
// isHidden is used rather than isVisible: a child not itself hidden keeps WS_VISIBLE even while
// its parent is hidden.
DWORD CWnd::GetStyle() const {
    if (!m_hWnd || !d_->widget) return 0;
    DWORD style = d_->style & ~(WS_VISIBLE | WS_DISABLED);
    if (!d_->widget->isHidden()) style |= WS_VISIBLE;
    if (!d_->widget->isEnabled()) style |= WS_DISABLED;
    if (d_->widget->isMaximized()) style |= WS_MAXIMIZE;
    if (d_->widget->isMinimized()) style |= WS_MINIMIZE;
    return style;
}

DWORD CWnd::GetExStyle() const {
    return m_hWnd ? d_->exStyle : 0;
}

// State bits are carried out rather than stored: if before and after differ in WS_VISIBLE, the
// window is shown or hidden, and likewise for WS_DISABLED. Maximise and minimise bits are not
// acted on here. Removing WS_VISIBLE from a shown window thus ends in SW_HIDE, and adding it shows
// without activating.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    if (!m_hWnd) return FALSE;
    const DWORD before = GetStyle();
    const DWORD after = (before & ~remove) | add;
    d_->style = after & ~(WS_VISIBLE | WS_DISABLED | WS_MAXIMIZE | WS_MINIMIZE);
    if ((before ^ after) & WS_VISIBLE) ShowWindow((after & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
    if ((before ^ after) & WS_DISABLED) EnableWindow((after & WS_DISABLED) ? FALSE : TRUE);
    return before != after;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    if (!m_hWnd) return FALSE;
    const DWORD before = d_->exStyle;
    d_->exStyle = (before & ~remove) | add;
    return before != d_->exStyle;
}

// For a top-level window the owner counts as parent only with WS_POPUP, as in Windows. For a child
// the answer is the nearest window above it in the widget tree.
CWnd* CWnd::GetParent() const {
    QWidget* widget = d_->widget;
    if (!m_hWnd || !widget) return nullptr;
    if (widget->isWindow()) return (d_->style & WS_POPUP) ? d_->owner : nullptr;
    return FromWidget(widget->parentWidget());
}

// A null parent, or one without a host widget, makes the window top-level. Returns the previous
// parent.
CWnd* CWnd::SetParent(CWnd* newParent) {
    QWidget* widget = d_->widget;
    if (!m_hWnd || !widget) return nullptr;
    CWnd* previous = GetParent();
    QWidget* host = newParent ? newParent->GetChildHost() : nullptr;
    const bool wasVisible = !widget->isHidden();
    // Changing the parent in Qt hides the widget and may reset its geometry, so both are noted
    // first and put back afterwards.
    const QRect geometry = widget->geometry();
    widget->setParent(host, host ? Qt::Widget : Qt::Window);
    widget->setGeometry(geometry);
    if (wasVisible) widget->show();
    return previous;
}

CWnd* CWnd::GetOwner() const {
    return d_->owner ? d_->owner : GetParent();
}

void CWnd::SetOwner(CWnd* owner) {
    d_->owner = owner;
}

CFrameWnd* CWnd::GetParentFrame() const {
    // Every command the idle pass updates asks for the frame of the window with the focus, and
    // most handlers for their own: the answer is kept until the window tree changes. Not when the
    // walk passes a top-level window, whose owner may change without that.
    const std::uint64_t generation = WindowTreeGeneration();
    // A kept null is a valid answer too, so it is the generation that tells whether the entry
    // counts.
    if (generation != 0 && d_->parentFrameGeneration == generation) return d_->parentFrame;
    CFrameWnd* frame = nullptr;
    bool keep = generation != 0;
    // The search begins at the parent: a frame asked for its parent frame does not return itself.
    for (const CWnd* at = this; at;) {
        if (QWidget* widget = at->d_->widget; !widget || widget->isWindow()) keep = false;
        CWnd* parent = at->GetParent();
        if (parent && parent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
            frame = static_cast<CFrameWnd*>(parent);
            break;
        }
        at = parent;
    }
    if (keep) {
        d_->parentFrame = frame;
        d_->parentFrameGeneration = generation;
    }
    return frame;
}

// Starts from the window itself if it is a frame, then climbs from frame to frame until one has no
// parent frame.
CFrameWnd* CWnd::GetTopLevelFrame() const {
    CFrameWnd* frame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this))
                                                          : GetParentFrame();
    while (frame)
        if (CFrameWnd* outer = frame->GetParentFrame())
            frame = outer;
        else
            break;
    return frame;
}

CWnd* CWnd::GetTopLevelParent() const {
    if (!m_hWnd || !d_->widget) return nullptr;
    return FromWidget(d_->widget->window());
}

std::vector<CWnd*> CWnd::GetChildren() const {
    if (!m_hWnd || !d_->widget) return {};
    // The idle pass asks every window for its children several times a second: the list is
    // kept until the widget tree changes.
    const std::uint64_t generation = WindowTreeGeneration();
    // The kept list holds handles, so a child destroyed since then shows up as a missing lookup.
    // If even one is missing, the counts differ and the list is built again.
    if (generation != 0 && d_->childrenGeneration == generation) {
        std::vector<CWnd*> kept;
        kept.reserve(d_->children.size());
        for (HWND hwnd : d_->children)
            if (CWnd* child = FromHandlePermanent(hwnd)) kept.push_back(child);
        if (kept.size() == d_->children.size()) return kept;
    }
    std::vector<CWnd*> children = ChildWindowsOf(d_->widget, false);
    d_->children.clear();
    for (CWnd* child : children)
        d_->children.push_back(child->m_hWnd);
    // A generation of 0 is stored as well but never matches, since the test above requires a
    // non-zero one.
    d_->childrenGeneration = generation;
    return children;
}

// Returns the first direct child with the id, in child order, so a duplicate id further on is not
// reached.
CWnd* CWnd::GetDlgItem(int id) const {
    // The panels set their controls by id several times a second: the children kept since the
    // window tree last changed are searched in place, without a list made for every call.
    const std::uint64_t generation = m_hWnd && d_->widget ? WindowTreeGeneration() : 0;
    if (generation != 0 && d_->childrenGeneration == generation) {
        // A miss can be believed only if each kept handle still has its object. Otherwise the list
        // is out of date and GetChildren below decides.
        bool allThere = true;
        for (HWND hwnd : d_->children) {
            CWnd* child = FromHandlePermanent(hwnd);
            if (!child) {
                allThere = false;
                break;
            }
            if (child->GetDlgCtrlID() == id) return child;
        }
        if (allThere) return nullptr;
    }
    for (CWnd* child : GetChildren())
        if (child->GetDlgCtrlID() == id) return child;
    return nullptr;
}

// The sibling commands work on the parent's child list, so first, next and previous follow its
// order; past either end the answer is null. A top-level window has no siblings here.
CWnd* CWnd::GetWindow(UINT command) const {
    if (!m_hWnd) return nullptr;
    if (command == GW_CHILD) {
        const auto children = GetChildren();
        return children.empty() ? nullptr : children.front();
    }
    if (command == GW_OWNER) return d_->owner;
    CWnd* parent = GetParent();
    if (!parent || d_->widget->isWindow()) return nullptr;
    const auto siblings = parent->GetChildren();
    auto self = std::find(siblings.begin(), siblings.end(), this);
    if (self == siblings.end()) return nullptr;
    switch (command) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return self + 1 == siblings.end() ? nullptr : *(self + 1);
    case GW_HWNDPREV:
        return self == siblings.begin() ? nullptr : *(self - 1);
    default:
        return nullptr;
    }
}

// Follows GetParent, so a popup counts as a child of its owner. A window is not its own child, and
// null gives FALSE.
BOOL CWnd::IsChild(const CWnd* wnd) const {
    for (CWnd* parent = wnd ? wnd->GetParent() : nullptr; parent; parent = parent->GetParent())
        if (parent == this) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Messages

namespace {

// Looks the object up for each message, so a handle taken over by SubclassWindow reaches its new
// object and one whose window is gone answers 0.
LRESULT RouteToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    return wnd ? WndAccess::Dispatch(wnd, message, wParam, lParam) : 0;
}

} // namespace

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!CheckedEntry(this, "SendMessage")) return 0;
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

// Has no thread check, unlike SendMessage: posting is what other threads are told to do instead.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_hWnd) return FALSE;
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL) {
    // A handler may destroy siblings or its own window, so the children are held as handles and
    // looked up again before each send, and once more before going deeper.
    std::vector<HWND> children;
    for (CWnd* child : GetChildren())
        children.push_back(child->m_hWnd);
    for (HWND hwnd : children) {
        CWnd* child = FromHandlePermanent(hwnd);
        if (!child) continue;
        child->SendMessage(message, wParam, lParam);
        if (deep)
            if (CWnd* still = FromHandlePermanent(hwnd))
                still->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* item = GetDlgItem(id);
    return item ? item->SendMessage(message, wParam, lParam) : 0;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

LRESULT CWnd::NotifyParentCommand(UINT code) {
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (!parent) return 0;
    // The id goes in the low word and the code in the high word: id 100 with code 0x300 makes
    // 0x03000064. The non-zero handle in lParam tells OnCommand that a control sent this and not a
    // menu.
    return parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), WORD(code)), LPARAM(m_hWnd));
}

// Fills in the sender's handle and id; the caller must have set the code. Without a parent the
// header is left untouched and the answer is 0.
LRESULT CWnd::NotifyParent(NMHDR& header) {
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (!parent) return 0;
    header.hwndFrom = m_hWnd;
    header.idFrom = UINT_PTR(GetDlgCtrlID());
    return parent->SendMessage(WM_NOTIFY, WPARAM(header.idFrom), reinterpret_cast<LPARAM>(&header));
}

// The pointer is valid only while that message is being handled and must not be kept.
const MSG* CWnd::GetCurrentMessage() {
    return current_message;
}

BOOL CWnd::FireControlEvent(int eventNumber, EventArgs args) {
    CWnd* parent = GetParent();
    if (!parent) return FALSE;
    return parent->OnControlEvent(UINT(GetDlgCtrlID()), eventNumber, args);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Most commands the idle pass routes find nothing in a window's map on their way: only one
    // that runs a handler of this window is counted as running here.
    if (!HasCommandEntry(GetMessageMap(), nID, nCode)) return FALSE;
    // A command routed here from another window runs a handler of this one.
    const RunningHandler running(this);
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Records the message as current while it is handled, for Default and GetCurrentMessage. Records
// form a chain on the stack, so a nested message hides the outer one and uncovers it again on
// return.
LRESULT CWnd::CallWindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool fromQt, bool* passToQt) {
    Private::CurrentMessage current{MSG{m_hWnd, message, wParam, lParam, GetTickCount()}, fromQt, false,
                                    d_->current};
    auto alive = d_->alive;
    Private* state = d_.get();
    state->current = &current;
    const MSG* previousMessage = current_message;
    current_message = &current.msg;
    struct Restore {
        const std::shared_ptr<bool>& alive;
        Private* state;
        Private::CurrentMessage& current;
        const MSG* previousMessage;
        ~Restore() {
            current_message = previousMessage;
            // Runs on an exception too. The object's own chain is unwound only if the object still
            // exists; the thread's message pointer is put back in either case.
            if (*alive && state->current == &current) state->current = current.previous;
        }
    } restore{alive, state, current, previousMessage};
    const RunningHandler running(this);
    const LRESULT result = WindowProc(message, wParam, lParam);
    // If the handler deleted the object, its event is not handed on to the widget.
    if (passToQt) *passToQt = *alive && current.passToQt;
    return result;
}

// Map handlers come first, and the default action runs only when none took the message.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT ignored = 0;
    if (!result) result = &ignored;
    if (message == WM_COMMAND) {
        CWinApp* app = AfxGetApp();
        const auto command = [&] { return OnCommand(wParam, lParam); };
        // Commands run through the application object when there is one. A command nobody takes
        // goes on to DefWindowProc.
        if (!(app ? app->RunCommand(command) : command())) return FALSE;
        // Non-zero tells a sender that the command was taken, as MFC answers.
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT notifyResult = 0;
        if (!OnNotify(wParam, lParam, &notifyResult)) return FALSE;
        *result = notifyResult;
        return TRUE;
    }
    // A message with an entry counts as handled whatever the handler returns, so the default
    // action then happens only if the handler calls Default or DefWindowProc.
    const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), message);
    if (!entry) return FALSE;
    MessageCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    *result = entry->thunk(this, call);
    return TRUE;
}

// Unpacks what NotifyParentCommand packs: 0x03000064 gives id 100 and code 0x300. A zero lParam
// means a menu or accelerator; otherwise it is the handle of the sending control.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(DWORD(wParam));
    int code = HIWORD(DWORD(wParam));
    if (lParam == 0) {
        // From a menu or an accelerator: a command its update handler disables does not run.
        if (code == 1) code = CN_COMMAND;
        EnableQuery query;
        query.m_nID = id;
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &query, nullptr);
        // Answering TRUE marks the disabled command as taken, so it is not offered elsewhere.
        if (!query.enabled) return TRUE;
    } else if (CWnd* control = FromHandlePermanent(HWND(lParam)); control && control->GetParent() == this) {
        // The control that sent it may handle it itself.
        if (control->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

// The sending control gets the first chance if it is a direct child, then this window's map is
// searched. The result is written by whichever handler takes it.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return FALSE;
    CWnd* sender = FromHandlePermanent(header->hwndFrom);
    if (sender && sender->GetParent() == this && sender->OnChildNotify(WM_NOTIFY, 0, lParam, result))
        return TRUE;
    // As in MFC the entry is chosen by the sending window's own id (a tool tip's is 0), else by
    // the id the header names.
    const UINT id = sender ? UINT(sender->GetDlgCtrlID()) : UINT(header->idFrom);
    AFX_NOTIFY notify{result, header};
    return OnCmdMsg(id, NotifyCmdCode(header->code), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectChildNotify(message, wParam, lParam, result);
}

// Lets a control handle, in its own map, a message it sent to its parent. FALSE leaves the message
// to the parent.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND)
        return DispatchReflectedEntry(this, GetMessageMap(), WM_COMMAND, HIWORD(DWORD(wParam)), nullptr,
                                      result);
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        return header &&
               DispatchReflectedEntry(this, GetMessageMap(), WM_NOTIFY, header->code, header, result);
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), WM_REFLECT_CTLCOLOR);
        if (!entry) return FALSE;
        MessageCall call;
        call.message = WM_REFLECT_CTLCOLOR;
        call.wParam = wParam;
        // Reduces the message to the control kind counted from 0, as reflected colour handlers
        // expect it.
        call.lParam = LPARAM(message - WM_CTLCOLORMSGBOX);
        const LRESULT brush = entry->thunk(this, call);
        // A null brush means that the control declines, so the caller goes on as if there were no
        // handler.
        if (!brush) return FALSE;
        if (result) *result = brush;
        return TRUE;
    }
    return FALSE;
}

// Repeats the message with the parameters it arrived with; changes a handler made to its own
// arguments have no effect. Outside a message it does nothing and answers 0.
LRESULT CWnd::Default() {
    const Private::CurrentMessage* current = d_->current;
    if (!current) return 0;
    return DefWindowProc(current->msg.message, current->msg.wParam, current->msg.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Private::CurrentMessage* current = d_->current;
    // Only the unchanged message that Qt delivered may be handed back to Qt. One sent by code, or
    // passed on with altered parameters, is carried out below instead.
    const bool fromQt = current && current->fromQt && current->msg.message == message &&
                        current->msg.wParam == wParam && current->msg.lParam == lParam;
    // Comes before the switch on purpose: a key from Qt that reached the key cases would be sent
    // to the widget as a new event, whereas here the original simply continues.
    if (fromQt && IsPassToQtMessage(message)) {
        current->passToQt = true;
        return 0;
    }
    switch (message) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SETTEXT:
        ApplyWindowText(CString(reinterpret_cast<LPCSTR>(lParam)));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0) return 0;
        const CString text = ReadWindowText();
        // wParam is the buffer size with the terminator counted. For "Hello" and a size of 5, four
        // characters and the zero are written and 4 is returned.
        const std::size_t n = std::min(std::size_t(wParam) - 1, text.size());
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(ReadWindowText().size());
    case WM_SETFONT:
        SetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)), BOOL(lParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(static_cast<HFONT>(*GetFont()));
    case WM_SETREDRAW:
        SetRedraw(BOOL(wParam));
        return 0;
    // Reports the background as erased, so nothing further is done about it.
    case WM_ERASEBKGND:
        return TRUE;
    case WM_MOUSEACTIVATE:
        // The parent decides first, as Windows lets it.
        if (CWnd* parent = GetParent())
            if (LRESULT answer = parent->SendMessage(message, wParam, lParam)) return answer;
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        if (CWnd* parent = GetParent())
            if (LRESULT answer = parent->SendMessage(message, wParam, lParam)) return answer;
        return FALSE;
    // Climbs from parent to parent, each default passing it on, until a handler takes it or no
    // parent is left.
    case WM_CONTEXTMENU:
        if (CWnd* parent = GetParent()) parent->SendMessage(message, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: {
        // A keyboard message sent by code reaches the control as if typed.
        QWidget* target =
            d_->widget ? (d_->widget->focusProxy() ? d_->widget->focusProxy() : d_->widget.data()) : nullptr;
        // The target is the focus proxy where there is one, since that is the widget that takes
        // typing.
        if (!target) return 0;
        if (message == WM_CHAR) {
            // The key comes from the character: a virtual-key code of the same number would
            // be another key ('.' is VK_DELETE).
            const char c = char(wParam & 0xFF);
            const QString text(QChar(ushort(static_cast<unsigned char>(c))));
            // Letters of either case share a key: 'c' and 'C' both give Key_A + 2. Characters
            // without a key of their own still arrive through the text.
            int key = Qt::Key_unknown;
            if (c >= 'a' && c <= 'z')
                key = Qt::Key_A + (c - 'a');
            else if (c >= 'A' && c <= 'Z')
                key = Qt::Key_A + (c - 'A');
            else if (c >= '0' && c <= '9')
                key = Qt::Key_0 + (c - '0');
            else if (c == '\b')
                key = Qt::Key_Backspace;
            else if (c == '\r')
                key = Qt::Key_Return;
            else if (c == 0x1B)
                key = Qt::Key_Escape;
            // Control characters such as backspace go without text, so the widget acts on the key
            // and inserts nothing.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c >= 0x20 ? text : QString());
            QCoreApplication::sendEvent(target, &press);
        } else {
            // Carries no text, as the character comes separately with WM_CHAR.
            QKeyEvent event(message == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease,
                            QtKeyOf(UINT(wParam)), Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command for itself, so 0xF063 must still be
        // read as SC_CLOSE, 0xF060.
        switch (UINT(wParam) & 0xFFF0) {
        case SC_CLOSE:
            // Goes through WM_CLOSE so that the window's close handler can still keep it open.
            SendMessage(WM_CLOSE);
            break;
        case SC_MINIMIZE:
            ShowWindow(SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
            // Nobody chose the colours: the control may choose its own.
            CWnd* control = FromHandlePermanent(HWND(lParam));
            LRESULT brush = 0;
            // The test against this window keeps it from reflecting the message to itself.
            if (control && control != this && control->OnChildNotify(message, wParam, lParam, &brush))
                return brush;
            return 0;
        }
        if (fromQt) current->passToQt = true;
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Default handlers

int CWnd::OnCreate(LPCREATESTRUCT) {
    // The default answer to WM_CREATE is 0, which lets creation go on; an override stops it by
    // returning -1.
    return int(Default());
}
// The handlers from here on ignore their arguments and repeat the current message through Default,
// so an override that calls its base gets the default action with the original parameters.
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
}
// The default destroys the window, and with it a self-deleting object. An override keeps the
// window open by not calling this.
void CWnd::OnClose() {
    Default();
}
// For a paint event from Qt this leaves the painting to the widget itself.
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return BOOL(Default());
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return BOOL(Default());
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
// Null unless the control picks a brush itself, which Default asks it to do by reflection.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return BOOL(Default());
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) {
    return int(Default());
}
// Closing, minimising, maximising and restoring happen in the default, so an override must call it
// for commands it does not handle.
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnSettingChange(UINT, LPCSTR) {
    Default();
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}

// ---------------------------------------------------------------------------------------------
// Timers

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (!CheckedEntry(this, "SetTimer")) return 0;
    // Setting an id that is already running reuses its timer and restarts it with the new period
    // and procedure.
    Private::Timer& entry = d_->timers[id];
    if (!entry.timer) {
        entry.timer = new QTimer;
        // The timeout captures the handle and not the object, so a tick after the window is gone
        // does nothing, and one after SubclassWindow reaches the new object.
        const HWND hwnd = m_hWnd;
        QObject::connect(entry.timer, &QTimer::timeout, [hwnd, id]() {
            if (CWnd* wnd = FromHandlePermanent(hwnd)) wnd->DispatchTimer(id);
        });
    }
    // A null procedure means that the tick arrives as WM_TIMER.
    entry.proc = proc;
    // As in Windows, periods below 10 ms are raised to 10 ms.
    entry.timer->start(int(std::max<UINT>(elapseMs, 10)));
    // Zero would read as failure, so a timer with id 0 is reported as 1.
    return id == 0 ? 1 : id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    auto found = d_->timers.find(id);
    if (found == d_->timers.end()) return FALSE;
    QTimer* timer = found->second.timer;
    // The pointer is taken out before the entry goes. Deletion is deferred because a timer's
    // handler may kill its own timer.
    d_->timers.erase(found);
    timer->stop();
    timer->deleteLater();
    return TRUE;
}

namespace {

// A modal wait (on a radio, a transfer's reply) runs the program's events, timers among them.
// A handler that started one is not re-entered by the timers of its window, nor of the windows
// inside it up to their frame or dialog: such a tick is dropped, as Windows folds the ticks of a
// window that is busy, and the timer fires again in its period once the wait is over. The main
// window passes every menu command on, so its own handler holds only its own timers: the bars
// and panes beside the waiting window go on.
bool TimerHeldByWait(CWnd* wnd) {
    if (!InModalWait()) return false;
    const CWnd* mainWindow = AfxGetMainWnd();
    for (CWnd* inner = wnd; inner; inner = inner->GetParent()) {
        // Climbing into the main window ends the search without counting its handlers, while a
        // timer of the main window itself is still checked against them.
        if (inner != wnd && inner == mainWindow) break;
        if (*WndAccess::RunningHandlers(inner) > 0) return true;
        // For a control in a dialog the control and the dialog are checked, and the climb ends
        // there because the dialog is not a child window.
        if (inner->IsKindOf(RUNTIME_CLASS(CFrameWnd)) || !(inner->GetStyle() & WS_CHILD)) break;
    }
    return false;
}

} // namespace

// Runs one tick: straight to the procedure if one was given, else as WM_TIMER through the message
// map. An id no longer in the table is ignored.
void CWnd::DispatchTimer(UINT_PTR id) {
    auto found = d_->timers.find(id);
    if (found == d_->timers.end()) return;
    if (TimerHeldByWait(this)) return;
    // Copied out because the handler may kill the timer, which removes the entry.
    const TIMERPROC proc = found->second.proc;
    NoteActivity(false);
    // Called from Qt's event loop, which exceptions must not pass through. A failing handler is
    // reported and the timer keeps running.
    try {
        if (proc)
            proc(m_hWnd, WM_TIMER, id, GetTickCount());
        else
            CallWindowProc(WM_TIMER, WPARAM(id), reinterpret_cast<LPARAM>(proc), false, nullptr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "veltrim: timer %lu of window %u: %s\n", static_cast<unsigned long>(id), m_hWnd,
                     error.what());
    } catch (...) {
        std::fprintf(stderr, "veltrim: timer %lu of window %u failed\n", static_cast<unsigned long>(id),
                     m_hWnd);
    }
}

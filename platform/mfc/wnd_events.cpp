// Qt's events of a window's widgets turned into the window's messages, and the helpers the
// framework shares about windows and their widgets.
#include "mfc/precompiled.h"

#include "mfc/dc.h"
#include "mfc/wnd.h"
#include "mfc/wnd_internal.h"

#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

#include <cstdio>
#include <unordered_map>

using namespace mfc_internal;

namespace {

// The widget asking for its cursor (WM_SETCURSOR in progress).
thread_local QWidget* cursor_target = nullptr;
// The handle last given to SetCursor on this thread, which the next call hands back as the
// previous cursor; null also stands for a hidden cursor.
thread_local HCURSOR current_cursor = nullptr;

} // namespace

// ---------------------------------------------------------------------------------------------
// Qt events into window messages

namespace {

// Windows sends WM_SIZE with the client size and whether the window is minimised or maximised.
UINT SizeType(const QWidget* frame) {
    // Minimised is tested first because Qt can keep the maximised flag on a window that was
    // minimised while maximised; such a window must report SIZE_MINIMIZED.
    if (frame->isMinimized()) return SIZE_MINIMIZED;
    if (frame->isMaximized()) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// Each coordinate is cut to 16 bits with its sign kept in the bit pattern: (-5, 10) packs to
// 0x000AFFFB. The receiver has to read both halves as signed, or points left of or above the
// origin turn into large positive ones.
LPARAM PackPoint(QPoint point) {
    return MAKELPARAM(WORD(SHORT(point.x())), WORD(SHORT(point.y())));
}

// The window a context menu request was made in: the child under the click, or the focus for the
// menu key. Qt offers a request a child leaves to each parent in turn, and every parent must be
// told the same window, as the window system's default processing passes on the child's own.
CWnd* ContextMenuWindowOf(CWnd* wnd, QObject* watched, const QContextMenuEvent* request) {
    // childAt gives null when the click hit the watched widget itself rather than a child, and
    // focusWidget gives null when nothing has the focus; both cases end in the fallback to wnd
    // below.
    QWidget* at = request->reason() == QContextMenuEvent::Keyboard
                      ? QApplication::focusWidget()
                      : static_cast<QWidget*>(watched)->childAt(request->pos());
    // A window found elsewhere, such as a focus outside wnd, is not accepted as the origin. The
    // result is therefore never null for a valid wnd, and the WM_CONTEXTMENU code dereferences it
    // without a test.
    CWnd* origin = at ? CWnd::FromWidget(at) : nullptr;
    return origin && wnd->IsChild(origin) ? origin : wnd;
}

} // namespace

// Runs inside the event filter, so the return value decides the event's fate: true stops it there,
// false lets the widget process it as usual. The roles say which events of this watched widget
// count for the window; without the matching role an event goes on to Qt untouched.
bool CWnd::HandleWidgetEvent(QObject* watched, QEvent* event, unsigned roles) {
    QWidget* widget = d_->widget;
    if (!widget || !m_hWnd) return false;
    // A handler may destroy this window, and d_ with it. The local copy of the token outlives
    // both, so it must be read after a call to a handler and before the next use of a member.
    auto alive = d_->alive;
    switch (event->type()) {
    case QEvent::Paint: {
        if (!(roles & kRolePaint)) return false;
        // The control's colours are settled before anything is painted, and only for the window's
        // own widget, not for another surface watched on its behalf. The parent's handler runs in
        // here, hence the token test that follows.
        if (watched == widget) ApplyControlColors(static_cast<QPaintEvent*>(event)->rect());
        if (!*alive) return true;
        const MessageMap* map = GetMessageMap();
        const bool erase = FindMessageEntry(map, WM_ERASEBKGND) != nullptr;
        const bool paint = FindMessageEntry(map, WM_PAINT) != nullptr;
        if (!erase && !paint) return false;
        auto* surface = static_cast<QWidget*>(watched);
        // With only an erase handler Qt still paints, over the erased background. With a paint
        // handler the flag starts false, so Qt's painting follows only if the WM_PAINT call sets
        // it.
        bool passToQt = !paint;
        {
            // The inner block ends this painter before the function returns. If the event then
            // goes on to Qt, the widget opens its own painter on the same surface, and Qt allows
            // one active painter per device.
            QPainter painter(surface);
            // Publishes the painter and the dirty rectangle for the length of the two messages;
            // WndAccess::PaintPainter and PaintRect hand them to code that runs inside the
            // handlers.
            d_->paintPainter = &painter;
            d_->paintRect = static_cast<QPaintEvent*>(event)->rect();
            if (erase) {
                CDC dc(&painter);
                CallWindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0, true, nullptr);
            }
            if (paint && *alive) CallWindowProc(WM_PAINT, 0, 0, true, &passToQt);
            // The painter is a local, so the window must not keep its address beyond this block.
            // If a handler destroyed the window, d_ is gone and must not be written.
            if (*alive) d_->paintPainter = nullptr;
        }
        return !passToQt;
    }
    case QEvent::Resize: {
        if (!(roles & kRoleSize)) return false;
        // The state comes from the window's own widget, while the size comes from the event of the
        // watched one, which may be a different widget.
        const UINT type = SizeType(widget);
        // Minimising is reported by the WindowStateChange case with a size of zero; sending it
        // here too would give a second message with another size.
        if (type == SIZE_MINIMIZED) return false;
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        CallWindowProc(WM_SIZE, type, MAKELPARAM(WORD(size.width()), WORD(size.height())), true, nullptr);
        return false;
    }
    case QEvent::WindowStateChange: {
        if (!(roles & kRoleFrame) || watched != widget) return false;
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const UINT type = SizeType(widget);
        // Coming back from minimised may leave the size as it was, so no resize event can be
        // relied on and WM_SIZE is sent from here. Going from maximised to normal sends nothing
        // here, as the Resize case reports that new size.
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        // WM_SIZE carries the client size, so the client widget is measured where there is one,
        // and the window's own widget otherwise.
        QWidget* client = GetClientWidget() ? GetClientWidget() : widget;
        if (type == SIZE_MINIMIZED)
            CallWindowProc(WM_SIZE, SIZE_MINIMIZED, 0, true, nullptr);
        else if (wasMinimized || type == SIZE_MAXIMIZED)
            CallWindowProc(WM_SIZE, type, MAKELPARAM(WORD(client->width()), WORD(client->height())), true,
                           nullptr);
        return false;
    }
    case QEvent::Move: {
        if (!(roles & kRoleFrame) || watched != widget) return false;
        const QPoint position = static_cast<QMoveEvent*>(event)->pos();
        CallWindowProc(WM_MOVE, 0, PackPoint(position), true, nullptr);
        return false;
    }
    case QEvent::Close: {
        if (!(roles & kRoleFrame) || watched != widget) return false;
        // Qt closes a widget when its close event comes back accepted. Ignoring it first and
        // returning true leaves the decision to whatever handles WM_CLOSE. The window may be gone
        // after that call, so no member is used afterwards.
        event->ignore();
        CallWindowProc(WM_CLOSE, 0, 0, false, nullptr);
        return true;
    }
    case QEvent::Show:
    case QEvent::Hide: {
        // Spontaneous show and hide events come from the window system, for instance when the user
        // minimises the window, and are not reported as WM_SHOWWINDOW.
        if (!(roles & kRoleFrame) || watched != widget || event->spontaneous()) return false;
        CallWindowProc(WM_SHOWWINDOW, event->type() == QEvent::Show ? TRUE : FALSE, 0, true, nullptr);
        return false;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        if (!(roles & kRoleFocus)) return false;
        CallWindowProc(event->type() == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, true, nullptr);
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Only the focus window gets keyboard messages; Qt offers unused keys to the parents too.
        if (!(roles & kRoleKeys) || watched != QApplication::focusWidget()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const UINT virtualKey = VirtualKeyOf(key);
        // Laid out as Windows does: repeat count 1 in the low word, scan code in bits 16 to 23,
        // bit 30 for a key already down, bit 31 for a release. Scan code 0x1E gives 0x001E0001
        // when pressed, 0x401E0001 when repeating and 0xC01E0001 when released.
        const LPARAM keyData =
            LPARAM(1 | ((key->nativeScanCode() & 0xFF) << 16) | (key->isAutoRepeat() ? (1u << 30) : 0) |
                   (event->type() == QEvent::KeyRelease ? (3u << 30) : 0));
        NoteActivity(true);
        bool passKey = true;
        // A key without a virtual key code sends no WM_KEYDOWN or WM_KEYUP, but its text can still
        // go out as WM_CHAR below.
        if (virtualKey) {
            CallWindowProc(event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP, virtualKey, keyData,
                           true, &passKey);
            if (!*alive) return true;
        }
        if (passKey && event->type() == QEvent::KeyPress && key->key() == Qt::Key_F10 &&
            key->modifiers() == Qt::ShiftModifier) {
            // Shift+F10 left to the default asks for the context menu, as the menu key does;
            // Qt makes the request only for the menu key.
            auto* focus = static_cast<QWidget*>(watched);
            const QPoint middle = focus->rect().center();
            // sendEvent delivers at once, so the request comes back through the event filter to
            // the ContextMenu case, where the keyboard reason turns the position into -1. The
            // window may be destroyed meanwhile; returning straight away avoids touching it.
            QContextMenuEvent request(QContextMenuEvent::Keyboard, middle, focus->mapToGlobal(middle));
            QApplication::sendEvent(focus, &request);
            return true;
        }
        // Releases and keys without text, such as the arrows, produce no WM_CHAR; the answer to
        // the key message alone decides whether Qt sees them.
        if (event->type() == QEvent::KeyRelease || key->text().isEmpty()) return !passKey;
        // Only the first UTF-16 unit of the text is sent, and it has to fit in one byte: 0xE9
        // passes unchanged, while the euro sign, 0x20AC, becomes a question mark.
        const ushort unicode = key->text().at(0).unicode();
        const UINT character = unicode < 256 ? unicode : '?';
        bool passChar = true;
        CallWindowProc(WM_CHAR, character, keyData, true, &passChar);
        if (!*alive) return true;
        // A handled key still types its printable character unless WM_CHAR is handled too.
        if (!passChar) return true;
        // Reached when WM_CHAR was left unhandled. If WM_KEYDOWN was handled, the letter a (0x61)
        // still goes to Qt and is typed, but Enter (0x0D) is swallowed; if WM_KEYDOWN was not
        // handled, both go to Qt.
        return !(passKey || character >= 0x20);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        if (!(roles & kRoleMouse)) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // For a release, Qt's buttons() no longer contains the button let go, so the flags
        // describe the state after the event.
        const UINT flags = MouseKeyFlags(mouse->buttons(), mouse->modifiers());
        const LPARAM point = PackPoint(mouse->pos());
        if (event->type() == QEvent::MouseMove) {
            // While WM_SETCURSOR runs, SetCursor applies the shape to this widget instead of
            // searching for the one under the pointer. The target is cleared right after the call
            // so that later calls search again.
            cursor_target = static_cast<QWidget*>(watched);
            CallWindowProc(WM_SETCURSOR, m_hWnd, MAKELPARAM(WORD(HTCLIENT), WORD(WM_MOUSEMOVE)), false,
                           nullptr);
            cursor_target = nullptr;
            if (!*alive) return true;
            bool pass = true;
            CallWindowProc(WM_MOUSEMOVE, flags, point, true, &pass);
            return *alive ? !pass : true;
        }
        const UINT message = MouseMessageOf(event->type(), mouse->button());
        // A button that has no window message is left to Qt.
        if (!message) return false;
        NoteActivity(true);
        // Presses and double clicks first ask WM_MOUSEACTIVATE, and the two "eat" answers drop the
        // button message. A release skips the question, so its message is sent even when the press
        // was eaten.
        if (event->type() != QEvent::MouseButtonRelease) {
            CWnd* top = GetTopLevelParent();
            const LRESULT activate =
                CallWindowProc(WM_MOUSEACTIVATE, top ? top->m_hWnd : 0,
                               MAKELPARAM(WORD(HTCLIENT), WORD(message)), false, nullptr);
            if (!*alive) return true;
            if (activate == MA_ACTIVATEANDEAT || activate == MA_NOACTIVATEANDEAT) return true;
        }
        bool pass = true;
        CallWindowProc(message, flags, point, true, &pass);
        return *alive ? !pass : true;
    }
    case QEvent::Wheel: {
        if (!(roles & kRoleMouse)) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const UINT flags = MouseKeyFlags(wheel->buttons(), wheel->modifiers());
        // Only the vertical angle is carried. A usual notch is 120: turning up puts 120 in the
        // high word, turning down puts -120 there as 0xFF88. Unlike the button messages, the
        // position sent is the global one.
        const int delta = wheel->angleDelta().y();
        bool pass = true;
        CallWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(WORD(flags), WORD(SHORT(delta))),
                       PackPoint(wheel->globalPosition().toPoint()), true, &pass);
        return *alive ? !pass : true;
    }
    case QEvent::ContextMenu: {
        if (!(roles & kRoleMouse)) return false;
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // A position of -1 is the Windows convention for a request made from the keyboard;
        // handlers then choose the place of the menu themselves.
        const LPARAM where =
            menu->reason() == QContextMenuEvent::Keyboard ? LPARAM(-1) : PackPoint(menu->globalPos());
        bool pass = true;
        CallWindowProc(WM_CONTEXTMENU, ContextMenuWindowOf(this, watched, menu)->m_hWnd, where, true, &pass);
        return *alive ? !pass : true;
    }
    case QEvent::ToolTip:
        if (!(roles & kRoleMouse)) return false;
        return HandleToolTipEvent(this, static_cast<QWidget*>(watched), event);
    default:
        return false;
    }
}

namespace {

// The WM_CTLCOLOR* message a control of that class sends its parent before it paints, and the
// palette role its background takes; 0 for windows that send none.
UINT ControlColorMessage(const CWnd* wnd, QPalette::ColorRole* background) {
    // The class name is compared without regard to case. The background role is set to Window even
    // when 0 is returned, so the caller must test the message first.
    const CString className = wnd->GetClassName();
    const DWORD style = wnd->GetStyle();
    *background = QPalette::Window;
    if (className.CompareNoCase("Edit") == 0) {
        // A read-only or disabled edit asks as a static does and keeps the Window role, so its
        // handler is the one for WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT.
        if (style & (ES_READONLY | WS_DISABLED)) return WM_CTLCOLORSTATIC;
        *background = QPalette::Base;
        return WM_CTLCOLOREDIT;
    }
    if (className.CompareNoCase("ComboBox") == 0) {
        *background = QPalette::Base;
        return WM_CTLCOLOREDIT;
    }
    if (className.CompareNoCase("ListBox") == 0) {
        *background = QPalette::Base;
        return WM_CTLCOLORLISTBOX;
    }
    if (className.CompareNoCase("Static") == 0) return WM_CTLCOLORSTATIC;
    if (className.CompareNoCase("Button") == 0) {
        // The button type is a value within the masked bits, not a set of flags, so it is compared
        // whole after other style bits are removed.
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) {
            *background = QPalette::Button;
            return WM_CTLCOLORBTN;
        }
        return WM_CTLCOLORSTATIC; // check boxes, radio buttons and group boxes, as in Windows
    }
    return 0;
}

} // namespace

// Lends the parent a device context loaded with the control's current colours, sends the colour
// message, then reads back the text colour and the returned brush and turns them into a palette.
// The Paint case calls it before the control paints, so that the choice shows in the same paint.
void CWnd::ApplyControlColors(const QRect& area) {
    QWidget* widget = d_->widget;
    // A top-level widget has no parent to ask, even if it has an owner.
    CWnd* parent = widget && !widget->isWindow() ? GetParent() : nullptr;
    if (!parent) return;
    QPalette::ColorRole background;
    const UINT message = ControlColorMessage(this, &background);
    if (!message) return;
    // Only when someone chooses colours: the parent, or the control itself (reflected).
    if (!FindMessageEntry(parent->GetMessageMap(), message) &&
        !FindMessageEntry(GetMessageMap(), WM_REFLECT_CTLCOLOR))
        return;
    const QPalette palette = widget->palette();
    const QPalette::ColorRole textRole = background == QPalette::Base     ? QPalette::Text
                                         : background == QPalette::Button ? QPalette::ButtonText
                                                                          : QPalette::WindowText;
    CDC dc;
    // Kept for comparison after the message: a text colour equal to this one counts as no choice,
    // and the palette's own entry stays as it is.
    const COLORREF initialText = ToColorRef(palette.color(textRole));
    dc.SetTextColor(initialText);
    dc.SetBkColor(ToColorRef(palette.color(background)));
    auto alive = d_->alive;
    // SendMessage returns only when the handler is done, so the local dc is valid throughout. The
    // handler may also destroy the control, which is why the token was copied before.
    const LRESULT answer = parent->SendMessage(message, reinterpret_cast<WPARAM>(&dc), LPARAM(m_hWnd));
    if (!*alive || !d_->widget) return;
    // Starts as a copy, so roles the handler did not choose keep their values. A null or hollow
    // brush leaves the background role alone.
    QPalette chosen = palette;
    if (dc.GetTextColor() != initialText) chosen.setColor(textRole, ToQColor(dc.GetTextColor()));
    CBrush* brush = CBrush::FromHandle(reinterpret_cast<HBRUSH>(answer));
    if (brush && brush->GetQBrush().style() != Qt::NoBrush) chosen.setBrush(background, brush->GetQBrush());
    // The same palette set again would repaint for ever.
    if (chosen != palette) widget->setPalette(chosen);
    if (background != QPalette::Window) return; // edits, lists and buttons paint their own
    // A static-like control's background was painted before this event: it is painted here with
    // the brush (a hollow brush leaves the parent showing through).
    if (widget->autoFillBackground()) widget->setAutoFillBackground(false);
    if (brush && brush->GetQBrush().style() != Qt::NoBrush) {
        // This painter ends with the block, before the Paint case opens another one on the same
        // widget. Filling stays within the event's rectangle.
        QPainter painter(widget);
        painter.fillRect(area, brush->GetQBrush());
    }
}

// ---------------------------------------------------------------------------------------------
// Bridge and internal helpers

void WndBridge::Watch(QWidget* widget, unsigned roles) {
    if (!widget) return;
    // A widget watched for a second purpose gets its roles merged into one entry, because
    // eventFilter takes the roles from a single entry and does not add several up.
    for (auto& entry : watched_)
        if (entry.widget == widget) {
            entry.roles |= roles;
            return;
        }
    watched_.push_back({widget, roles});
    widget->installEventFilter(this);
}

// The handle is cleared first, so an event arriving while the filters are being removed is ignored
// by eventFilter. Entries whose widget is null are skipped.
void WndBridge::Detach() {
    hwnd_ = 0;
    for (auto& entry : watched_)
        if (entry.widget) entry.widget->removeEventFilter(this);
    watched_.clear();
}

bool WndBridge::eventFilter(QObject* watched, QEvent* event) {
    if (!hwnd_) return false;
    unsigned roles = 0;
    for (const auto& entry : watched_)
        if (entry.widget == watched) roles = entry.roles;
    if (!roles) return false;
    // The window is looked up by handle for each event instead of being held by pointer, so a
    // handle that no longer has a window lets the event pass to Qt.
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd_);
    if (!wnd) return false;
    // Exceptions from message handlers must not unwind through Qt's event delivery, so they end
    // here. The failure goes to stderr and the event counts as consumed, since part of its
    // handling may already have run.
    try {
        return wnd->HandleWidgetEvent(watched, event, roles);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "veltrim: window %u, event %d: %s\n", hwnd_, int(event->type()), error.what());
    } catch (...) {
        std::fprintf(stderr, "veltrim: window %u, event %d failed\n", hwnd_, int(event->type()));
    }
    return true;
}

bool WndAccess::ToolTipsEnabled(const CWnd* wnd) {
    return wnd && wnd->d_->toolTips;
}

// Returns a reference to the window's own slot, so the caller can fill, replace or empty it. The
// window must not be null, and the reference is valid only as long as the window is.
std::unique_ptr<CWnd>& WndAccess::ToolTipSlot(CWnd* wnd) {
    return wnd->d_->toolTip;
}

void WndAccess::SetAutoDelete(CWnd* wnd, bool autoDelete) {
    if (wnd) wnd->d_->autoDelete = autoDelete;
}

// The token is shared, so it can still be read after the window is gone; callers keep a copy and
// test it before using the window again. It is const here, unlike the one from
// WndAccess::AliveToken.
std::shared_ptr<const bool> CWnd::LifeToken() const {
    return d_->alive;
}

std::shared_ptr<bool> WndAccess::AliveToken(const CWnd* wnd) {
    return wnd->d_->alive;
}

int* WndAccess::RunningHandlers(CWnd* wnd) {
    return &wnd->d_->runningHandlers;
}

// Counts a handler as running on the window for the lifetime of this object. With a null window
// nothing is counted, and the destructor finds no counter to lower.
RunningHandler::RunningHandler(CWnd* wnd) {
    if (!wnd) return;
    alive_ = WndAccess::AliveToken(wnd);
    count_ = WndAccess::RunningHandlers(wnd);
    ++*count_;
}

// The counter lies inside the window's data, so the token must be tested before it is touched: the
// handler being counted may have deleted the window.
RunningHandler::~RunningHandler() {
    if (count_ && *alive_) --*count_;
}

LRESULT WndAccess::Dispatch(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return wnd->CallWindowProc(message, wParam, lParam, false, nullptr);
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = current_cursor;
    current_cursor = cursor;
    // Outside WM_SETCURSOR the widget under the pointer is used. If there is none, the handle is
    // merely remembered and no shape changes. A null cursor hides the pointer through the blank
    // shape.
    QWidget* target = cursor_target ? cursor_target : QApplication::widgetAt(QCursor::pos());
    if (target) {
        if (cursor)
            target->setCursor(*CursorFromHandle(cursor));
        else
            target->setCursor(Qt::BlankCursor);
    }
    return previous;
}

QPainter* WndAccess::PaintPainter(const CWnd* wnd) {
    return wnd ? wnd->d_->paintPainter : nullptr;
}

// Unlike the painter, the rectangle is not reset when painting ends, so it is meaningful only
// while PaintPainter returns one.
QRect WndAccess::PaintRect(const CWnd* wnd) {
    return wnd ? wnd->d_->paintRect : QRect();
}

// Yields nothing once the window has lost its widget, so WindowOfWidget cannot match a leftover
// address against it.
const QWidget* WndAccess::AttachedWidget(const CWnd* wnd) {
    return wnd && wnd->d_->widget ? wnd->d_->attachedWidget : nullptr;
}

namespace mfc_internal {

namespace {

// Allocated once and never freed, so the map can still be used by widgets destroyed late during
// program exit.
std::unordered_map<const QWidget*, HWND>& WidgetHandles() {
    static auto* handles = new std::unordered_map<const QWidget*, HWND>;
    return *handles;
}

// Callers compare this number with one they kept to learn whether the tree changed. It starts at 1
// because WindowTreeGeneration returns 0 when changes are not being watched.
std::uint64_t window_tree_generation = 1;

// Sees every change of the widget tree through the application's events: a child widget added
// or removed (ChildAdded also when a widget becomes a window), a widget moved to another parent
// or raised or lowered among its siblings.
class WindowTreeWatch : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            // The child may be only partly built or already being destroyed here, so nothing
            // beyond isWidgetType is asked of it. Layouts, timers and other plain objects do not
            // count.
            if (static_cast<QChildEvent*>(event)->child()->isWidgetType()) ++window_tree_generation;
            break;
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            ++window_tree_generation;
            break;
        default:
            break;
        }
        return false;
    }
};

QPointer<WindowTreeWatch> window_tree_watch;

// Finds the nearest windows below the widget. Plain widgets are looked through, but a widget that
// has a window is added without descending: dialog, plain container, button yields the button. The
// order follows children(), which Qt rearranges when a widget is raised or lowered.
void CollectChildWindows(const QWidget* widget, bool includeWindows, std::vector<CWnd*>& found) {
    for (QObject* object : widget->children()) {
        if (!object->isWidgetType()) continue;
        auto* child = static_cast<QWidget*>(object);
        if (child->isWindow() && !includeWindows) continue;
        if (CWnd* wnd = WindowOfWidget(child))
            found.push_back(wnd);
        else if (!child->isWindow())
            CollectChildWindows(child, includeWindows, found);
    }
}

} // namespace

std::vector<CWnd*> ChildWindowsOf(const QWidget* widget, bool includeWindows) {
    std::vector<CWnd*> found;
    if (widget) CollectChildWindows(widget, includeWindows, found);
    return found;
}

CWnd* WindowOfWidget(const QWidget* widget) {
    if (!widget) return nullptr;
    const auto& handles = WidgetHandles();
    const auto found = handles.find(widget);
    if (found == handles.end()) return nullptr;
    // A widget Qt deleted may have left its address to a new one.
    CWnd* wnd = CWnd::FromHandlePermanent(found->second);
    return wnd && WndAccess::AttachedWidget(wnd) == widget ? wnd : nullptr;
}

// Overwrites an entry left by a deleted widget at the same address. The generation rises because
// ChildWindowsOf depends on this map as well as on Qt's tree.
void NoteWindowWidget(const QWidget* widget, HWND hwnd) {
    if (widget) WidgetHandles()[widget] = hwnd;
    NoteWindowTreeChange();
}

void ForgetWindowWidget(const QWidget* widget, HWND hwnd) {
    auto& handles = WidgetHandles();
    // The address may already belong to a newer widget registered under another handle. If the
    // entry says 9 and window 7 is being forgotten, it must stay.
    if (const auto found = handles.find(widget); found != handles.end() && found->second == hwnd)
        handles.erase(found);
    NoteWindowTreeChange();
}

std::uint64_t WindowTreeGeneration() {
    if (!window_tree_watch) {
        QCoreApplication* application = QCoreApplication::instance();
        // Without an application, or on a thread other than the application's, the filter cannot
        // be installed; 0 tells the caller that a result cannot be kept by generation.
        if (!application || QThread::currentThread() != application->thread()) return 0;
        window_tree_watch = new WindowTreeWatch;
        // The application owns the watch and deletes it. The QPointer then becomes null, so a
        // later application gets a new watch on the next call.
        window_tree_watch->setParent(application);
        application->installEventFilter(window_tree_watch);
        // Changes made before the filter was installed went uncounted, so the number is raised to
        // keep it from matching an older one.
        NoteWindowTreeChange();
    }
    return window_tree_generation;
}

void NoteWindowTreeChange() {
    ++window_tree_generation;
}

// Combines both sources into one mask: the left button held with Ctrl gives MK_LBUTTON |
// MK_CONTROL, 0x0009. Other buttons and modifiers leave no trace in it.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

} // namespace mfc_internal

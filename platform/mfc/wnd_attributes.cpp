// CWnd's text, placement, visibility, focus and capture, painting, tool tips and data exchange:
// what a window answers about itself and how it shows.
#include "mfc/precompiled.h"

#include "mfc/wnd.h"

#include "mfc/ddx.h"
#include "mfc/win_app.h"
#include "mfc/wnd_internal.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace mfc_internal;

// ---------------------------------------------------------------------------------------------
// Text

void CWnd::ApplyWindowText(const CString& text) {
    // The text is stored before the widget is looked at, so a window without a widget, or a child
    // whose widget has no title, still answers it through ReadWindowText.
    d_->text = text;
    if (d_->widget && d_->widget->isWindow())
        d_->widget->setWindowTitle(QString::fromLocal8Bit(text.c_str()));
}

CString CWnd::ReadWindowText() const {
    return d_->text;
}

// The text travels as WM_SETTEXT rather than straight to ApplyWindowText, so a message map or
// WindowProc override sees the change. A null text becomes "", which gives handlers a valid
// pointer.
void CWnd::SetWindowText(LPCSTR text) {
    if (CheckedEntry(this, "SetWindowText"))
        SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int CWnd::GetWindowText(LPSTR buffer, int maxCount) const {
    if (!buffer || maxCount <= 0) return 0;
    // The buffer is terminated before the handle is tested, so a caller that ignores the result
    // still reads an empty string from a CWnd without a window.
    buffer[0] = '\0';
    if (!m_hWnd) return 0;
    return int(
        const_cast<CWnd*>(this)->SendMessage(WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

void CWnd::GetWindowText(CString& text) const {
    text = GetWindowText();
}

CString CWnd::GetWindowText() const {
    if (!CheckedEntry(this, "GetWindowText")) return {};
    const int length = GetWindowTextLength();
    // One byte more than the text leaves room for the terminator: for "Hello" the length is 5, the
    // buffer 6, and WM_GETTEXT is told 6. The string is then cut to the count really copied, which
    // drops the terminator; a negative count becomes 0.
    std::string buffer(std::size_t(length) + 1, '\0');
    const int copied = GetWindowText(buffer.data(), length + 1);
    buffer.resize(std::size_t(std::max(0, copied)));
    return CString(std::move(buffer));
}

int CWnd::GetWindowTextLength() const {
    return m_hWnd ? int(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH)) : 0;
}

void CWnd::SetDlgItemText(int id, LPCSTR text) {
    if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    CWnd* item = GetDlgItem(id);
    // A missing control empties the caller's string instead of leaving old text in it.
    text = item ? item->GetWindowText() : CString();
    return text.GetLength();
}

int CWnd::GetDlgItemText(int id, LPSTR buffer, int maxCount) const {
    CWnd* item = GetDlgItem(id);
    if (!item) {
        if (buffer && maxCount > 0) buffer[0] = '\0';
        return 0;
    }
    return item->GetWindowText(buffer, maxCount);
}

// Reads a control's text as a decimal number. Since 0 is both a valid value and the failure
// result, a caller that must tell them apart has to pass `translated`; it is cleared first, so
// each early return reports failure.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    if (translated) *translated = FALSE;
    CWnd* item = GetDlgItem(id);
    if (!item) return 0;
    CString text = item->GetWindowText();
    text.Trim();
    if (text.IsEmpty()) return 0;
    char* end = nullptr;
    // The conversion functions set errno on overflow but do not reset it on success, so an old
    // error would otherwise reject a good number.
    errno = 0;
    if (isSigned) {
        const long long value = std::strtoll(text.c_str(), &end, 10);
        // A non-zero character at `end` means that something other than digits was left, as in
        // "12a". The parse is done in 64 bits so that 3000000000 is read correctly and then
        // refused as too large for an int.
        if (*end || errno || value < INT32_MIN || value > INT32_MAX) return 0;
        if (translated) *translated = TRUE;
        // A negative value comes back as its unsigned bit pattern: "-5" gives 4294967291, which
        // the caller casts to int to get -5 again.
        return UINT(int(value));
    }
    // strtoull accepts a minus sign and wraps the value round, so a large negative text could land
    // inside the 32-bit range; it is refused before parsing.
    if (text[0] == '-') return 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (*end || errno || value > UINT32_MAX) return 0;
    if (translated) *translated = TRUE;
    return UINT(value);
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    char text[24];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", int(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    SetDlgItemText(id, text);
}

void CWnd::CheckDlgButton(int id, UINT check) {
    SendDlgItemMessage(id, BM_SETCHECK, check);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    CWnd* item = GetDlgItem(id);
    return item ? UINT(item->SendMessage(BM_GETCHECK)) : 0;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    // Each id of the range gets a message, so the others are cleared as one is set. A `checkId`
    // outside the range leaves the whole group unchecked.
    for (int id = firstId; id <= lastId; ++id)
        SendDlgItemMessage(id, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

// Answers the first id in the range whose state is not zero, so the range must cover a single
// group. 0 means that none is checked.
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id)) return id;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Showing, enabling, placing

BOOL CWnd::ShowWindow(int command) {
    QWidget* widget = d_->widget;
    if (!CheckedEntry(this, "ShowWindow") || !widget) return FALSE;
    // The result is the state before the call, not success. isHidden looks at the widget's own
    // state, so a child that was shown inside a hidden parent counts as visible here, unlike in
    // IsWindowVisible.
    const BOOL wasVisible = widget->isHidden() ? FALSE : TRUE;
    // Minimizing, maximizing and restoring make sense for a top-level or MDI window; another child
    // widget is simply shown for those commands.
    const bool framed = widget->isWindow() || qobject_cast<QMdiSubWindow*>(widget);
    switch (command) {
    case SW_HIDE:
        widget->hide();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (framed)
            widget->showMinimized();
        else
            widget->show();
        break;
    case SW_SHOWMAXIMIZED:
        if (framed)
            widget->showMaximized();
        else
            widget->show();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        if (framed)
            widget->showNormal();
        else
            widget->show();
        break;
    default:
        widget->show();
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return m_hWnd && d_->widget && d_->widget->isVisible() ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    QWidget* widget = d_->widget;
    if (!CheckedEntry(this, "EnableWindow") || !widget) return FALSE;
    // As with ShowWindow, the result describes the earlier state: TRUE means the window was
    // disabled, not that the call worked.
    const BOOL wasDisabled = widget->isEnabled() ? FALSE : TRUE;
    // Asking for the state the widget already reports sends no WM_ENABLE, so handlers hear of a
    // change rather than of each call.
    if (bool(enable) != widget->isEnabled()) {
        widget->setEnabled(enable != FALSE);
        SendMessage(WM_ENABLE, WPARAM(enable ? TRUE : FALSE));
    }
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_hWnd && d_->widget && d_->widget->isEnabled() ? TRUE : FALSE;
}

BOOL CWnd::IsIconic() const {
    return m_hWnd && d_->widget && d_->widget->isMinimized() ? TRUE : FALSE;
}

BOOL CWnd::IsZoomed() const {
    return m_hWnd && d_->widget && d_->widget->isMaximized() ? TRUE : FALSE;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    QWidget* widget = d_->widget;
    if (!CheckedEntry(this, "MoveWindow") || !widget) return;
    // For a top-level widget, move places the outer frame, while setGeometry would place the area
    // inside the frame and push the title bar above y. A child has no such frame, so its position
    // and size change in one step.
    if (widget->isWindow()) {
        widget->move(x, y);
        widget->resize(std::max(0, width), std::max(0, height));
    } else {
        widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    QWidget* widget = d_->widget;
    if (!m_hWnd || !widget) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        if (widget->isWindow())
            widget->move(x, y);
        else
            widget->move(x, y);
    }
    if (!(flags & SWP_NOSIZE)) widget->resize(std::max(0, cx), std::max(0, cy));
    // The special places are recognised by their address, so callers must pass the static objects
    // themselves. A null `insertAfter` leaves the stacking order alone.
    if (!(flags & SWP_NOZORDER) && insertAfter) {
        if (insertAfter == &wndTop)
            widget->raise();
        else if (insertAfter == &wndBottom)
            widget->lower();
        else if (insertAfter == &wndTopMost || insertAfter == &wndNoTopMost) {
            if (widget->isWindow()) {
                // Changing a window flag makes Qt hide the widget, so one that was visible must be
                // shown again; one that was hidden stays hidden.
                const bool wasVisible = widget->isVisible();
                widget->setWindowFlag(Qt::WindowStaysOnTopHint, insertAfter == &wndTopMost);
                if (wasVisible) widget->show();
            }
        } else if (insertAfter->GetWidget()) {
            // Any other window is taken as a sibling, and this widget goes directly beneath it.
            widget->stackUnder(insertAfter->GetWidget());
        }
    }
    // Visibility changes last, so the window appears with its new place and size. If both flags
    // are given, the window ends up hidden.
    if (flags & SWP_SHOWWINDOW) widget->show();
    if (flags & SWP_HIDEWINDOW) widget->hide();
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT rect) const {
    if (!rect) return;
    *rect = RECT{};
    QWidget* widget = d_->widget;
    if (!m_hWnd || !widget) return;
    // A top-level window is measured with its title bar and borders. The far edges are computed as
    // left plus width because QRect::right() is one less: left 10 and width 100 must give right
    // 110, not 109.
    QRect area = widget->isWindow() ? widget->frameGeometry()
                                    : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    *rect = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

void CWnd::GetClientRect(LPRECT rect) const {
    if (!rect) return;
    *rect = RECT{};
    QWidget* client = m_hWnd ? GetClientWidget() : nullptr;
    // The client area starts at its own origin, so right and bottom are also its width and height.
    // Without a window the rectangle stays all zero.
    if (client) *rect = RECT{0, 0, client->width(), client->height()};
}

void CWnd::ClientToScreen(LPPOINT point) const {
    QWidget* client = m_hWnd ? GetClientWidget() : nullptr;
    // Without a window the point is left as it was, so the caller goes on with unconverted
    // coordinates.
    if (!point || !client) return;
    const QPoint global = client->mapToGlobal(QPoint(point->x, point->y));
    point->x = global.x(), point->y = global.y();
}

void CWnd::ClientToScreen(LPRECT rect) const {
    if (!rect) return;
    // Each corner goes through the point version, so the rectangle keeps its size and is left
    // unchanged when there is no window.
    POINT topLeft{rect->left, rect->top}, bottomRight{rect->right, rect->bottom};
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::ScreenToClient(LPPOINT point) const {
    QWidget* client = m_hWnd ? GetClientWidget() : nullptr;
    if (!point || !client) return;
    const QPoint local = client->mapFromGlobal(QPoint(point->x, point->y));
    point->x = local.x(), point->y = local.y();
}

void CWnd::ScreenToClient(LPRECT rect) const {
    if (!rect) return;
    POINT topLeft{rect->left, rect->top}, bottomRight{rect->right, rect->bottom};
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    QWidget* widget = d_->widget;
    if (!m_hWnd || !widget) return;
    // The window is centred over the given owner, else over its own owner, else, when neither has
    // a widget, on the free area of the primary screen.
    CWnd* over = alternateOwner ? alternateOwner : GetOwner();
    QRect area;
    if (over && over->GetWidget()) {
        QWidget* o = over->GetWidget();
        // A window owned by a control goes over the control's window, as a dialog's owner is
        // its parent's top-level window: over a narrow pane it would hang off the screen.
        if (widget->isWindow() && !o->isWindow()) o = o->window();
        area = QRect(o->mapToGlobal(QPoint(0, 0)), o->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isEmpty()) return;
    const QSize size = widget->isWindow() ? widget->frameGeometry().size() : widget->size();
    // For an area at 100,100 of 400 by 300, QRect::center() is 299,249; a window of 200 by 100
    // then goes to 199,199.
    QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // The position so far is in screen coordinates, but a child widget is moved in its parent's
    // coordinates.
    if (!widget->isWindow() && widget->parentWidget())
        topLeft = widget->parentWidget()->mapFromGlobal(topLeft);
    widget->move(topLeft);
}

void CWnd::BringWindowToTop() {
    if (QWidget* widget = d_->widget) {
        widget->raise();
        if (widget->isWindow()) widget->activateWindow();
    }
}

// ---------------------------------------------------------------------------------------------
// Focus and capture

CWnd* CWnd::GetFocus() {
    return FromWidget(QApplication::focusWidget());
}

CWnd* CWnd::SetFocus() {
    // The earlier focus is read before anything changes, as it is the result even when this object
    // has no window.
    CWnd* previous = GetFocus();
    QWidget* widget = d_->widget;
    if (!m_hWnd || !widget) return previous;
    // Qt gives a widget the keyboard focus once its top-level window is active, so that window is
    // activated first.
    if (widget->window() && !widget->window()->isActiveWindow()) widget->window()->activateWindow();
    widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

CWnd* CWnd::GetCapture() {
    return FromWidget(QWidget::mouseGrabber());
}

CWnd* CWnd::SetCapture() {
    CWnd* previous = GetCapture();
    QWidget* client = m_hWnd ? GetClientWidget() : nullptr;
    if (!client) return previous;
    // The old holder learns who takes over, through the new handle in lParam, before the grab
    // moves. Capturing again from the same window sends nothing.
    if (previous && previous != this) previous->SendMessage(WM_CAPTURECHANGED, 0, LPARAM(m_hWnd));
    client->grabMouse();
    return previous;
}

CWnd* CWnd::WindowFromPoint(POINT point) {
    const QPoint at(point.x, point.y);
    QWidget* top = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A drag image or a tip follows the cursor: never the window under it.
        if (!window->isVisible() || window->testAttribute(Qt::WA_TransparentForMouseEvents) ||
            (window->windowFlags() & Qt::WindowTransparentForInput) || !window->frameGeometry().contains(at))
            continue;
        // Qt's list of top-level widgets has no stacking order, so the first match is kept and the
        // active window, if it is also under the point, replaces it.
        if (!top || window == QApplication::activeWindow()) top = window;
    }
    if (!top) return nullptr;
    QWidget* child = top->childAt(top->mapFromGlobal(at));
    return FromWidget(child ? child : top);
}

int GetDlgCtrlID(HWND hwnd) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    return wnd ? wnd->GetDlgCtrlID() : 0;
}

BOOL ReleaseCapture() {
    QWidget* grabber = QWidget::mouseGrabber();
    if (!grabber) return TRUE;
    // The grab ends before the message is sent, so a handler that asks for the capture no longer
    // finds this widget. The zero lParam says that no window takes over.
    grabber->releaseMouse();
    if (CWnd* wnd = CWnd::FromWidget(grabber)) wnd->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

CWnd* CWnd::GetActiveWindow() {
    return FromWidget(QApplication::activeWindow());
}

CWnd* CWnd::SetActiveWindow() {
    CWnd* previous = GetActiveWindow();
    // A child window activates the top-level window that contains it.
    if (QWidget* widget = d_->widget) widget->window()->activateWindow();
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Painting and appearance

void CWnd::Invalidate(BOOL) {
    // update() queues a paint for the event loop, and Qt merges several requests into one;
    // UpdateWindow uses repaint(), which paints before it returns.
    if (QWidget* client = m_hWnd ? GetClientWidget() : nullptr) client->update();
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    QWidget* client = m_hWnd ? GetClientWidget() : nullptr;
    if (!client) return;
    if (!rect)
        Invalidate(erase);
    else
        client->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
}

void CWnd::UpdateWindow() {
    if (QWidget* client = m_hWnd ? GetClientWidget() : nullptr) client->repaint();
}

BOOL CWnd::RedrawWindow(LPCRECT rect, void*, UINT flags) {
    QWidget* client = m_hWnd ? GetClientWidget() : nullptr;
    if (!client) return FALSE;
    // Invalidation respects `rect`, but RDW_UPDATENOW repaints the whole client area at once. The
    // two flags act independently.
    if (flags & (RDW_INVALIDATE | RDW_ERASE)) InvalidateRect(rect, TRUE);
    if (flags & RDW_UPDATENOW) client->repaint();
    return TRUE;
}

void CWnd::SetRedraw(BOOL redraw) {
    // Switching updates back on makes Qt schedule a repaint by itself, so changes made in between
    // appear without a separate Invalidate.
    if (QWidget* widget = d_->widget) widget->setUpdatesEnabled(redraw != FALSE);
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT rect, LPCRECT clip) {
    QWidget* client = m_hWnd ? GetClientWidget() : nullptr;
    if (!client) return;
    QRect area = rect ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top)
                      : client->rect();
    // Just the overlap is scrolled: a rect from x 0 to 100 with a clip from 50 to 150 moves the
    // pixels from 50 to 100. With an area given, QWidget::scroll leaves child widgets where they
    // are.
    if (clip) area &= QRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
    client->scroll(dx, dy, area);
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    // The pointer is kept, not a copy, and GetFont hands it out again, so the CFont must outlive
    // its use here. A null font clears the pointer but leaves the widget's look unchanged.
    d_->font = font;
    if (QWidget* widget = d_->widget; widget && font) {
        widget->setFont(font->GetQFont());
        if (redraw) widget->update();
    }
}

CFont* CWnd::GetFont() const {
    if (d_->font) return d_->font;
    // With no font set, the widget's current one is copied into a member and its address returned.
    // The caller must not delete it, and a later call may overwrite its contents.
    d_->widgetFont.SetQFont(d_->widget ? d_->widget->font() : QFont());
    return &d_->widgetFont;
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    HICON previous = d_->icons[bigIcon ? 1 : 0];
    d_->icons[bigIcon ? 1 : 0] = icon;
    // The big and small icons have separate slots, but the widget shows one icon, so the latest
    // one set is displayed. A null icon empties its slot and leaves the displayed icon.
    if (QWidget* widget = d_->widget; widget && icon) widget->setWindowIcon(*IconFromHandle(icon));
    return previous;
}

HICON CWnd::GetIcon(BOOL bigIcon) const {
    return d_->icons[bigIcon ? 1 : 0];
}

void CWnd::DragAcceptFiles(BOOL accept) {
    if (accept)
        d_->exStyle |= WS_EX_ACCEPTFILES;
    else
        d_->exStyle &= ~WS_EX_ACCEPTFILES;
    // The style bit and Qt's drop setting change together; without a widget the bit alone is
    // recorded.
    if (QWidget* widget = d_->widget) widget->setAcceptDrops(accept != FALSE);
}

// ---------------------------------------------------------------------------------------------
// Tool tips

BOOL CWnd::EnableToolTips(BOOL enable) {
    const BOOL was = d_->toolTips ? TRUE : FALSE;
    d_->toolTips = enable != FALSE;
    return was;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFOA* info) const {
    QWidget* host = GetChildHost();
    QWidget* client = GetClientWidget();
    if (!host || !client) return -1;
    // The children's geometry is measured in the host widget, which may be offset from the client
    // area, so the point is converted before it is compared.
    const QPoint inHost = host->mapFrom(client, QPoint(point.x, point.y));
    for (CWnd* child : GetChildren()) {
        QWidget* widget = child->GetWidget();
        if (!widget || widget->isHidden() || !widget->geometry().contains(inHost)) continue;
        // A null `info` asks for the id alone. The callback text delays the choice of wording
        // until the tip is shown, and the handle in uId is what names the tool then.
        if (info) {
            info->hwnd = m_hWnd;
            info->uId = UINT_PTR(child->m_hWnd);
            info->uFlags |= TTF_IDISHWND;
            info->lpszText = LPSTR_TEXTCALLBACK;
        }
        return child->GetDlgCtrlID();
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Data exchange and message boxes

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    if (!m_hWnd) return FALSE;
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

// With nothing to exchange, UpdateData succeeds for a window that does not override this.
void CWnd::DoDataExchange(CDataExchange*) {}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    CString title = caption ? CString(caption) : CString();
    // A null caption is replaced by the application's name, while an empty one is kept as it is.
    // `title` owns the characters for as long as the box is open.
    if (!caption)
        if (CWinApp* app = AfxGetApp()) title = app->m_pszAppName;
    return ::MessageBoxA(m_hWnd, text ? text : "", title.c_str(), type);
}

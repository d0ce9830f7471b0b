/*
 * Runs multiple document windows on top of Qt's QMdiArea. Frame methods send WM_MDI* messages to
 * the client, whose DefWindowProc turns them into QMdiArea calls; Qt then reports the newly active
 * sub-window, and OnSubWindowActivated passes that on to the children, the menu and the title. The
 * frame also records which child opened which, so that closing one brings its opener back, and the
 * handles behind the Window menu's list. Windows remembered across events are kept as HWNDs and
 * looked up again before use, since one may be destroyed in between. The client must exist before
 * a child can be created. The rest decides where the keyboard goes when windows are activated,
 * reactivated or restored after an interruption.
 */
#include "mfc/precompiled.h"

#include "mfc/mdi.h"

#include "mfc/cmd_ui.h"
#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/menu.h"
#include "mfc/resources.h"
#include "mfc/view.h"
#include "mfc/win_app.h"
#include "mfc/wnd_internal.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>
#include <QStyle>

#include <algorithm>

IMPLEMENT_DYNAMIC(CMDIClientWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTileHorz)
ON_COMMAND(ID_WINDOW_TILE_VERT, OnWindowTileVert)
ON_COMMAND(ID_NEXT_PANE, OnWindowNext)
ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
ON_WM_INITMENUPOPUP()
ON_COMMAND_RANGE(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + AFX_MDICHILD_MENU_ENTRIES - 1,
                 OnWindowListChoice)
ON_COMMAND(AFX_IDM_FIRST_MDICHILD + AFX_MDICHILD_MENU_ENTRIES, OnWindowMore)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
END_MESSAGE_MAP()

namespace {

// A sub-window whose CWnd is of some other class answers null, so callers can use it as a filter.
CMDIChildWnd* ChildOf(QMdiSubWindow* window) {
    return dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(window));
}

// Answers null once the handle has left the permanent map, so an MDI message naming a window
// already closed does nothing.
QMdiSubWindow* SubWindowOf(HWND hwnd) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    return wnd ? qobject_cast<QMdiSubWindow*>(wnd->GetWidget()) : nullptr;
}

// Marks the menu actions added by UpdateWindowList, so that the next rebuild removes those and
// leaves the menu's own commands alone.
const char* const kWindowListProperty = "veltrimWindowList";

// The list box's control id; the template, the lookups by GetDlgItem and the message map must
// agree on it.
constexpr UINT kSelectWindowList = 100;

// "More Windows...": every window in a list, the active one selected; OK or a double click
// answers the one chosen.
class SelectWindowDialog : public CDialog {
public:
    // `selected` is an index into `titles`. It starts as the answer too, so Chosen() has a value
    // even before the list has been read.
    SelectWindowDialog(std::vector<CString> titles, int selected, CWnd* parent)
        : CDialog(&template_, parent), titles_(std::move(titles)), chosen_(selected) {}
    int Chosen() const { return chosen_; }

protected:
    // Answers FALSE because the focus has been set here; TRUE would let the dialog put it on its
    // first control.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* list = dynamic_cast<CListBox*>(GetDlgItem(int(kSelectWindowList)));
        if (!list) return TRUE;
        for (const CString& title : titles_)
            list->AddString(title.c_str());
        list->SetCurSel(chosen_);
        list->SetFocus();
        return FALSE;
    }
    // The selection is read before the base ends the dialog. With no entry selected it is
    // negative, so the caller has to check the range of Chosen().
    void OnOK() override {
        if (auto* list = dynamic_cast<CListBox*>(GetDlgItem(int(kSelectWindowList))))
            chosen_ = list->GetCurSel();
        CDialog::OnOK();
    }
    // Takes the same path as the OK button, so the selection is stored before the dialog closes.
    void OnListDoubleClick() { OnOK(); }
    DECLARE_MESSAGE_MAP()

private:
    // One template serves every instance; the constructor hands its address to CDialog, so it must
    // outlive each dialog, as a static does.
    static inline const DialogTemplate template_ = dlg::Form(
        "Select Window",
        {dlg::Control("", kSelectWindowList, "ListBox", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 0, 0, 160, 90),
         dlg::Buttons({dlg::DefPushButton("OK", IDOK), dlg::PushButton("Cancel", IDCANCEL)})});
    std::vector<CString> titles_;
    int chosen_;
};

BEGIN_MESSAGE_MAP(SelectWindowDialog, CDialog)
ON_LBN_DBLCLK(kSelectWindowList, OnListDoubleClick)
END_MESSAGE_MAP()

// The Window menu is the pop-up that holds the frame's window commands.
bool IsWindowMenu(QMenu* menu) {
    // One plain command in the range is enough. Entries that open a sub-menu are passed over, so a
    // menu that merely contains the Window menu does not match.
    for (QAction* action : menu->actions()) {
        const UINT id = CMenu::CommandOf(action);
        if (!action->menu() && id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_VERT) return true;
    }
    return false;
}

// Takes the part of the resource string before the first line break: "Chart\nData" gives "Chart".
// A string without a break is used whole.
CString MdiTitleOf(UINT resourceId) {
    CString text;
    AfxLoadString(resourceId, text);
    const int end = text.Find('\n');
    return end < 0 ? text : text.Left(end);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MDI client

QWidget* CMDIClientWnd::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    // The class name is filled in only when the caller gave none.
    if (!cs.lpszClass) cs.lpszClass = "MDIClient";
    auto* area = new QMdiArea(parentWidget);
    // Next and previous follow the order in which the windows were created, not the order they
    // were last used in.
    area->setActivationOrder(QMdiArea::CreationOrder);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return area;
}

QMdiArea* CMDIClientWnd::Area() const {
    return qobject_cast<QMdiArea*>(GetWidget());
}

// Uses currentSubWindow(), which still answers while the program is in the background, where
// activeSubWindow() gives null. `maximized` may be null; otherwise it is written in every case,
// also when there is no window.
CMDIChildWnd* CMDIClientWnd::ActiveChild(BOOL* maximized) const {
    QMdiArea* area = Area();
    QMdiSubWindow* window = area ? area->currentSubWindow() : nullptr;
    if (maximized) *maximized = window && window->isMaximized();
    // By its runtime class: a dynamic_cast across the radio window's bases cost most of the
    // answer, asked for every command the idle pass updates.
    CWnd* child = window ? CWnd::FromWidget(window) : nullptr;
    return child && child->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(child)
                                                                 : nullptr;
}

// The area itself, not its viewport: CMDIChildWnd::CreateWidget accepts only a QMdiArea as its
// parent widget.
QWidget* CMDIClientWnd::GetChildHost() const {
    return GetWidget();
}

// The sub-windows are laid out in the viewport, so it is the client area; the cascade and tile
// code measures it as well.
QWidget* CMDIClientWnd::GetClientWidget() const {
    QMdiArea* area = Area();
    return area ? area->viewport() : nullptr;
}

// Carries out the MDI messages, whether they come from the frame's methods or from a direct
// SendMessage. Without a Qt area everything goes to the base class.
LRESULT CMDIClientWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QMdiArea* area = Area();
    if (!area) return CWnd::DefWindowProc(message, wParam, lParam);
    switch (message) {
    // A non-zero lParam steps backwards; MDINext sends 0 and MDIPrev sends 1.
    case WM_MDINEXT:
        if (lParam)
            area->activatePreviousSubWindow();
        else
            area->activateNextSubWindow();
        return 0;
    case WM_MDICASCADE: {
        // Qt's own cascade sizes each window to its size hint, which a frame laid out by hand
        // does not give: the windows shrank to their title bars. Each keeps its own size here.
        std::vector<QMdiSubWindow*> windows;
        // Hidden and minimised windows keep their place and take no step in the cascade.
        for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder))
            if (window->isVisible() && !window->isMinimized()) windows.push_back(window);
        if (windows.empty()) return FALSE;
        // The active window comes last, in front, so that every title bar stays in sight.
        QMdiSubWindow* active = area->activeSubWindow();
        // With A, B, C and B active, the rotation gives A, C, B: the others keep their order. If
        // the active window is null or was left out above, nothing moves.
        const auto activeAt = std::find(windows.begin(), windows.end(), active);
        if (activeAt != windows.end()) std::rotate(activeAt, activeAt + 1, windows.end());
        const QRect space = area->viewport()->rect();
        const int step =
            std::max(8, area->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()) + 4);
        // In an 800 by 600 area with a step of 28, windows of 600 by 500 get offsets 0, 28 and so
        // on up to 280. The next, 308, fails the height test (308 + 300 > 600), so the twelfth
        // window starts at 0 again.
        int offset = 0;
        for (QMdiSubWindow* window : windows) {
            if (window->isMaximized()) window->showNormal();
            // Read after showNormal(), so that a maximised window is measured by its normal size
            // and not by the whole area.
            QSize size = window->size();
            // A step that would push the window out of the area starts again at the corner.
            if (offset > 0 && (offset + std::min(size.width(), space.width() / 2) > space.width() ||
                               offset + std::min(size.height(), space.height() / 2) > space.height()))
                offset = 0;
            // Shrinks the window to the room left of the area, then grows it back to its minimum
            // size if that is larger, itself limited to the area. At offset 280 in the example
            // above, 600 by 500 becomes 520 by 320, unless the minimum is bigger.
            size = size.boundedTo(QSize(space.width() - offset, space.height() - offset))
                       .expandedTo(window->minimumSizeHint().boundedTo(space.size()));
            window->setGeometry(QRect(QPoint(offset, offset), size));
            // Raising each window in turn stacks them in list order, which leaves the last one in
            // front.
            window->raise();
            offset += step;
        }
        if (active) area->setActiveSubWindow(active);
        return TRUE;
    }
    case WM_MDITILE: {
        std::vector<QMdiSubWindow*> windows;
        for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder))
            if (window->isVisible() && !window->isMinimized()) windows.push_back(window);
        if (windows.empty()) return FALSE;
        const QRect space = area->viewport()->rect();
        const int count = int(windows.size());
        // Horizontal tiling stacks the windows, each the full width; vertical puts them side by side.
        const bool stacked = (wParam & MDITILE_HORIZONTAL) != 0;
        for (int i = 0; i < count; ++i) {
            QMdiSubWindow* window = windows[std::size_t(i)];
            if (window->isMaximized()) window->showNormal();
            if (stacked) {
                // Both edges are computed from the whole height, so rounding leaves no gap: a
                // height of 100 for three windows gives edges 0, 33, 66 and 100, and the last
                // window takes the odd pixel.
                const int top = space.height() * i / count, bottom = space.height() * (i + 1) / count;
                window->setGeometry(0, top, space.width(), bottom - top);
            } else {
                // The same division across the width, again with each window's right edge being
                // the next one's left.
                const int left = space.width() * i / count, right = space.width() * (i + 1) / count;
                window->setGeometry(left, 0, right - left, space.height());
            }
        }
        return TRUE;
    }
    case WM_MDIACTIVATE:
        if (QMdiSubWindow* window = SubWindowOf(HWND(wParam))) area->setActiveSubWindow(window);
        return 0;
    // lParam may carry the address of a BOOL that receives the maximised state; 0 becomes a null
    // pointer, which ActiveChild accepts.
    case WM_MDIGETACTIVE: {
        CMDIChildWnd* child = ActiveChild(reinterpret_cast<BOOL*>(lParam));
        return child ? LRESULT(child->m_hWnd) : 0;
    }
    case WM_MDIMAXIMIZE:
        if (QMdiSubWindow* window = SubWindowOf(HWND(wParam))) window->showMaximized();
        return 0;
    case WM_MDIRESTORE:
        if (QMdiSubWindow* window = SubWindowOf(HWND(wParam))) window->showNormal();
        return 0;
    // Goes through the CWnd's DestroyWindow, not through the Qt widget, so that the child's own
    // clean-up runs.
    case WM_MDIDESTROY:
        if (CWnd* child = CWnd::FromHandlePermanent(HWND(wParam))) child->DestroyWindow();
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------------
// MDI frame

// Tells the frame when its window is made active, before Qt gives the keyboard back in it.
class MdiReactivationWatch : public QObject {
public:
    // Keeps the frame's handle, not a pointer: an event arriving after the frame has gone finds no
    // window and is ignored.
    MdiReactivationWatch(QObject* parent, HWND frame) : QObject(parent), frame_(frame) {}

protected:
    // Notes the focus widget when the frame's window is left and hands it to
    // KeepKeyboardInActiveChild when the window comes back. It answers false on every path, so Qt
    // still handles the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::WindowActivate && type != QEvent::WindowDeactivate) return false;
        auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(frame_));
        if (!frame || frame->GetWidget() != watched) return false;
        if (type == QEvent::WindowDeactivate) {
            left_ = frame->GetWidget()->focusWidget();
            return false;
        }
        // An exception must not travel through Qt's event dispatch, so it is stopped and reported
        // here.
        try {
            frame->KeepKeyboardInActiveChild(left_);
        } catch (...) {
            mfc_internal::ReportStrayException("MDI reactivation");
        }
        return false;
    }

private:
    HWND frame_;
    // A QPointer turns null if the control is deleted while the program is in the background.
    QPointer<QWidget> left_;
};

CMDIFrameWnd::CMDIFrameWnd() = default;

CMDIFrameWnd::~CMDIFrameWnd() = default;

// Creates the client and hooks the frame to it. FALSE means that no client exists, and
// m_pMDIClient is then left untouched.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    auto* client = new CMDIClientWnd;
    // A failed CreateEx may already have deleted the client; the token tells, so that it is not
    // deleted twice.
    auto alive = WndAccess::AliveToken(client);
    if (!client->CreateEx(0, "MDIClient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0),
                          this, AFX_IDW_PANE_FIRST)) {
        if (*alive) delete client;
        return FALSE;
    }
    // Set only after creation has succeeded; from here on the client deletes itself with its
    // window.
    WndAccess::SetAutoDelete(client, true);
    m_pMDIClient = client;
    m_hWndMDIClient = client->m_hWnd;
    const HWND self = m_hWnd;
    // The area owns the filter, so both go together, and Qt drops a destroyed filter from the
    // window by itself.
    if (QWidget* window = GetWidget())
        window->installEventFilter(new MdiReactivationWatch(client->Area(), self));
    // The area is also the connection's context, which ends the connection with it. The lambda
    // captures the frame's handle and looks the frame up at each call, as the signal can still
    // fire while the frame is being torn down.
    QObject::connect(client->Area(), &QMdiArea::subWindowActivated, client->Area(),
                     [self](QMdiSubWindow* window) {
                         if (auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(self))) {
                             try {
                                 frame->OnSubWindowActivated(window);
                             } catch (...) {
                                 mfc_internal::ReportStrayException("MDI activation");
                             }
                         }
                     });
    return TRUE;
}

// Brings the frame's record of the active child in line with Qt's: it tells the old child, then
// the new one, then updates menu and title. Qt's signal leads here, and so does RefreshActiveChild
// after a child is destroyed.
void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* window) {
    CMDIChildWnd* next = ChildOf(window);
    const HWND nextHandle = next ? next->m_hWnd : 0;
    // The previous child may be gone already (its window being destroyed is why Qt moves on).
    CMDIChildWnd* previous = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(activeChild_));
    // Qt reports no active window while the whole program is in the background; the child
    // stays the active one for commands.
    if (!next && previous && previous->IsWindowVisible()) return;
    // A repeated report of the same child ends here, so no child is told twice that it became
    // active.
    if (nextHandle == activeChild_) return;
    // The active child has gone: the one that opened it comes back.
    if (!previous && activeChild_) {
        // Say B was opened from A, and closing B makes Qt move on to C. The map still gives A for
        // B's handle, so A is activated and C never receives an activation message.
        const auto opener = openers_.find(activeChild_);
        auto* back = opener == openers_.end()
                         ? nullptr
                         : dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(opener->second));
        if (back && back != next && back->IsWindowVisible() && !back->IsIconic()) {
            // Erased before MDIActivate, because that call makes Qt report again and re-enters
            // this method while activeChild_ still holds the closed child's handle. The nested
            // call then finds no opener, and it is the one that records the new child.
            openers_.erase(opener);
            MDIActivate(back);
            return;
        }
    }
    const HWND previousHandle = previous ? previous->m_hWnd : 0;
    // Stored before the messages go out, so that code run by them which ends up here again
    // compares with the new state.
    activeChild_ = nextHandle;
    if (previous) previous->SendMessage(WM_MDIACTIVATE, WPARAM(previousHandle), LPARAM(nextHandle));
    // Looked up afresh, since the previous child's handler may have closed the next one. Both
    // children get the same pair of handles and tell from it whether they are being left or
    // entered.
    if (CWnd* child = CWnd::FromHandlePermanent(nextHandle))
        child->SendMessage(WM_MDIACTIVATE, WPARAM(previousHandle), LPARAM(nextHandle));
    // The handlers may have destroyed the frame's window; there is then no menu or title left to
    // update.
    if (!m_hWnd) return;
    UpdateMenuForActiveChild();
    OnUpdateFrameTitle(TRUE);
}

// Takes a closed child out of the chain and hands the windows it opened to its own opener. If A
// opened B and B opened C, forgetting B leaves C with A as its opener. With no entry for the
// child, those windows get 0, meaning none.
void CMDIFrameWnd::ForgetOpener(HWND child) {
    const auto gone = openers_.find(child);
    const HWND itsOpener = gone == openers_.end() ? HWND(0) : gone->second;
    if (gone != openers_.end()) openers_.erase(gone);
    for (auto& [opened, opener] : openers_)
        if (opener == child) opener = itsOpener;
}

// Asks Qt for the current window instead of waiting for its signal. A hidden window counts as
// none, so a child on its way out is not taken for the active one.
void CMDIFrameWnd::RefreshActiveChild() {
    QMdiArea* area = m_pMDIClient ? m_pMDIClient->Area() : nullptr;
    if (!area) return;
    QMdiSubWindow* current = area->currentSubWindow();
    if (current && !current->isVisible()) current = nullptr;
    OnSubWindowActivated(current);
}

// The active child's shared menu wins; without a child, or when it has no such menu, the frame's
// default returns. The comparison avoids replacing a menu by itself at every switch.
void CMDIFrameWnd::UpdateMenuForActiveChild() {
    CMDIChildWnd* child = MDIGetActive();
    CMenu* menu = child ? child->GetSharedMenu() : nullptr;
    CMenu* wanted = menu ? menu : GetDefaultMenu();
    if (wanted != GetMenu()) ShowMenu(wanted);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
    // Cleared first, so that the caller's value is defined even when there is no client window.
    if (maximized) *maximized = FALSE;
    if (!m_pMDIClient || !m_pMDIClient->m_hWnd) return nullptr;
    // Asked directly, not by WM_MDIGETACTIVE: the command routing asks for every command the
    // idle pass updates, and the message cost more than the answer.
    return m_pMDIClient->ActiveChild(maximized);
}

// Nothing is recorded here: the client activates the sub-window, and Qt's signal brings the change
// back to OnSubWindowActivated.
void CMDIFrameWnd::MDIActivate(CWnd* child) {
    if (m_pMDIClient && child) m_pMDIClient->SendMessage(WM_MDIACTIVATE, WPARAM(child->m_hWnd));
}

void CMDIFrameWnd::MDINext() {
    if (m_pMDIClient) m_pMDIClient->SendMessage(WM_MDINEXT, 0, 0);
}

void CMDIFrameWnd::MDIPrev() {
    if (m_pMDIClient) m_pMDIClient->SendMessage(WM_MDINEXT, 0, 1);
}

void CMDIFrameWnd::MDICascade() {
    if (m_pMDIClient) m_pMDIClient->SendMessage(WM_MDICASCADE);
}

void CMDIFrameWnd::MDITile(int how) {
    if (m_pMDIClient) m_pMDIClient->SendMessage(WM_MDITILE, WPARAM(how));
}

void CMDIFrameWnd::MDIMaximize(CWnd* child) {
    if (m_pMDIClient && child) m_pMDIClient->SendMessage(WM_MDIMAXIMIZE, WPARAM(child->m_hWnd));
}

void CMDIFrameWnd::MDIRestore(CWnd* child) {
    if (m_pMDIClient && child) m_pMDIClient->SendMessage(WM_MDIRESTORE, WPARAM(child->m_hWnd));
}

// The tab options are set only on entering tabbed mode; they concern the tab bar and can stay set
// when the sub-window view returns.
void CMDIFrameWnd::MDISetTabbed(BOOL tabbed) {
    QMdiArea* area = m_pMDIClient ? m_pMDIClient->Area() : nullptr;
    if (!area) return;
    area->setViewMode(tabbed ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    if (tabbed) {
        area->setTabsClosable(true);
        area->setTabsMovable(true);
    }
}

BOOL CMDIFrameWnd::MDIIsTabbed() const {
    QMdiArea* area = m_pMDIClient ? m_pMDIClient->Area() : nullptr;
    return area && area->viewMode() == QMdiArea::TabbedView ? TRUE : FALSE;
}

// In order of creation, hidden and minimised children included. The pointers are good only until a
// child closes, so code that waits must keep handles.
std::vector<CMDIChildWnd*> CMDIFrameWnd::MDIGetChildren() const {
    std::vector<CMDIChildWnd*> children;
    QMdiArea* area = m_pMDIClient ? m_pMDIClient->Area() : nullptr;
    if (!area) return children;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder))
        if (CMDIChildWnd* child = ChildOf(window)) children.push_back(child);
    return children;
}

// Never null: without an active child the frame itself is the active frame.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active child (its view, its document, itself and the application) first.
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Joins the frame's title and the document's caption: "App" and "Chart1" give "App - Chart1", and
// an empty frame title gives "Chart1" alone. Without FWS_ADDTOTITLE the caption is left as it is.
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    CString title = m_strTitle;
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    if (addToTitle && doc && !doc->GetTitle().IsEmpty())
        title = m_strTitle.IsEmpty() ? doc->GetCaptionTitle() : m_strTitle + " - " + doc->GetCaptionTitle();
    // Set only when it differs, because this runs at every switch of the active child.
    if (GetWindowText() != title) SetWindowText(title);
}

void CMDIFrameWnd::OnWindowCascade() {
    MDICascade();
}

void CMDIFrameWnd::OnWindowTileHorz() {
    MDITile(MDITILE_HORIZONTAL);
}

void CMDIFrameWnd::OnWindowTileVert() {
    MDITile(MDITILE_VERTICAL);
}

void CMDIFrameWnd::OnWindowNext() {
    MDINext();
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* cmdUI) {
    cmdUI->Enable(MDIGetActive() != nullptr);
}

// The list is rebuilt each time the Window menu opens, before the base class handles the pop-up,
// so the base already meets the new entries.
void CMDIFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
    if (!sysMenu && popup && popup->GetQMenu() && IsWindowMenu(popup->GetQMenu())) UpdateWindowList(popup);
    CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

void CMDIFrameWnd::UpdateWindowList(CMenu* popup) {
    QMenu* menu = popup->GetQMenu();
    // actions() answers a copy of the list, so removing entries while looping over it is allowed.
    // deleteLater() puts off the deletion until control is back in the event loop.
    for (QAction* action : menu->actions())
        if (action->property(kWindowListProperty).toBool()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    // windowList_[i] must belong to the command AFX_IDM_FIRST_MDICHILD + i, so it is emptied
    // together with the entries and refilled in step with them.
    windowList_.clear();
    std::vector<CMDIChildWnd*> children = VisibleChildren();
    if (children.empty()) return;
    CMDIChildWnd* active = MDIGetActive();
    // Counted before the list is cut, to know at the end whether some windows were left out.
    const std::size_t visible = children.size();
    // Past the last entry the active window takes the last place, so that it is always listed.
    if (children.size() > AFX_MDICHILD_MENU_ENTRIES) {
        const auto activeAt = std::find(children.begin(), children.end(), active);
        if (activeAt - children.begin() >= std::ptrdiff_t(AFX_MDICHILD_MENU_ENTRIES))
            children[AFX_MDICHILD_MENU_ENTRIES - 1] = active;
        children.resize(AFX_MDICHILD_MENU_ENTRIES);
    }
    // Marks the last action in the menu, so it has to follow each AppendMenu directly; an entry
    // left unmarked would stay behind at the next rebuild.
    auto mark = [menu] { menu->actions().back()->setProperty(kWindowListProperty, true); };
    popup->AppendMenu(MF_SEPARATOR);
    mark();
    for (std::size_t i = 0; i < children.size(); ++i) {
        // A title's own '&' is shown, not taken for the entry's mnemonic.
        CString title = children[i]->GetWindowText();
        // A second window titled "R&D" becomes "&2 R&&D", shown as "2 R&D" with the 2 as its key.
        title.Replace("&", "&&");
        CString text;
        text.Format("&%u %s", unsigned(i + 1), title.c_str());
        popup->AppendMenu(MF_STRING | (children[i] == active ? MF_CHECKED : MF_UNCHECKED),
                          AFX_IDM_FIRST_MDICHILD + UINT(i), text);
        mark();
        windowList_.push_back(children[i]->m_hWnd);
    }
    // The windows past the list are reached through a choice of all of them.
    if (visible > children.size()) {
        // Its id lies just past the list's range, so the message map sends it to OnWindowMore and
        // not to OnWindowListChoice.
        popup->AppendMenu(MF_STRING, AFX_IDM_FIRST_MDICHILD + AFX_MDICHILD_MENU_ENTRIES, "&More Windows...");
        mark();
    }
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::VisibleChildren() const {
    std::vector<CMDIChildWnd*> children;
    for (CMDIChildWnd* child : MDIGetChildren())
        if (child->IsWindowVisible()) children.push_back(child);
    return children;
}

void CMDIFrameWnd::OnWindowListChoice(UINT id) {
    // The entry's offset from the first id is its place in windowList_; an id past the entries
    // last built is ignored.
    const std::size_t index = id - AFX_IDM_FIRST_MDICHILD;
    if (index >= windowList_.size()) return;
    // The window may have closed since the menu was shown.
    BringChildForward(windowList_[index]);
}

void CMDIFrameWnd::BringChildForward(HWND hwnd) {
    CWnd* child = CWnd::FromHandlePermanent(hwnd);
    if (!child) return;
    // A minimised window chosen from the list comes back, as one clicked in the task bar does.
    if (child->IsIconic()) MDIRestore(child);
    MDIActivate(child);
}

// Shows all visible children, not only those in the menu. Handles and titles are filled in
// parallel, so the index chosen in the dialog picks the handle; handles are kept because windows
// can close while the dialog runs.
void CMDIFrameWnd::OnWindowMore() {
    std::vector<HWND> handles;
    std::vector<CString> titles;
    int selected = 0;
    CMDIChildWnd* active = MDIGetActive();
    for (CMDIChildWnd* child : VisibleChildren()) {
        if (child == active) selected = int(titles.size());
        handles.push_back(child->m_hWnd);
        titles.push_back(child->GetWindowText());
    }
    if (handles.empty()) return;
    SelectWindowDialog dialog(std::move(titles), selected, this);
    if (dialog.DoModal() != IDOK) return;
    // A window that closed while the choice was open is passed over.
    if (dialog.Chosen() >= 0 && std::size_t(dialog.Chosen()) < handles.size())
        BringChildForward(handles[std::size_t(dialog.Chosen())]);
}

// ---------------------------------------------------------------------------------------------
// MDI child

CMDIChildWnd::CMDIChildWnd() = default;

CMDIChildWnd::~CMDIChildWnd() = default;

QWidget* CMDIChildWnd::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "AfxMDIFrame";
    // A parent widget that is not a QMdiArea makes the creation fail.
    auto* area = qobject_cast<QMdiArea*>(parentWidget);
    if (!area) return nullptr;
    auto* window = new QMdiSubWindow;
    // Closing must not let Qt delete the widget: the CWnd still refers to it and decides when the
    // window is destroyed.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    client_ = new QWidget;
    window->setWidget(client_);
    area->addSubWindow(window);
    // Any one of these asks for the default place, and the result is written back into `cs`. A
    // viewport not yet laid out has no size, so 640 by 480 stands in for it.
    if (cs.x == CW_USEDEFAULT || cs.cx <= 0 || cs.cx == CW_USEDEFAULT) {
        // Windows' default place: cascaded below the windows already open, two thirds of the area.
        const QSize space = area->viewport()->size().isEmpty() ? QSize(640, 480) : area->viewport()->size();
        // The new window is already in the list, hence the minus one.
        const int others = int(area->subWindowList().size()) - 1;
        const int step = 24;
        const int width = std::max(200, space.width() * 2 / 3),
                  height = std::max(150, space.height() * 2 / 3);
        // The number of steps that fit below each other. A height of 600 gives windows of 400 and
        // 200 / 24 + 1 = 9 places, so offsets run from 0 to 192 and the tenth window starts at 0
        // again.
        const int places = std::max(1, (space.height() - height) / step + 1);
        cs.x = (others % places) * step;
        cs.y = (others % places) * step;
        cs.cx = width;
        cs.cy = height;
    }
    return window;
}

BOOL CMDIChildWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCSTR,
                          DWORD exStyle, CCreateContext* context) {
    // Without a parent the application's main window is taken. It must be an MDI frame that
    // already has its client, because the client, not the frame, becomes the child's real parent.
    auto* frame = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
    if (!frame || !frame->GetMDIClient()) return FALSE;
    if (context && context->m_pNewDocTemplate) sharedMenu_ = context->m_pNewDocTemplate->GetSharedMenu();
    // PostNcDestroy finds the frame again through this handle.
    frameHandle_ = frame->m_hWnd;
    if (title && m_strTitle.IsEmpty()) m_strTitle = title;
    // Asked before CreateEx, since afterwards the new window may itself be the active one.
    const CMDIChildWnd* opener = frame->MDIGetActive();
    const HWND openerHandle = opener ? opener->m_hWnd : HWND(0);
    if (!CreateEx(exStyle, className, title, (style | WS_CHILD) & ~WS_POPUP, rect, frame->GetMDIClient(), 0,
                  context))
        return FALSE;
    // A copy of the handle for PostNcDestroy, which needs it to take the child out of the frame's
    // openers_.
    ownHandle_ = m_hWnd;
    if (openerHandle && openerHandle != m_hWnd) frame->openers_[m_hWnd] = openerHandle;
    // Ctrl+F4 closes the active child, as the system menu of an MDI child offers. Qt's own
    // window menu claims the key in every child at once, so none of them would get it: the
    // key is the child frame's, and its close goes through the frame's WM_CLOSE.
    if (auto* window = qobject_cast<QMdiSubWindow*>(GetWidget())) {
        if (QMenu* system = window->systemMenu())
            for (QAction* action : system->actions())
                action->setShortcut(QKeySequence());
        // The context limits the key to the window and the widgets inside it, so each child can
        // have its own shortcut without them competing.
        auto* close = new QShortcut(QKeySequence(int(Qt::CTRL) | Qt::Key_F4), window);
        close->setContext(Qt::WidgetWithChildrenShortcut);
        const HWND self = m_hWnd;
        QObject::connect(close, &QShortcut::activated, close, [self] {
            // Posted, not sent: the close runs after the shortcut's signal has returned, so the
            // window is not destroyed from within its own shortcut.
            if (CWnd* child = CWnd::FromHandlePermanent(self)) child->PostMessage(WM_CLOSE);
        });
    }
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
    m_nIDHelp = resourceId;
    // Set before Create, which takes over its title argument only while m_strTitle is empty.
    m_strTitle = MdiTitleOf(resourceId);
    if (!Create(nullptr, m_strTitle, style | WS_CHILD, rectDefault, parent, nullptr, 0, context))
        return FALSE;
    if (HICON icon = AfxLoadIcon(resourceId)) SetIcon(icon, TRUE);
    // The template's keys work while the child has the focus, as its menu shows while it is active.
    LoadAccelTable(resourceId);
    return TRUE;
}

// The text is converted from the local 8-bit code page; the Qt title is what the sub-window's
// title bar shows.
void CMDIChildWnd::ApplyWindowText(const CString& text) {
    CWnd::ApplyWindowText(text);
    if (QWidget* widget = GetWidget()) widget->setWindowTitle(QString::fromLocal8Bit(text.c_str()));
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    return dynamic_cast<CMDIFrameWnd*>(GetParentFrame());
}

void CMDIChildWnd::MDIActivate() {
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize() {
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIMaximize(this);
}

void CMDIChildWnd::MDIRestore() {
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIRestore(this);
}

// Compares positions in the area's creation order. Any window not found there gives false, `other`
// included: its index of -1 can never exceed this window's.
bool CMDIChildWnd::OpenedBefore(const CMDIChildWnd* other) const {
    auto* self = qobject_cast<QMdiSubWindow*>(GetWidget());
    QMdiArea* area = self ? self->mdiArea() : nullptr;
    if (!area || !other) return false;
    const auto windows = area->subWindowList(QMdiArea::CreationOrder);
    const int mine = windows.indexOf(self);
    const int theirs = windows.indexOf(qobject_cast<QMdiSubWindow*>(other->GetWidget()));
    return mine >= 0 && theirs > mine;
}

// Shows the child, makes it active and moves the keyboard into it. A cmdShow of -1 means that the
// caller leaves the way of showing to this method.
void CMDIChildWnd::ActivateFrame(int cmdShow) {
    CMDIFrameWnd* frame = GetMDIFrame();
    BOOL maximized = FALSE;
    CMDIChildWnd* active = frame ? frame->MDIGetActive(&maximized) : nullptr;
    // A new window joins a maximised arrangement maximised.
    if (cmdShow == -1) cmdShow = active && active != this && maximized ? SW_SHOWMAXIMIZED : SW_SHOW;
    // A window still being built when a newer one came up (a choice asked while building lets
    // the waiting commands run) comes up behind it: the newer one is what the operator asked for last.
    if (!IsWindowVisible() && active && active != this && active->IsWindowVisible() && OpenedBefore(active)) {
        // Showing a window can make it the active one, so the newer window is activated again
        // afterwards. `frame` needs no check: `active` could only come from it.
        ShowWindow(cmdShow);
        frame->MDIActivate(active);
        return;
    }
    ShowWindow(cmdShow);
    MDIActivate();
    // The keyboard goes to the window brought forward, wherever the command came from (a tool
    // bar button takes no focus): its keys, Ctrl+F4 among them, work before it is clicked.
    QWidget* widget = GetWidget();
    // Focus already inside the window is left where it is, so activating a child does not pull the
    // caret out of the control in use.
    if (widget && widget->isVisible() && !widget->isAncestorOf(QApplication::focusWidget())) {
        if (CView* view = GetActiveView())
            view->SetFocus();
        else
            SetFocus();
    }
}

// Here the document's caption replaces the child's own title, where the frame joins the two. The
// frame is told as well, so that its title follows the document.
void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    CDocument* doc = GetActiveDocument();
    CString title = m_strTitle;
    if (addToTitle && doc && !doc->GetTitle().IsEmpty()) title = doc->GetCaptionTitle();
    if (GetWindowText() != title) SetWindowText(title);
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(addToTitle);
}

// The frame and the handle are copied to locals first, because the base call deletes this object
// and no member may be touched after it.
void CMDIChildWnd::PostNcDestroy() {
    auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(frameHandle_));
    const HWND self = ownHandle_;
    CFrameWnd::PostNcDestroy(); // deletes this
    if (!frame) return;
    // Must come before ForgetOpener: finding the window to return to still needs the closed
    // child's entry in openers_.
    frame->RefreshActiveChild();
    frame->ForgetOpener(self);
}

// Reached through the WM_MDIACTIVATE messages sent by OnSubWindowActivated, once for the child
// being left and once for the one entered. The view is passed as both the activated and the
// deactivated one.
void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*) {
    CView* view = GetActiveView();
    if (view) view->OnActivateView(activate, view, view);
}

// Records the active child, the children open at this moment and the focused control, for the
// destructor to put back at the end of the scope. Without an MDI main window or an active child
// nothing is recorded.
ActiveWindowKeeper::ActiveWindowKeeper() {
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    if (!child || !child->GetWidget() || !frame->GetWidget()) return;
    frame_ = frame->m_hWnd;
    child_ = child->m_hWnd;
    for (const CMDIChildWnd* each : frame->MDIGetChildren())
        before_.push_back(each->m_hWnd);
    // The main window's own focus widget, which Qt remembers even while another window has the
    // keyboard. It is kept only if it lies inside the active child.
    QWidget* focus = frame->GetWidget()->window()->focusWidget();
    if (child->GetWidget()->isAncestorOf(focus)) focus_ = focus;
}

// Puts back the child and its focus, unless the child has been closed, hidden or minimised
// meanwhile.
ActiveWindowKeeper::~ActiveWindowKeeper() {
    auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(frame_));
    auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(child_));
    if (!frame || !child || !child->GetWidget() || !child->IsWindowVisible() || child->IsIconic()) return;
    if (CMDIChildWnd* now = frame->MDIGetActive(); now != child) {
        // An active window missing from before_ was opened during the scope and stays in front.
        // One that was already there came forward only by the switch, so the recorded child
        // replaces it.
        if (now && std::find(before_.begin(), before_.end(), now->m_hWnd) == before_.end()) return;
        frame->MDIActivate(child);
    }
    // Also done when the child stayed active all along, because the focus inside it may have
    // moved.
    CMDIFrameWnd::GiveKeyboardTo(child, focus_);
}

namespace {

// Accepts null, which is what the remembered pointers become when their control is deleted.
bool TakesKeyboard(const QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled();
}

} // namespace

// Tries the preferred control, then the active view, then the sub-window itself, so the keyboard
// ends up inside the child even if the remembered control has gone.
void CMDIFrameWnd::GiveKeyboardTo(CMDIChildWnd* child, QWidget* preferred) {
    QWidget* area = child ? child->GetWidget() : nullptr;
    if (!area) return;
    // The preferred control must still lie inside this child; one remembered from another window
    // would draw the keyboard away from the active one.
    QWidget* target = TakesKeyboard(preferred) && area->isAncestorOf(preferred) ? preferred : nullptr;
    if (!target)
        if (CView* view = child->GetActiveView(); view && TakesKeyboard(view->GetWidget()))
            target = view->GetWidget();
    if (!target) target = area;
    // Only the main window's own focus: a window in front of it (the dialog that asked) keeps
    // the keyboard, and the main window gives it to this control when it is activated again.
    if (target->window()->focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
}

// Called when the main window becomes active again, with the control that had the focus when it
// was left. It steps in only if the focus is missing, hidden, disabled or in a child other than
// the active one.
void CMDIFrameWnd::KeepKeyboardInActiveChild(QWidget* before) {
    CMDIChildWnd* child = MDIGetActive();
    QWidget* window = GetWidget() ? GetWidget()->window() : nullptr;
    QWidget* area = m_pMDIClient ? m_pMDIClient->GetWidget() : nullptr;
    if (!child || !window || !area || !child->IsWindowVisible() || child->IsIconic()) return;
    QWidget* focus = window->focusWidget();
    // A control outside the windows (a tool bar's, a docked pane's) keeps the keyboard.
    if (TakesKeyboard(focus) && (!area->isAncestorOf(focus) || child->GetWidget()->isAncestorOf(focus)))
        return;
    // `before` may be null or belong to another child; GiveKeyboardTo checks it and falls back to
    // the view.
    GiveKeyboardTo(child, before);
}

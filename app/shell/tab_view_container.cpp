/*
 * Holds other windows as the pages of one tab control that fills the view. A tab item keeps its
 * page's window handle, and lookups go from that handle back to the CWnd, so no separate page list
 * has to be kept in step. OnCreate makes the tab control first, because pages become its children;
 * AddView then attaches them, also for CreateView. A change of tab goes on to the document and the
 * parent frame. Right-click menus come from a program-wide table keyed by class name, shared by
 * all containers.
 */
#include "mfc/precompiled.h"

#include "shell/tab_view_container.h"

#include "mfc/dc.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/menu.h"
#include "shell/Veltrim.h"

#include <map>
#include <string>

namespace {

// Built on first use, so a registration made during static initialisation finds a ready map
// whatever the order of the source files.
std::map<std::string, UINT>& PaneMenus() {
    static std::map<std::string, UINT> menus;
    return menus;
}

} // namespace

// The name is copied into the key, so the caller's string need not outlive the call. A second
// registration for a class replaces the first.
void RegisterPaneMenu(const char* className, UINT menuId) {
    if (!className) return;
    if (menuId)
        PaneMenus()[className] = menuId;
    else
        PaneMenus().erase(className);
}

std::vector<std::pair<std::string, UINT>> RegisteredPaneMenus() {
    return {PaneMenus().begin(), PaneMenus().end()};
}

// Matches the page's exact runtime class: a class derived from a registered one needs its own
// entry.
UINT PaneMenuOf(const CWnd* page) {
    if (!page) return 0;
    const auto found = PaneMenus().find(page->GetRuntimeClass()->m_lpszClassName);
    return found == PaneMenus().end() ? 0 : found->second;
}

IMPLEMENT_DYNCREATE(CTabViewContainer, CView)
BEGIN_MESSAGE_MAP(CTabViewContainer, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEACTIVATE()
ON_WM_CONTEXTMENU()
ON_NOTIFY(TCN_SELCHANGE, kTabControlId, OnSelectionChange)
END_MESSAGE_MAP()

CTabViewContainer::CTabViewContainer() = default;

BOOL CTabViewContainer::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CView::PreCreateWindow(cs)) return FALSE;
    // Cleared after the base call, so an edge the base class adds goes too.
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return TRUE;
}

void CTabViewContainer::OnInitialUpdate() {
    // From here on AddView sends WM_INITIALUPDATE to a page it adds; pages added earlier get none
    // from it.
    initialUpdate = 1;
}

int CTabViewContainer::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    // The empty rectangle is enough, as OnSize gives the control its real size.
    if (!tabs_.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this,
                      kTabControlId))
        return -1;
    auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp());
    tabs_.GetPaintManager()->SetAppearance(app && app->visualTheme ? xtpTabAppearanceFlat
                                                                   : xtpTabAppearancePropertyPage);
    tabs_.GetPaintManager()->DisableLunaColors(FALSE);
    tabs_.Reposition();
    return 0;
}

void CTabViewContainer::OnDestroy() {
    // The items go while the tab control's window still exists.
    tabs_.DeleteAllItems();
    CView::OnDestroy();
}

void CTabViewContainer::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A size message can arrive before OnCreate has made the control.
    if (tabs_.m_hWnd) {
        tabs_.MoveWindow(0, 0, cx, cy);
        tabs_.Invalidate();
    }
}

void CTabViewContainer::OnPaint() {
    // Constructing the paint DC validates the update region; without it Windows would keep sending
    // WM_PAINT.
    CPaintDC dc(this);
}

BOOL CTabViewContainer::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CTabViewContainer::OnContextMenu(CWnd* window, CPoint point) {
    CWnd* page = nullptr;
    for (int index = 0; index < GetViewCount() && !page; ++index) {
        CWnd* candidate = GetView(index);
        // The click may have landed on a control deep inside a page, so descendants count as well
        // as the page itself.
        if (candidate && window && (candidate == window || candidate->IsChild(window))) page = candidate;
    }
    const UINT menuId = PaneMenuOf(page);
    CMenu menu;
    CMenu* popup = menuId && menu.LoadMenu(menuId) ? menu.GetSubMenu(0) : nullptr;
    if (!popup) {
        Default(); // on to the frame
        return;
    }
    if (point.x == -1 && point.y == -1) { // the menu key: at the page's corner
        CRect rect;
        // `page` is not null here: without a page the menu id is 0 and the function has already
        // returned.
        page->GetWindowRect(&rect);
        point = CPoint(rect.left + 8, rect.top + 8);
    }
    CWnd* owner = GetParentFrame();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, owner ? owner : this);
}

int CTabViewContainer::OnMouseActivate(CWnd* desktopWnd, UINT hitTest, UINT message) {
    // Goes past CView's handler, which in MFC would make the container itself the frame's active
    // view in place of the page.
    return CWnd::OnMouseActivate(desktopWnd, hitTest, message);
}

BOOL CTabViewContainer::AddView(CWnd* window, LPCSTR caption, int image) {
    if (!window || !window->m_hWnd) return FALSE;
    window->SetParent(&tabs_);
    tabs_.InsertItem(tabs_.GetItemCount(), caption, window->m_hWnd, image);
    if (initialUpdate) window->SendMessage(WM_INITIALUPDATE);
    // The parent is the tab control, but the owner is this view, so owner lookups from the page
    // skip the control.
    window->SetOwner(this);
    return TRUE;
}

BOOL CTabViewContainer::CreateView(const CRuntimeClass* viewClass, CCreateContext* context, LPCSTR caption,
                                   int image) {
    CObject* object = viewClass ? viewClass->CreateObject() : nullptr;
    auto* window = dynamic_cast<CWnd*>(object);
    if (!window) {
        // Reached with an object that is no window, or with null, for which delete does nothing.
        delete object;
        return FALSE;
    }
    // The child id follows the tab count: with two tabs present the new page gets 0xE900 + 2 =
    // 0xE902.
    if (!window->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &tabs_,
                        kFirstPaneId + UINT(tabs_.GetItemCount()), context)) {
        // A view deletes itself when its window fails; anything else is ours to delete.
        if (!window->IsKindOf(RUNTIME_CLASS(CView))) delete window;
        return FALSE;
    }
    return AddView(window, caption, image);
}

BOOL CTabViewContainer::RemoveViewAt(int index, BOOL destroy) {
    if (destroy) {
        CXTPTabManagerItem* item = tabs_.GetItem(index);
        if (!item) return FALSE;
        // Destroyed before the item is deleted, since the handle is read from the item. Without
        // `destroy` the window lives on.
        if (CWnd* page = CWnd::FromHandlePermanent(item->GetHandle())) page->DestroyWindow();
    }
    tabs_.DeleteItem(index);
    return TRUE;
}

BOOL CTabViewContainer::RemoveView(CWnd* window, BOOL destroy) {
    if (!window) return FALSE;
    for (int i = 0; i < tabs_.GetItemCount(); ++i) {
        if (tabs_.GetItem(i)->GetHandle() != window->m_hWnd) continue;
        // Deleting shifts the later indices, which is harmless because the loop ends here.
        tabs_.DeleteItem(i);
        if (destroy) window->DestroyWindow();
        return TRUE;
    }
    return FALSE;
}

CWnd* CTabViewContainer::GetView(int index) const {
    CXTPTabManagerItem* item = tabs_.GetItem(index);
    // The permanent lookup makes no temporary wrapper: a handle without a lasting CWnd gives null.
    return item ? CWnd::FromHandlePermanent(item->GetHandle()) : nullptr;
}

int CTabViewContainer::GetViewCount() const {
    return tabs_.GetItemCount();
}

CWnd* CTabViewContainer::GetActiveView() const {
    return GetView(GetActiveIndex());
}

int CTabViewContainer::GetActiveIndex() const {
    return tabs_.GetCurSel();
}

void CTabViewContainer::GetTabRect(CRect& rect) const {
    rect = tabs_.GetPageRect();
}

CString CTabViewContainer::GetCaption(int index) const {
    CXTPTabManagerItem* item = tabs_.GetItem(index);
    return item ? item->GetCaption() : CString();
}

void CTabViewContainer::SetCaption(int index, LPCSTR caption) {
    if (CXTPTabManagerItem* item = tabs_.GetItem(index)) item->SetCaption(caption);
}

BOOL CTabViewContainer::SetActiveView(CWnd* window) {
    if (!window) return FALSE;
    for (int i = 0; i < tabs_.GetItemCount(); ++i) {
        if (tabs_.GetItem(i)->GetHandle() != window->m_hWnd) continue;
        tabs_.SetCurSel(i);
        return TRUE;
    }
    return FALSE;
}

BOOL CTabViewContainer::SetActiveIndex(int index) {
    tabs_.SetCurSel(index);
    return TRUE;
}

void CTabViewContainer::UpdateDocumentFrames() {
    if (CDocument* doc = GetDocument()) doc->UpdateFrameCounts();
}

void CTabViewContainer::OnSelectionChange(NMHDR*, LRESULT* result) {
    if (result) *result = 0;
    UpdateDocumentFrames();
    if (tabs_.GetItemCount() == 0) return;
    CWnd* page = GetActiveView();
    if (!page) return;
    // A page that is a plain window and not a CView casts to null, so the frame is then given no
    // active view.
    if (CFrameWnd* frame = GetParentFrame()) frame->SetActiveView(dynamic_cast<CView*>(page), TRUE);
}

/*
 * Runs the mouse, drag and keyboard handling of a tree whose items point at data-model objects.
 * Handlers turn an item into its object through ItemObject, which requires item and object to
 * point at each other. Mouse moves feed the tip until OnBeginDrag sets m_dragItem; from then on
 * they steer the drag, and OnLButtonUp ends it. A drop inside the same window goes straight to
 * DropObject, while one on another window takes a hit test, ResolveDropObject and a drop message.
 * Navigation keys arrive as tree notifications and are passed on to OnKeyDown.
 */
#include "mfc/precompiled.h"

#include "profile_editor/object_tree_view.h"

#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "mfc/document.h"
#include "mfc/menu.h"
#include "mfc/refusal.h"
#include "win/dialogs.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QTreeWidget>

#include <string>

#include <strings.h>

IMPLEMENT_DYNAMIC(CObjectTreeView, CXTPTreeView)

BEGIN_MESSAGE_MAP(CObjectTreeView, CXTPTreeView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_NOTIFY_REFLECT(TVN_BEGINDRAG, OnBeginDrag)
ON_MESSAGE(WM_OBJECT_DRAGOVER, OnObjectDragOver)
ON_MESSAGE(WM_OBJECT_DROP, OnObjectDrop)
ON_MESSAGE(WM_OBJECT_DRAGHITTEST, OnObjectDragHitTest)
ON_WM_KEYDOWN()
ON_NOTIFY_REFLECT(TVN_KEYDOWN, OnTreeKeyDown)
END_MESSAGE_MAP()

namespace {

// The constructor reads these settings and the destructor writes them back. Trees of every
// subclass share the section, so the tree destroyed last decides what is stored.
constexpr const char* kSection = "ObjectViewer";
constexpr const char* kShowEmptyItems = "ShowEmptyItems";
constexpr const char* kShowActiveAssistance = "ShowActiveAssistance";
// has buttons, has lines, lines at root, show selection always
constexpr DWORD kObjectTreeViewTreeStyles = 0x27;
constexpr UINT kKeyF2 = 0x71;

// Keep this list in step with OnKeyDown. The four arrow keys have no case there and go to the base
// class.
constexpr const char* kNavigationHelp =
    "The following keys can be used to navigate the profile tree view:\n\n"
    "Insert\t\tInsert a new item\n"
    "Delete\t\tDelete selected item\n"
    "Home\t\tNavigate to the top of the tree\n"
    "End\t\tNavigate to the bottom of the tree\n"
    "PgUp\t\tNavigate to the previous system\n"
    "PgDn\t\tNavigate to the next system\n"
    "Up\t\tNavigate up one line\n"
    "Down\t\tNavigate down one line\n"
    "Left\t\tNavigate to the next higher item\n"
    "Right\t\tNavigate to the next lower item\n";

// What the operator reads when an item has no shortcut menu (a beep alone says nothing).
std::string NoShortcutMenuReason(const Object* object) {
    struct Kind {
        uint32_t type;
        const char* noun;
    };
    static constexpr Kind kKinds[] = {{OBJECT_TYPE_BANK, "A bank"},
                                      {OBJECT_TYPE_CHAN, "A channel"},
                                      {OBJECT_TYPE_CHAN_ALT, "A channel"},
                                      {OBJECT_TYPE_USER, "A user ID"},
                                      {OBJECT_TYPE_RANGE, "A search range"}};
    // Stays in use for a null object and for a kind that is not in the table.
    const char* noun = "This item";
    for (const Kind& kind : kKinds)
        if (object && object->Type() == kind.type) noun = kind.noun;
    return std::string(noun) + " has no shortcut menu: click it and edit it in the pane beside the tree.";
}

} // namespace

// The tree's mouse moves reach the view: it is the tree to the program (a drag's moves come
// to the view anyway, which holds the capture then).
class CObjectTreeView::MouseWatch : public QObject {
public:
    // The watched widget becomes the Qt parent and deletes this filter with itself, so the view
    // must not delete it. The view has to outlive the widget, because the filter calls into it.
    MouseWatch(CObjectTreeView* view, QWidget* watched) : QObject(watched), view_(view), watched_(watched) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // Moves are left out during a drag because the view receives those itself; forwarding them
        // too would handle each one twice.
        if (object == watched_ && event->type() == QEvent::MouseMove && !view_->m_dragItem) {
            QWidget* viewWidget = view_->GetClientWidget();
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The event's point is relative to the tree's viewport, but WM_MOUSEMOVE carries a
            // point relative to the receiving window, so it is mapped first.
            const QPoint at = viewWidget ? watched_->mapTo(viewWidget, mouse->pos()) : mouse->pos();
            view_->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(WORD(at.x()), WORD(at.y())));
        }
        // Returning false lets the viewport handle the event as well; true would swallow it.
        return false;
    }

private:
    CObjectTreeView* view_;
    QWidget* watched_;
};

// The last tip point starts at (-1, -1), outside the client area, so the first move over the tree
// is not mistaken for a repeat.
CObjectTreeView::CObjectTreeView() : m_lastTipPoint(-1, -1), m_adapter(&GetTreeCtrl()) {
    m_tip.SetMargins(CSize(3, 3));
    m_tip.SetLineSpace(3);
    CScanApp* app = CScanApp::GetScanApp();
    // The default of 1 turns both settings on when nothing has been stored yet.
    m_showEmptyItems = app->GetProfileIntA(kSection, kShowEmptyItems, 1);
    m_showActiveAssistance = app->GetProfileIntA(kSection, kShowActiveAssistance, 1);
}

CObjectTreeView::~CObjectTreeView() {
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt(kSection, kShowEmptyItems, m_showEmptyItems);
    app->WriteProfileInt(kSection, kShowActiveAssistance, m_showActiveAssistance);
    m_images.DeleteImageList();
    // The tip window is created only in OnInitialUpdate, so a view destroyed before that has none
    // to destroy.
    if (m_tip.m_hWnd) m_tip.DestroyWindow();
}

BOOL CObjectTreeView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CXTPTreeView::PreCreateWindow(cs)) return FALSE;
    // 0x27 is 0x01 + 0x02 + 0x04 + 0x20, one bit for each of the four styles. They are added after
    // the base class has filled in the structure, so its own style bits are kept.
    cs.style |= kObjectTreeViewTreeStyles;
    return TRUE;
}

int CObjectTreeView::OnCreate(LPCREATESTRUCT cs) {
    if (CXTPTreeView::OnCreate(cs) == -1) return -1;
    // Pictures are 16 pixels wide, and white is the mask colour, so white pixels show as
    // transparent.
    m_images.Create(IDB_OBJECT_TREE_IMAGES, 16, 1, RGB(255, 255, 255));
    // The tree control uses the list without owning it, so m_images has to stay alive as long as
    // the tree draws from it.
    GetTreeCtrl().SetImageList(&m_images, TVSIL_NORMAL);
    if (auto* tree = qobject_cast<QTreeWidget*>(GetTreeCtrl().GetWidget())) {
        // Without tracking, Qt reports moves only while a mouse button is down, and the tip would
        // not follow a plain hover.
        tree->viewport()->setMouseTracking(true);
        m_mouseWatch = new MouseWatch(this, tree->viewport());
        tree->viewport()->installEventFilter(m_mouseWatch);
    }
    return 0;
}

void CObjectTreeView::OnDestroy() {
    CXTPTreeView::OnDestroy();
}

void CObjectTreeView::OnInitialUpdate() {
    CXTPTreeView::OnInitialUpdate();
    // The handle check keeps a second initial update from creating the tip window again. Hiding it
    // before the rebuild removes a tip that describes an item about to go.
    if (!m_tip.m_hWnd) m_tip.Create(this);
    m_tip.HideTipWindow();
    RebuildTree();
}

// The check reads the object itself, so an item's data must point at a live object or be null:
// remove the item or clear its data before deleting the object.
Object* CObjectTreeView::ItemObject(HTREEITEM item) const {
    if (!item) return nullptr;
    auto* object = reinterpret_cast<Object*>(GetTreeCtrl().GetItemData(item));
    // Only objects this tree shows: an item's data is trusted only while it is that object's item.
    if (!object || object->m_treeItem != item || object->m_tree != &m_adapter) return nullptr;
    return object;
}

// An object has room for one item and one tree. The item handle means something only in the tree
// named by m_tree, so both are checked.
bool CObjectTreeView::ShowsObject(const Object* object) const {
    return object && object->m_treeItem && object->m_tree == &m_adapter;
}

HTREEITEM CObjectTreeView::ItemAtScreen(CPoint screen, CPoint* client) const {
    CPoint point = screen;
    GetTreeCtrl().ScreenToClient(&point);
    // The client point is handed back even when no item is found.
    if (client) *client = point;
    UINT flags = 0;
    HTREEITEM item = GetTreeCtrl().HitTest(point, &flags);
    // The flags decide, not the handle alone. The expand button counts as part of the item here,
    // unlike in ShowObjectTip, so a drop or right-click on it still finds the item.
    return (flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT)) ? item
                                                                                              : nullptr;
}

// ---- Sorting ----

int CObjectTreeView::CompareItems(LPARAM first, LPARAM second, LPARAM view) {
    (void)view;
    const auto* a = reinterpret_cast<const Object*>(first);
    const auto* b = reinterpret_cast<const Object*>(second);
    if (!a || !b) return 0;
    if (a->Type() == b->Type()) return strcasecmp(a->m_name.c_str(), b->m_name.c_str());
    // Compared, not subtracted: with unsigned codes 2 - 5 would wrap to a huge value and lose its
    // sign. Names matter only between items of the same type.
    return a->Type() > b->Type() ? 1 : -1;
}

void CObjectTreeView::SortChildren(HTREEITEM item) {
    CTreeCtrl& tree = GetTreeCtrl();
    TVSORTCB sort;
    sort.hParent = item;
    sort.lpfnCompare = &CObjectTreeView::CompareItems;
    sort.lParam = reinterpret_cast<LPARAM>(this);
    // This call orders one level only; the loop below then repeats it for each child.
    tree.SortChildrenCB(&sort);
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
        SortChildren(child);
}

// ---- The active assistance ----

void CObjectTreeView::ShowObjectTip(CPoint point) {
    if (point == m_lastTipPoint) return;
    CTreeCtrl& tree = GetTreeCtrl();
    UINT flags = 0;
    HTREEITEM item = tree.HitTest(point, &flags);
    // The expand button is missing from this mask, so moving onto it hides the tip, as does moving
    // over the item being dragged.
    if (!item || !(flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)) || item == m_dragItem) {
        if (m_hWnd && m_tip.m_hWnd) m_tip.HideTipWindow();
        return;
    }
    CRect rect;
    // TRUE asks for the rectangle of the item's text and not of the whole line.
    tree.GetItemRect(item, &rect, TRUE);
    Object* object = ItemObject(item);
    CString title, body;
    if (!object) {
        m_lastTipPoint = point;
        title = "Note:";
        body = "Click on an item to load it.";
    } else {
        const ObjectTipText text = DescribeObject(object);
        // This return comes before m_lastTipPoint is stored, so the root does not count as a place
        // where a tip was shown.
        if (!text.known) return; // the profile root leaves the tip as it is
        title = text.title;
        body = text.body;
        // The blank line is added only after a body; a tip without one starts directly with the
        // hints.
        if (!body.IsEmpty()) body += "\n\n";
        body += "Right-click for additional features.";
        if (text.dragHint) body += "\nDrag to copy this item.";
        if (text.changeHint) body += "\nClick to make changes.";
        m_lastTipPoint = point;
    }
    if (!m_tip.m_hWnd) return;
    m_tip.SetTipText(title, body);
    m_tip.ShowTipWindow(rect, point, xtpTipStyleThickBorder | xtpTipStyleAlphaShadow | xtpTipStyleDropShadow,
                        150, 10000, FALSE, TRUE);
}

// ---- Dragging from this tree ----

void CObjectTreeView::OnBeginDrag(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* notice = reinterpret_cast<NMTREEVIEW*>(header);
    HTREEITEM item = notice->itemNew.hItem;
    Object* object = ItemObject(item);
    // Returning here leaves m_dragItem null, so later moves and the button release are treated as
    // if no drag had begun.
    if (!object) {
        ShowRefusal("This line cannot be dragged: it holds no item of the file");
        return;
    }
    // A set m_dragItem is what marks a drag: OnMouseMove, OnLButtonUp and the mouse watch all test
    // it.
    m_dragItem = item;
    if (m_tip.m_hWnd) m_tip.HideTipWindow();
    m_drag.Begin(this, object, kDragCursorAllowed);
}

void CObjectTreeView::OnMouseMove(UINT flags, CPoint point) {
    CXTPTreeView::OnMouseMove(flags, point);
    if (m_dragItem) {
        CPoint screen = point;
        // The drag works in screen coordinates because the window under the pointer may be another
        // one.
        ClientToScreen(&screen);
        m_drag.Over(screen, WM_OBJECT_DRAGOVER, OBJECT_DROP_ALLOWED);
        return;
    }
    // Removes any drop highlight that OnObjectDragOver left behind.
    GetTreeCtrl().SelectDropTarget(nullptr);
    if (m_showActiveAssistance) ShowObjectTip(point);
}

void CObjectTreeView::OnLButtonUp(UINT flags, CPoint point) {
    CXTPTreeView::OnLButtonUp(flags, point);
    if (GetCapture() == this) ReleaseCapture();
    GetTreeCtrl().SelectDropTarget(nullptr);
    // The item is looked up again at the end of the drag; if it no longer holds its object,
    // nothing is dropped.
    Object* dragged = m_dragItem ? ItemObject(m_dragItem) : nullptr;
    if (dragged) {
        CPoint screen = point;
        ClientToScreen(&screen);
        const HWND target = CObjectDrag::TargetAt(screen);
        if (target && target == m_hWnd) {
            HTREEITEM hit = ItemAtScreen(screen);
            // Releasing over the dragged item itself counts as no target.
            Object* onto = hit && hit != m_dragItem ? ItemObject(hit) : nullptr;
            // Inside this window only the item under the pointer can take the object; its owner is
            // not tried, as it is in OnObjectDrop. An object without an owner is not dropped.
            if (onto && onto->DropOK(dragged) && dragged->Owner()) DropObject(onto, dragged);
        } else if (target) {
            // The other window reports only a type code, 0 for none. ResolveDropObject turns it
            // into the object to send, or into null to cancel.
            const int code = int(m_drag.Send(target, WM_OBJECT_DRAGHITTEST, screen));
            if (Object* resolved = ResolveDropObject(code, dragged)) {
                // The drop carries the resolved object, which may be a copy made for it.
                CWnd* window = CWnd::FromHandlePermanent(target);
                // SendMessage returns only after the receiver has finished, so a pointer to this
                // local point is valid for the call. A posted message would outlive it.
                POINT at{screen.x, screen.y};
                const LRESULT answer =
                    window ? window->SendMessage(WM_OBJECT_DROP, reinterpret_cast<WPARAM>(resolved),
                                                 reinterpret_cast<LPARAM>(&at))
                           : 0;
                // Only an explicit refusal is reported; an answer of 0 passes in silence.
                if (answer == OBJECT_DROP_REFUSED)
                    ShowRefusal("Drop refused: " +
                                (dragged->m_name.empty() ? std::string("the item") : dragged->m_name) +
                                " cannot go where it was dropped");
                // A copy made for the drop is deleted here, so the receiver cannot keep the
                // pointer it was given.
                if (resolved != dragged) delete resolved;
            }
        }
    }
    // Reached on every button release, with or without a drag. Clearing m_dragItem lets plain
    // moves show tips again.
    m_dragItem = nullptr;
    m_drag.End();
}

// ---- Receiving drags ----

LRESULT CObjectTreeView::OnObjectDragOver(WPARAM wParam, LPARAM lParam) {
    const auto* dragged = reinterpret_cast<Object*>(wParam);
    const auto* at = reinterpret_cast<const POINT*>(lParam);
    CTreeCtrl& tree = GetTreeCtrl();
    if (!at) return OBJECT_DROP_REFUSED;
    if (HTREEITEM item = ItemAtScreen(CPoint(at->x, at->y))) {
        Object* target = ItemObject(item);
        Object* accepting = nullptr;
        if (target && dragged) {
            // The item under the pointer is tried first, then its owner, so hovering over a child
            // can highlight the parent that would take the object. OnObjectDrop uses the same
            // order; change both together.
            if (target->DropOK(dragged))
                accepting = target;
            else if (target->Owner() && target->Owner()->DropOK(dragged))
                accepting = target->Owner();
        }
        // The owner that accepts may have no item in this tree, and then there is nothing to
        // highlight.
        if (!accepting || !ShowsObject(accepting)) {
            tree.SelectDropTarget(nullptr);
            return OBJECT_DROP_REFUSED;
        }
        tree.SelectDropTarget(static_cast<HTREEITEM>(accepting->m_treeItem));
        return OBJECT_DROP_ALLOWED;
    }
    if (dragged && CanAcceptDrop(const_cast<Object*>(dragged))) {
        // Over empty space the root is highlighted if it has an item; otherwise the drop is
        // allowed without a highlight.
        tree.SelectDropTarget(ShowsObject(m_rootObject) ? static_cast<HTREEITEM>(m_rootObject->m_treeItem)
                                                        : nullptr);
        return OBJECT_DROP_ALLOWED;
    }
    tree.SelectDropTarget(nullptr);
    return OBJECT_DROP_REFUSED;
}

LRESULT CObjectTreeView::OnObjectDragHitTest(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    const auto* at = reinterpret_cast<const POINT*>(lParam);
    // ItemObject accepts a null item, so a point over empty space simply ends as 0.
    Object* object = at ? ItemObject(ItemAtScreen(CPoint(at->x, at->y))) : nullptr;
    if (object) return LRESULT(object->Type());
    GetTreeCtrl().SelectDropTarget(nullptr);
    return 0;
}

LRESULT CObjectTreeView::OnObjectDrop(WPARAM wParam, LPARAM lParam) {
    GetTreeCtrl().SelectDropTarget(nullptr);
    auto* dropped = reinterpret_cast<Object*>(wParam);
    const auto* at = reinterpret_cast<const POINT*>(lParam);
    if (!dropped || !at) return OBJECT_DROP_REFUSED;
    Object* target = nullptr;
    if (HTREEITEM item = ItemAtScreen(CPoint(at->x, at->y))) {
        target = ItemObject(item);
        // An item without an object refuses the drop; only truly empty space falls back to the
        // root object.
        if (!target) return OBJECT_DROP_REFUSED;
    } else {
        if (!CanAcceptDrop(dropped)) return OBJECT_DROP_REFUSED;
        target = m_rootObject;
    }
    if (!target) return OBJECT_DROP_REFUSED;
    if (!target->DropOK(dropped)) {
        // Goes up one level only: if neither the item's object nor its direct owner accepts, the
        // drop is refused.
        target = target->Owner();
        if (!target || !target->DropOK(dropped)) return OBJECT_DROP_REFUSED;
    }
    const int answer = DropObject(target, dropped);
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    return answer;
}

// ---- Context menu ----

void CObjectTreeView::OpenContextMenu(UINT menuId) {
    // The position is read once, so the item found and the place where the menu opens agree even
    // if the pointer moves meanwhile.
    const QPoint at = QCursor::pos();
    const CPoint cursor(at.x(), at.y());
    HTREEITEM item = ItemAtScreen(cursor);
    if (!item) return;
    Object* object = ItemObject(item);
    // Called before the null check, so a click on an item without an object also reaches the
    // subclass, as null.
    TakeCurrentObject(object);
    if (!object) return;
    const int position = ContextPopupPosition(object);
    CMenu menu;
    // A negative position, a menu that fails to load and a missing popup all end as null and give
    // the same message. The popup belongs to the local menu, which therefore has to last until
    // tracking is over.
    CMenu* popup = position >= 0 && menu.LoadMenu(menuId) ? menu.GetSubMenu(position) : nullptr;
    if (!popup) {
        ShowRefusal(NoShortcutMenuReason(object));
        return;
    }
    // The object's tip would cover the menu.
    if (m_tip.m_hWnd) m_tip.HideTipWindow();
    popup->TrackPopupMenu(TPM_RIGHTALIGN, cursor.x, cursor.y, this);
}

// ---- Navigation keys ----

int CObjectTreeView::TrunkingPopupPosition(Object* object, bool multiSiteRadio) {
    // The results are zero-based popup positions in the tree's context menu, so reordering that
    // menu means changing these numbers.
    if (!object) return -1;
    switch (object->Type()) {
    case OBJECT_TYPE_SYSTEM: {
        auto* system = static_cast<System*>(object);
        if (system->m_systemKind == 0) return 8;
        // Kind 3 depends on its sites: 10 once it has one, 1 before that. For the remaining kinds
        // the radio decides: 1 if it is multi-site, 10 if not.
        if (system->m_systemKind == 3) return system->GetFirstSite() ? 10 : 1;
        return multiSiteRadio ? 1 : 10;
    }
    case OBJECT_TYPE_SITE: {
        // The cast gives null both for a missing owner and for an owner that is not a System, and
        // either way no popup is offered.
        const auto* system = dynamic_cast<const System*>(object->Owner());
        if (!system) return -1;
        return system->m_systemKind != 0 ? 2 : 3;
    }
    case OBJECT_TYPE_POOL:
        return 4;
    case OBJECT_TYPE_FREQ:
        return 5;
    case OBJECT_TYPE_TALK:
        return 6;
    case OBJECT_TYPE_LOC_ALERT:
        return 7;
    default:
        return -1;
    }
}

const char* CObjectTreeView::NavigationHelp() {
    return kNavigationHelp;
}

BOOL CObjectTreeView::IsSectionObject(const Object* object) const {
    // A null object gets type 0 and is no section, so the PgUp/PgDn walk passes over items without
    // an object.
    const uint32_t type = object ? object->Type() : 0;
    return type == OBJECT_TYPE_SYSTEM || type == OBJECT_TYPE_LOC_ALERT;
}

// The tree control tells its keys as notifications (in the list view's key record); the
// navigation keys are the view's keys.
void CObjectTreeView::OnTreeKeyDown(NMHDR* header, LRESULT* result) {
    *result = 0;
    if (!HasNavigationKeys()) return;
    const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
    switch (key->wVKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_INSERT:
    case VK_DELETE:
    case kKeyF2:
        // The repeat count and flags are fixed values; OnKeyDown uses them only when it hands a
        // key to the base class.
        OnKeyDown(key->wVKey, 1, 0);
        break;
    default:
        break;
    }
}

void CObjectTreeView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (!HasNavigationKeys()) {
        CXTPTreeView::OnKeyDown(key, repeat, flags);
        return;
    }
    CTreeCtrl& tree = GetTreeCtrl();
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
        // From the selection up to its section, then to the section before or after it.
        HTREEITEM item = tree.GetSelectedItem();
        if (!item || item == m_rootItem) return;
        // With a talk group selected, the walk goes from talk group to pool to system and stops
        // there. If it runs past the top without meeting a section, the selection stays put.
        while (!IsSectionObject(ItemObject(item))) {
            item = tree.GetParentItem(item);
            if (!item) return;
        }
        // There is no wrap-around: at the first or last sibling the key does nothing.
        HTREEITEM sibling = key == VK_PRIOR ? tree.GetPrevSiblingItem(item) : tree.GetNextSiblingItem(item);
        if (sibling) tree.SelectItem(sibling);
        return;
    }
    case VK_HOME:
        if (HTREEITEM first = tree.GetChildItem(m_rootItem)) tree.SelectItem(first);
        return;
    case VK_END: {
        HTREEITEM last = nullptr;
        // Walks the root's direct children to the last one, so End selects a top-level entry even
        // if that entry is expanded.
        for (HTREEITEM child = tree.GetChildItem(m_rootItem); child; child = tree.GetNextSiblingItem(child))
            last = child;
        if (last) tree.SelectItem(last);
        return;
    }
    case VK_INSERT:
        OnInsertKey();
        return;
    case VK_DELETE:
        OnDeleteKey();
        return;
    case kKeyF2:
        MessageBox(kNavigationHelp, "Navigation Keys Help", MB_OK);
        return;
    default:
        CXTPTreeView::OnKeyDown(key, repeat, flags);
    }
}

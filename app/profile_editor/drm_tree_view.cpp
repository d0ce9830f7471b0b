/*
 * Shows the open profile as a tree and turns menu commands, keys and drags into changes of the
 * profile's objects. The document owns those objects; the tree holds plain pointers to them, and
 * m_currentObject is where the commands start. Adding an object changes the parent's list first,
 * then makes the tree item, then marks the document modified, while ShowInFrame tells the frame
 * which object to display. An object keeps the handle of its item in m_treeItem, so RebuildTree,
 * which makes the items anew, leaves handles read earlier stale. Scanner reads and writes run in a
 * CMemoryLoader session that is opened and closed within one command.
 */
#include "mfc/precompiled.h"

#include "profile_editor/drm_tree_view.h"

#include "profile_editor/drm_frame.h"
#include "profile_editor/drm_system_manager.h"
#include "profile_editor/new_object_dialogs.h"

#include "dravik/device_descriptor.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"
#include "mfc/refusal.h"
#include "mfc/win_app.h"
#include "transfer/Load.h"
#include "win/dialogs.h"

// Tree notifications are sent to the parent window; the ON_NOTIFY_REFLECT entries below bring them
// back to the tree, so it handles its own selection, right click and drag.
IMPLEMENT_DYNCREATE(CDRMTreeView, CObjectTreeView)

BEGIN_MESSAGE_MAP(CDRMTreeView, CObjectTreeView)
ON_WM_CREATE()
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
ON_NOTIFY_REFLECT(TVN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT(NM_RCLICK, OnContextMenu)
ON_NOTIFY_REFLECT(TVN_BEGINDRAG, OnBeginDrag)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_COMMAND(ID_DRM_NEW_SITE, OnNewSite)
ON_COMMAND(ID_DRM_NEW_POOL, OnNewPool)
ON_COMMAND(ID_DRM_NEW_FREQUENCY, OnNewFrequency)
ON_COMMAND(ID_DRM_NEW_TALK_GROUP, OnNewTalkGroup)
ON_COMMAND(ID_DRM_NEW_SYSTEM, OnNewSystem)
ON_COMMAND(ID_DRM_NEW_POINT_OF_INTEREST, OnNewPointOfInterest)
ON_COMMAND(ID_DRM_NEW_DANGEROUS_ROAD, OnNewDangerousRoad)
ON_COMMAND(ID_DRM_NEW_DANGEROUS_CROSSING, OnNewDangerousCrossing)
ON_COMMAND(ID_DRM_READ_OBJECT, OnReadObjectFromScanner)
ON_COMMAND(ID_DRM_WRITE_OBJECT, OnWriteObjectToScanner)
ON_COMMAND(ID_DRM_RESET_STATISTICS, OnResetStatistics)
ON_COMMAND(ID_DRM_DELETE_OBJECT, OnDeleteCurrent)
END_MESSAGE_MAP()

namespace {

// has buttons, has lines, lines at root, show selection always
constexpr DWORD kTreeStyles = 0x27;

// A new site's type when its system has none to copy from.
uint8_t SiteTypeForKind(uint8_t kind) {
    // Used for the first site of a system only. Kinds 6 and 9 share type 10, and a kind not
    // listed, 0 included, gets type 0.
    switch (kind) {
    case 1:
        return 7;
    case 2:
        return 1;
    case 3:
        return 11;
    case 6:
    case 9:
        return 10;
    default:
        return 0;
    }
}

// AskObjectName puts the title in the dialog's prompt and the explanation in its hint. Both must
// be string literals or otherwise outlive the dialog, since only the pointers are kept.
struct NameTexts {
    const char* title;
    const char* explanation;
};

// The parent matters for sites only: the same object type is called a site in a system of nonzero
// kind and a channel group in one of kind 0. Systems don't come here, because AskObjectName gives
// them a dialog of their own.
NameTexts NameTextsFor(const Object* object, const Object* parent) {
    switch (object->Type()) {
    case OBJECT_TYPE_SITE: {
        const auto* system = dynamic_cast<const System*>(parent);
        if (system && system->m_systemKind != 0)
            return {"New Site Name", "Each site in a system must have a unique name."};
        return {"New Channel Group Name", "Each channel group in a system must have a unique name."};
    }
    case OBJECT_TYPE_POOL:
        return {"New TGID Pool Name", "Each talk group list in a system must have a unique name."};
    case OBJECT_TYPE_LOC_ALERT:
        return {"New Location Alert Name", "Each location alert entry in a profile must have a unique name."};
    case OBJECT_TYPE_FREQ:
        return {"New Channel Name", "Each channel in a site or system must have a unique name."};
    default:
        return {"New TGID Name", "Each TGID in a system must have a unique name."};
    }
}

} // namespace

CDRMTreeView::CDRMTreeView() = default;

// The document owns the profile: the tree never frees it.
CDRMTreeView::~CDRMTreeView() {
    m_rootObject = nullptr;
}

BOOL CDRMTreeView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CObjectTreeView::PreCreateWindow(cs)) return FALSE;
    // Added after the base class has filled in cs, so these bits join its style instead of
    // replacing it.
    cs.style |= kTreeStyles;
    return TRUE;
}

int CDRMTreeView::OnCreate(LPCREATESTRUCT cs) {
    // Returning -1 from WM_CREATE makes the window's creation fail. m_frame stays null when the
    // parent frame is of another class, which is why its users test it.
    if (CObjectTreeView::OnCreate(cs) == -1) return -1;
    m_frame = dynamic_cast<CDRMFrame*>(GetParentFrame());
    return 0;
}

CDRMDoc* CDRMTreeView::ProfileDocument() const {
    return dynamic_cast<CDRMDoc*>(GetDocument());
}

Root* CDRMTreeView::Profile() const {
    CDRMDoc* document = ProfileDocument();
    return document ? document->GetProfile() : nullptr;
}

// The radio made in OnInitialUpdate comes first. Without one the type stored in the profile is
// used, and without a profile the result is 0.
int CDRMTreeView::RadioType() const {
    if (m_radio) return m_radio->type;
    const Root* root = Profile();
    return root ? root->m_radioType : 0;
}

void CDRMTreeView::ShowInFrame(Object* object, UINT command) {
    if (m_frame) m_frame->ShowObject(object, command);
}

void CDRMTreeView::OnInitialUpdate() {
    CObjectTreeView::OnInitialUpdate();
    Root* root = Profile();
    if (!root) return;
    // CreateRadio can give null for a type it doesn't make; the Systems tab then isn't opened, and
    // RadioType falls back to the profile's own number.
    m_radio.reset(Radio::CreateRadio(root->m_radioType));
    if (m_radio) ShowInFrame(root, ID_DRM_SYSTEM_MANAGER);
}

void CDRMTreeView::RebuildTree() {
    Root* root = Profile();
    if (!root) return;
    // The order matters: the old items go first, then the objects drop what they remember of them,
    // and only then does TreeInsert make new items and hand out new handles.
    GetTreeCtrl().DeleteAllItems();
    root->ForgetTreeItems();
    // The document alone frees its root; a replaced root is already gone.
    m_rootObject = root;
    m_rootItem = static_cast<HTREEITEM>(root->TreeInsert(Adapter(), nullptr, nullptr, m_showEmptyItems));
    UpdateItem(root, 0);
    // The root keeps its inserted label; what it holds takes its pictures and labels again.
    RelabelAllChildren(root);
    // Sorting comes after the relabelling, so the order follows the labels the user sees.
    SortChildren(m_rootItem);
    GetTreeCtrl().Expand(m_rootItem, TVE_EXPAND);
}

void CDRMTreeView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    (void)sender;
    (void)hintObject;
    // The changed object is taken from the document, not from the hintObject argument, so whoever
    // sends the update must have set it there beforehand.
    CDRMDoc* document = ProfileDocument();
    Object* object = document ? document->HintObject() : nullptr;
    // Any object the tree shows follows its edits, also one edited in a grid below the
    // selected item (a channel of the selected site).
    if (!object || !ShowsObject(object)) return;
    UpdateItem(object, 1);
    // The caption changes only if the object tab exists and shows this very object; an edit to
    // another object leaves the caption alone.
    if ((hint == kNameChangedHint || hint == kLabelChangedHint) && m_frame &&
        m_frame->m_shownObject == object && m_frame->m_objectTabIndex >= 0)
        m_frame->m_tabs.SetCaption(m_frame->m_objectTabIndex, object->m_name.c_str());
    if (hint == kLabelChangedHint)
        GetTreeCtrl().SetItemText(static_cast<HTREEITEM>(object->m_treeItem), object->m_name.c_str());
}

// ---- Selection and the context menu ----

void CDRMTreeView::OnSelChanged(NMHDR* header, LRESULT* result) {
    (void)header;
    *result = 0;
    if (Object* object = ItemObject(GetTreeCtrl().GetSelectedItem())) ShowInFrame(object, 0);
}

// A zero result lets the selection change go ahead; a nonzero one would block it.
void CDRMTreeView::OnSelChanging(NMHDR* header, LRESULT* result) {
    (void)header;
    *result = 0;
}

// Gives the position of the popup inside the menu IDR_DRM_TREE_MENU, or -1 without an object.
// These numbers depend on the order of that menu's popups, so the two must change together.
int CDRMTreeView::ContextPopupPosition(Object* object) const {
    if (!object) return -1;
    switch (object->Type()) {
    case OBJECT_TYPE_ROOT:
        return 0;
    case OBJECT_TYPE_DRM_BLOB:
        return 9;
    default:
        return TrunkingPopupPosition(object, TypeHasTraits(RadioType(), MODEL_HOLDS_SITES));
    }
}

void CDRMTreeView::OnContextMenu(NMHDR*, LRESULT* result) {
    *result = 0;
    OpenContextMenu(IDR_DRM_TREE_MENU);
}

// An item without an object changes nothing.
void CDRMTreeView::TakeCurrentObject(Object* object) {
    if (!object) return;
    m_currentObject = object;
    if (CDRMDoc* document = ProfileDocument()) document->m_currentObject = object;
}

// ---- Names ----

int CDRMTreeView::AskObjectName(Object* object, Object* parent) {
    // Returns 0 once the object has a name and 1 when the user gives up. The owner is set before
    // SetAlphaTag runs, as the object isn't in the parent's list yet and has no other link to it.
    // On failure the caller still has the object to free.
    object->m_owner = parent;
    auto* named = dynamic_cast<DRMBase*>(object);
    if (!named) return 1;
    for (;;) {
        std::string name;
        if (auto* system = dynamic_cast<System*>(object)) {
            CNewSystem dialog(nullptr);
            if (dialog.DoModal() != IDOK) return 1;
            name = dialog.m_name.GetString();
            // Stored before the name is checked. If the name is taken and the user tries again,
            // the dialog opens anew and its choice overwrites this one.
            system->m_systemKind = dialog.m_systemKind;
        } else {
            const NameTexts texts = NameTextsFor(object, parent);
            CNewItemName dialog(nullptr);
            dialog.m_prompt = texts.title;
            dialog.m_hint = texts.explanation;
            if (dialog.DoModal() != IDOK) return 1;
            name = dialog.m_name.GetString();
        }
        // A name that cannot be normalized, or is empty, ends the same way as Cancel, with no
        // message and no second try. Only a name already in use leads back to the dialog.
        if (DRMBase::NormalizeAlphaTag(name) != 0 || name.empty()) return 1;
        if (named->SetAlphaTag(name, 0) == 0) return 0;
        if (MessageBox("The name you specified is already in use. Please pick another name.",
                       "Name Already In Use", MB_ICONWARNING | MB_OKCANCEL) != IDOK)
            return 1;
    }
}

// ---- Adding ----

Object* CDRMTreeView::NearestOfType(uint32_t type) const {
    // The search starts with the current object itself and climbs through the owners. With a talk
    // group selected, a search for a system passes the talk group and its pool and stops at the
    // system holding them.
    for (Object* object = m_currentObject; object; object = object->Owner())
        if (object->Type() == type) return object;
    return nullptr;
}

void CDRMTreeView::SelectObjectItem(Object* object) {
    if (!ShowsObject(object)) return;
    auto item = static_cast<HTREEITEM>(object->m_treeItem);
    GetTreeCtrl().SelectItem(item);
    GetTreeCtrl().EnsureVisible(item);
}

// Takes over the object: it ends up either in the parent's lists or deleted here, so callers pass
// a fresh object and must not touch it afterwards.
void CDRMTreeView::AddNamedObject(Object* made, Object* parent) {
    if (AskObjectName(made, parent) != 0) {
        // The parent's lists never received the object, so the link AskObjectName made is cut
        // before the object is freed.
        made->m_owner = nullptr;
        delete made;
        return;
    }
    parent->AddObject(made, 1);
    made->TreeInsert(Adapter(), parent->m_treeItem, nullptr, 0);
    UpdateItem(made, 0);
    if (ShowsObject(parent)) SortChildren(static_cast<HTREEITEM>(parent->m_treeItem));
    // A changed selection raises TVN_SELCHANGED, and OnSelChanged then shows the new object in the
    // frame; no separate call is needed.
    SelectObjectItem(made);
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

void CDRMTreeView::OnNewSystem() {
    if (Root* root = Profile()) AddNamedObject(new System, root);
}

void CDRMTreeView::OnNewSite() {
    auto* system = static_cast<System*>(NearestOfType(OBJECT_TYPE_SYSTEM));
    if (!system) return;
    // GetFirstSite and GetNextSite keep their position outside this loop, so a second walk over
    // the same system must not be started inside it.
    Site* last = nullptr;
    for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite())
        last = site;
    // A system of kind 3 without a site may still get its first one; the refusal applies from the
    // second on. DeleteObject guards the same limit from the other side.
    if (system->m_systemKind == 3 && last) {
        ShowRefusal("An " + std::string(SystemKindName(3)) + " system has one site: " + system->m_name +
                    " has its site already");
        return;
    }
    // Kind 0 passes whatever the radio, since its sites are channel groups. Other kinds need a
    // radio with MODEL_HOLDS_SITES.
    if (system->m_systemKind != 0 && !TypeHasTraits(RadioType(), MODEL_HOLDS_SITES)) {
        const std::unique_ptr<Radio> radio(Radio::CreateRadio(RadioType()));
        ShowRefusal("The " + (radio ? radio->modelName : "radio of this profile") +
                    " keeps no sites in a trunked system");
        return;
    }
    auto* site = new Site;
    // A later site follows the system's last site, not the kind. In a system of kind 6 the first
    // site gets type 10; if that site has since been set to another type, the next one takes the
    // changed value.
    site->m_siteType = last ? last->m_siteType : SiteTypeForKind(system->m_systemKind);
    AddNamedObject(site, system);
}

void CDRMTreeView::OnNewPool() {
    if (Object* system = NearestOfType(OBJECT_TYPE_SYSTEM)) AddNamedObject(new Pool, system);
}

void CDRMTreeView::OnNewFrequency() {
    if (Object* site = NearestOfType(OBJECT_TYPE_SITE)) AddNamedObject(new Freq, site);
}

void CDRMTreeView::OnNewTalkGroup() {
    if (Object* pool = NearestOfType(OBJECT_TYPE_POOL)) AddNamedObject(new Talk, pool);
}

// Type and pictures are set before AddNamedObject makes the tree item. Both picture fields get the
// same number, so the item looks the same selected or not.
void CDRMTreeView::AddLocationAlert(uint8_t kind, uint32_t picture) {
    Root* root = Profile();
    if (!root) return;
    auto* alert = new LocAlert;
    alert->m_alertType = kind;
    alert->m_image = picture;
    alert->m_selectedImage = picture;
    AddNamedObject(alert, root);
}

void CDRMTreeView::OnNewPointOfInterest() {
    AddLocationAlert(0, 19);
}

void CDRMTreeView::OnNewDangerousRoad() {
    AddLocationAlert(1, 22);
}

void CDRMTreeView::OnNewDangerousCrossing() {
    AddLocationAlert(2, 23);
}

// ---- Deleting ----

void CDRMTreeView::OnDeleteCurrent() {
    DeleteObject(m_currentObject);
}

// Null stands for the current object. The refusals come before the question to the user, so
// nothing has changed until the user agrees.
void CDRMTreeView::DeleteObject(Object* object) {
    if (!object) object = m_currentObject;
    if (!object) return;
    Object* parent = object->Owner();
    if (!parent) {
        ShowRefusal("The profile itself cannot be deleted: close its window, or delete its file");
        ShowInFrame(nullptr, 0);
        return;
    }
    if (object->Type() == OBJECT_TYPE_DRM_BLOB) {
        ShowRefusal(object->m_name + " holds settings of the profile and cannot be deleted");
        return;
    }
    if (object->Type() == OBJECT_TYPE_SITE) {
        auto* system = dynamic_cast<System*>(parent);
        if (system && system->m_systemKind == 3) {
            // With two sites the count is 2 and the deletion may go on; with one it is refused, so
            // a system of kind 3 isn't left without a site.
            int sites = 0;
            for (Site* site = system->GetFirstSite(); site; site = system->GetNextSite())
                ++sites;
            if (sites <= 1) {
                ShowRefusal("The only site of " + system->m_name + " cannot be deleted");
                return;
            }
        }
    }
    MessageBeep(MB_ICONINFORMATION);
    CString text;
    text.Format("This action will delete %s and all items it contains. Please be sure this is what you wish "
                "to do.",
                object->m_name.c_str());
    if (MessageBox(text, "Are You Sure?", MB_ICONERROR | MB_OKCANCEL) != IDOK) return;
    // The frame must let go of the object before RemoveObject frees it. For the same reason the
    // item handle is read in advance and m_currentObject is cleared, as the object cannot be read
    // once it is gone.
    ShowInFrame(nullptr, 0);
    const HTREEITEM item = ShowsObject(object) ? static_cast<HTREEITEM>(object->m_treeItem) : nullptr;
    if (object == m_currentObject) m_currentObject = nullptr;
    if (parent->RemoveObject(object)) {
        if (item) GetTreeCtrl().DeleteItem(item);
        if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
        ShowInFrame(parent, 0);
        SelectObjectItem(parent);
    } else {
        ShowRefusal(object->m_name + " could not be deleted from " + parent->m_name);
        ShowInFrame(parent, 0);
    }
}

// ---- Keys ----

BOOL CDRMTreeView::IsSectionObject(const Object* object) const {
    return CObjectTreeView::IsSectionObject(object) || (object && object->Type() == OBJECT_TYPE_DRM_BLOB);
}

// Insert adds the kind of object the selection holds.
void CDRMTreeView::OnInsertKey() {
    // Looks at the current object's own type and doesn't climb to its owners, so Insert on a talk
    // group or a channel does nothing.
    Object* object = m_currentObject;
    if (!object) return;
    switch (object->Type()) {
    case OBJECT_TYPE_ROOT:
        OnNewSystem();
        break;
    case OBJECT_TYPE_SYSTEM:
        // In a system of nonzero kind Insert adds a pool, and its sites come from the menu
        // command. In kind 0 it adds a channel group through OnNewSite.
        if (static_cast<System*>(object)->m_systemKind != 0)
            OnNewPool();
        else
            OnNewSite();
        break;
    case OBJECT_TYPE_SITE:
        OnNewFrequency();
        break;
    case OBJECT_TYPE_POOL:
        OnNewTalkGroup();
        break;
    default:
        break;
    }
}

void CDRMTreeView::OnDeleteKey() {
    if (m_currentObject) DeleteObject(m_currentObject);
}

// ---- Moving by dragging inside the tree ----

void CDRMTreeView::OnBeginDrag(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* notice = reinterpret_cast<NMTREEVIEW*>(header);
    Object* object = ItemObject(notice->itemNew.hItem);
    if (!object || object->Type() == OBJECT_TYPE_SYSTEM || object->Type() == OBJECT_TYPE_LOC_ALERT) {
        ShowRefusal(!object ? "This line cannot be dragged"
                    : object->Type() == OBJECT_TYPE_SYSTEM
                        ? "A system cannot be dragged: copy it in the Systems tab"
                        : "A location alert cannot be dragged");
        return;
    }
    // A set m_dragItem is the sign that a drag is under way: OnMouseMove and OnLButtonUp act on
    // it, and OnLButtonUp clears it.
    m_dragItem = notice->itemNew.hItem;
    if (m_tip.m_hWnd) m_tip.HideTipWindow();
    m_drag.Begin(this, object, kDragCursorAllowed);
}

void CDRMTreeView::OnMouseMove(UINT flags, CPoint point) {
    CObjectTreeView::OnMouseMove(flags, point);
    if (!m_dragItem) return;
    Object* dragged = ItemObject(m_dragItem);
    CPoint screen = point;
    ClientToScreen(&screen);
    // An item counts only while the cursor is over this tree's own window; over another window
    // there is no target here.
    HTREEITEM hit = CObjectDrag::TargetAt(screen) == m_hWnd ? ItemAtScreen(screen) : nullptr;
    Object* target = hit && hit != m_dragItem ? ItemObject(hit) : nullptr;
    Object* accepting = nullptr;
    if (target && dragged) {
        if (target->DropOK(dragged))
            accepting = target;
        else if (target->Owner() && target->Owner()->DropOK(dragged))
            accepting = target->Owner();
    }
    // An accepting object without an item in the tree cannot be highlighted, so it gets the
    // refused cursor too.
    if (accepting && ShowsObject(accepting)) {
        m_drag.ShowCursor(kDragCursorAllowed);
        GetTreeCtrl().SelectDropTarget(static_cast<HTREEITEM>(accepting->m_treeItem));
    } else {
        m_drag.ShowCursor(kDragCursorRefused);
        GetTreeCtrl().SelectDropTarget(nullptr);
    }
}

void CDRMTreeView::OnLButtonUp(UINT flags, CPoint point) {
    CXTPTreeView::OnLButtonUp(flags, point);
    // Released only if this window holds the capture, so another window's capture isn't taken
    // away.
    if (GetCapture() == this) ReleaseCapture();
    GetTreeCtrl().SelectDropTarget(nullptr);
    Object* dragged = m_dragItem ? ItemObject(m_dragItem) : nullptr;
    if (dragged) {
        CPoint screen = point;
        ClientToScreen(&screen);
        HTREEITEM hit = CObjectDrag::TargetAt(screen) == m_hWnd ? ItemAtScreen(screen) : nullptr;
        Object* target = hit && hit != m_dragItem ? ItemObject(hit) : nullptr;
        Object* parent = dragged->Owner();
        // The root has no owner and therefore never moves. The target is asked before the tree or
        // the lists are touched.
        if (target && parent && target->DropOK(dragged)) {
            GetTreeCtrl().DeleteItem(m_dragItem);
            // The item is deleted, so the object must not keep its handle; TreeInsert below makes
            // a new item under the target.
            dragged->m_treeItem = nullptr;
            dragged->m_tree = nullptr;
            // Moved, not copied: the object leaves its old parent without being freed.
            if (parent->DetachObject(dragged)) {
                target->AddObject(dragged, 1);
                dragged->TreeInsert(Adapter(), target->m_treeItem, nullptr, 0);
                UpdateItem(dragged, 0);
                if (ShowsObject(target)) SortChildren(static_cast<HTREEITEM>(target->m_treeItem));
                if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
            }
        }
    }
    // Reached whether or not anything moved, so a release outside a valid target also ends the
    // drag.
    m_dragItem = nullptr;
    m_drag.End();
}

// ---- Drops from other windows ----

Object* CDRMTreeView::ResolveDropObject(int targetTypeCode, Object* dragged) {
    (void)targetTypeCode;
    return dragged;
}

BOOL CDRMTreeView::CanAcceptDrop(Object* dragged) {
    // Only systems may come from other windows, while a drag inside the tree refuses them.
    return dragged && dragged->Type() == OBJECT_TYPE_SYSTEM;
}

int CDRMTreeView::DropObject(Object* target, Object* dropped) {
    GetTreeCtrl().SelectDropTarget(nullptr);
    m_drag.End();
    if (!target || !dropped) return int(OBJECT_DROP_REFUSED);
    // The target receives a clone, so the dragged original stays with the window it came from and
    // the two are freed separately.
    Object* copy = dropped->clone();
    target->AddObject(copy, 1);
    copy->TreeInsert(Adapter(), target->m_treeItem, nullptr, 0);
    UpdateItem(copy, 0);
    if (ShowsObject(target)) SortChildren(static_cast<HTREEITEM>(target->m_treeItem));
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    RebuildTree();
    return int(OBJECT_DROP_ALLOWED);
}

// ---- One object on the scanner ----

void CDRMTreeView::OnReadObjectFromScanner() {
    CMemoryLoader loader;
    Object* object = m_currentObject;
    // The frame lets go of what it shows, because objects below the current one may be deleted
    // before this method ends.
    ShowInFrame(nullptr, 0);
    CDRMDoc* document = ProfileDocument();
    if (!object || !document) return;
    CTransfer* dialog = loader.BeginReadSession(RadioType(), nullptr, document, m_frame);
    if (!dialog) return;
    // The reader adds what it finds below the object, so what the profile held there is set
    // aside: dropped when the read succeeds, put back when it fails.
    std::vector<Object*> held;
    // The profile itself keeps its children in place. For other objects both lists are walked
    // through copies, since DetachObject changes the list under the loop. A site with three
    // channels thus goes into the read empty, with the three waiting in held.
    if (object->Type() != OBJECT_TYPE_ROOT)
        for (int list : {0, 1})
            for (Object* child : std::vector<Object*>(object->List(list)))
                if (object->DetachObject(child)) held.push_back(child);
    const bool read = loader.ReadObject(object, RadioType(), dialog) == 0;
    if (!read) {
        for (int list : {0, 1})
            object->DestroyList(list);
        for (Object* child : held)
            object->AddObject(child, 1);
    }
    document->SetModifiedFlag(TRUE);
    loader.EndProgramSession(dialog);
    RebuildTree();
    // The old children are freed only after RebuildTree, when no tree item can refer to them any
    // more.
    if (read)
        for (Object* child : held)
            delete child;
    if (ShowsObject(object)) {
        SelectObjectItem(object);
        GetTreeCtrl().Expand(static_cast<HTREEITEM>(object->m_treeItem), TVE_EXPAND);
    }
}

void CDRMTreeView::OnWriteObjectToScanner() {
    CMemoryLoader loader;
    CDRMDoc* document = ProfileDocument();
    if (!m_currentObject || !document) return;
    CTransfer* dialog = loader.BeginWriteSession(RadioType(), nullptr, document, m_frame);
    if (!dialog) return;
    // The option is read from the Systems tab if the frame has one. Otherwise it is 1, which
    // matches the tab's own initial TRUE.
    const BYTE option = m_frame && m_frame->m_systemsView ? BYTE(m_frame->m_systemsView->m_writeOption) : 1;
    loader.WriteObject(m_currentObject, m_currentObject->Owner(), RadioType(), dialog, option);
    loader.EndProgramSession(dialog);
    document->SetModifiedFlag(TRUE);
}

// ---- Statistics ----

void CDRMTreeView::OnResetStatistics() {
    Root* root = Profile();
    if (!root) return;
    root->ResetStatistics();
    // The tree is filled again as it is shown, empty items and all.
    RebuildTree();
    // RebuildTree deleted the selected item along with the rest, so the selection is placed on the
    // root again.
    GetTreeCtrl().SelectItem(m_rootItem);
    ShowNotice("The hits and air time of " +
               (root->m_name.empty() ? std::string("the profile") : root->m_name) + " are reset");
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

// CObjectTreeView: the tree view of data-model objects that the profile tree, the group
// editor's tree and the Files pane share. It gives every object kind its look (picture, text,
// weight, colour), sorts children by kind and then name, describes the object under the
// cursor in a tip, and drags objects inside the tree and into other windows (the protocol of
// object_drag_protocol.h), answering the same messages as a drop target.
//
// What a tree shows, where a drop may land and what it does are its subclass's: RebuildTree,
// ResolveDropObject, DropObject and CanAcceptDrop.
//
// Items hold their object in the item data (null for an entry with no object yet, such as a
// file not read). An object is shown only when it has an item of this tree.
#pragma once

#include "dravik/object.h"
#include "dravik/ui/object_tree_ctrl.h"
#include "mfc/image_list.h"
#include "profile_editor/object_drag_protocol.h"
#include "toolkit/object_drag.h"
#include "toolkit/tip_window.h"
#include "toolkit/tree_list.h"

// The item pictures: one strip of 16-pixel images shared with the radio pick list.
inline constexpr UINT IDB_OBJECT_TREE_IMAGES = 27412;

// The names the labels and tips give a system kind, a frequency's mode and a site type (one
// table of 38), and a channel's mode (16, by the low 4 bits of its mode byte).
const char* SystemKindName(unsigned kind);
const char* FrequencyModeName(unsigned mode);
const char* SiteTypeName(unsigned type);
const char* ChannelModeName(unsigned mode);

// What the tip says about an object: title and body as built for its kind, and whether the
// drag and change hints follow. `known` is false for the profile root, whose tip is left as
// it is.
struct ObjectTipText {
    CString title;
    CString body;
    bool dragHint = true;
    bool changeHint = false;
    bool known = true;
};
ObjectTipText DescribeObject(Object* object);

class CObjectTreeView : public CXTPTreeView {
    DECLARE_DYNAMIC(CObjectTreeView)
public:
    CObjectTreeView();
    ~CObjectTreeView() override;

    // Refills the tree from the subclass's data (Object::TreeInsert), then labels and sorts.
    virtual void RebuildTree() = 0;
    // Called on the tree a drag started from when it ends over another window, with the type
    // code that window reported under the cursor (0: none). The object to hand over: the
    // dragged one, or a new one this tree deletes after the drop; null cancels the drop.
    virtual Object* ResolveDropObject(int targetTypeCode, Object* dragged) = 0;
    // Drops `dropped` onto `target` of this tree: OBJECT_DROP_ALLOWED when done,
    // OBJECT_DROP_REFUSED when refused, 0 when nothing was done.
    virtual int DropObject(Object* target, Object* dropped) = 0;
    // Whether a drop on empty space takes `dragged` (into m_rootObject).
    virtual BOOL CanAcceptDrop(Object* dragged) = 0;

    // Sorts the children of `item` by CompareItems, and theirs, all the way down.
    virtual void SortChildren(HTREEITEM item);
    // Relabels the object's item by its kind, and (unless `shallow`) its children's.
    virtual void UpdateItem(Object* object, int shallow);
    virtual void LabelHistoryLog(Object* object, int shallow);
    virtual void LabelGroup(Object* object, int shallow);
    virtual void LabelSystem(Object* object, int shallow);
    virtual void LabelSite(Object* object, int shallow);
    virtual void LabelPool(Object* object, int shallow);
    virtual void LabelTalkGroup(Object* object, int shallow);
    virtual void LabelFrequency(Object* object, int shallow);
    virtual void LabelBank(Object* object, int shallow);
    virtual void LabelChannel(Object* object, int shallow);
    virtual void LabelRange(Object* object, int shallow);
    virtual void LabelLogEntry(Object* object, int shallow);
    virtual void LabelUser(Object* object, int shallow);
    virtual void LabelDtmf(Object* object, int shallow);
    virtual void LabelGpsMark(Object* object, int shallow);
    virtual void LabelNote(Object* object, int shallow);
    virtual void LabelOther(Object* object, int shallow);
    // Bold and colour of the object's item, and its text with double blanks made single and
    // the ends trimmed.
    virtual void SetItemLabel(Object* object, CString& text, BOOL bold, COLORREF colour);
    // A channel (or range) with nothing in it: no frequency, no children, no name or info.
    virtual BOOL IsChannelEmpty(Object* channel);
    // Empty and both range limits 0.
    virtual BOOL IsChannelUnused(Object* channel);

    // Children by ascending type code, then by name without regard to case; 0 when either
    // item holds no object. `view` is the tree's CObjectTreeView.
    static int CompareItems(LPARAM first, LPARAM second, LPARAM view);
    // The tip for the client point (the active assistance).
    void ShowObjectTip(CPoint point);

    // The text of the F2 box of a tree with navigation keys.
    static const char* NavigationHelp();
    // The popup of a tree's context menu that shows for an object of the kinds every tree shows
    // alike: a system (by its kind, its sites and whether the radio keeps more than one site), a
    // site, a pool, a frequency, a talk group or a location alert; -1 for any other object.
    static int TrunkingPopupPosition(Object* object, bool multiSiteRadio);

    // The object an item of this tree holds; null for an entry without one.
    Object* ItemObject(HTREEITEM item) const;
    // The item under a screen point; null when none.
    HTREEITEM ItemAtScreen(CPoint screen, CPoint* client = nullptr) const;
    // Whether `object` has an item of this tree.
    bool ShowsObject(const Object* object) const;
    ObjectTree* Adapter() { return &m_adapter; }

    CXTPTipWindow m_tip;
    CImageList m_images;
    CPoint m_lastTipPoint;
    Object* m_rootObject = nullptr;
    HTREEITEM m_rootItem = nullptr;
    HTREEITEM m_dragItem = nullptr;
    int m_showEmptyItems = 1;
    int m_showActiveAssistance = 1;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    LRESULT OnObjectDragOver(WPARAM wParam, LPARAM lParam);
    LRESULT OnObjectDragHitTest(WPARAM wParam, LPARAM lParam);
    LRESULT OnObjectDrop(WPARAM wParam, LPARAM lParam);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnTreeKeyDown(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    // The navigation keys (PgUp/PgDn to the previous or next section, Home, End, Insert,
    // Delete, F2 for help) are a profile or group tree's; the Files pane has none.
    virtual BOOL HasNavigationKeys() const { return FALSE; }
    // Whether PgUp/PgDn stop at this object's item: systems and location alerts, and the
    // settings nodes of the tree's kind.
    virtual BOOL IsSectionObject(const Object* object) const;
    virtual void OnInsertKey() {}
    virtual void OnDeleteKey() {}

    // The right-click of a profile or group tree: the object under the pointer becomes the one
    // the commands act on (TakeCurrentObject) and its popup of menu `menuId` opens at the
    // pointer; a kind without a popup beeps. No item, or an item without an object, opens nothing.
    void OpenContextMenu(UINT menuId);
    // The popup of the tree's menu an object's context menu shows; -1 for none (a beep).
    virtual int ContextPopupPosition(Object*) const { return -1; }
    // The tree (and its document) take the object right-clicked; null for an item without one.
    virtual void TakeCurrentObject(Object*) {}

    // Sets picture and selected picture of the object's item alike.
    void SetItemPicture(Object* object, int picture);
    // UpdateItem of every child with an item, in stored order, of one list or both.
    void RelabelChildren(Object* object, int list);
    void RelabelAllChildren(Object* object);

    CObjectDrag m_drag;

private:
    class MouseWatch;
    CObjectTreeCtrlAdapter m_adapter;
    MouseWatch* m_mouseWatch = nullptr;
};

// The tree view control: items by HTREEITEM, data, selection, expansion, check boxes, images
// from an image list, bold items, a drop highlight, hit tests, label editing and dragging. It
// tells its parent through WM_NOTIFY (TVN_SELCHANGED, NM_CLICK, TVN_BEGINDRAG once the mouse
// has moved the drag distance with a button down, TVN_BEGINLABELEDIT / TVN_ENDLABELEDIT, ...);
// changes made by code do not notify.
#pragma once

#include "mfc/cstr.h"
#include "mfc/wnd.h"

class CImageList;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr UINT TVN_BEGINDRAG = UINT(0 - 407);
inline constexpr UINT TVN_BEGINRDRAG = UINT(0 - 408);
inline constexpr UINT TVN_BEGINLABELEDIT = UINT(0 - 410);
inline constexpr UINT TVN_ENDLABELEDIT = UINT(0 - 411);
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_DROPHILITED = 0x0008;
inline constexpr UINT TVIS_BOLD = 0x0010;
inline constexpr UINT TVIS_EXPANDED = 0x0020;
inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_IMAGE = 0x0002;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr UINT TVHT_NOWHERE = 0x0001;
inline constexpr UINT TVHT_ONITEMICON = 0x0002;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TVHT_ONITEMINDENT = 0x0008;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
inline constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr UINT TVHT_ABOVE = 0x0100;
inline constexpr UINT TVHT_BELOW = 0x0200;
inline constexpr UINT TVGN_DROPHILITE = 0x0008;
inline constexpr int TVSIL_NORMAL = 0;
inline constexpr int TVSIL_STATE = 2;

struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEMA item;
};
using PFNTVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sortData);
struct TVSORTCB {
    HTREEITEM hParent = nullptr;
    PFNTVCOMPARE lpfnCompare = nullptr;
    LPARAM lParam = 0;
};

class CTreeCtrl : public CWnd {
    DECLARE_DYNCREATE(CTreeCtrl)
public:
    CTreeCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    BOOL ItemHasChildren(HTREEITEM item) const;
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);
    BOOL SortChildren(HTREEITEM item);
    BOOL GetCheck(HTREEITEM item) const;
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE);

    // Images: the list's image `image` beside an item, `selectedImage` while it is selected.
    CImageList* SetImageList(CImageList* images, int kind);
    CImageList* GetImageList(int kind) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    // TVIS_BOLD and TVIS_DROPHILITED can be set; TVIS_SELECTED and TVIS_EXPANDED are read.
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    // The item under a point of the client area, with TVHT_* flags; null when none.
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
    // The drop target shows highlighted (null: none).
    BOOL SelectDropTarget(HTREEITEM item);
    HTREEITEM GetDropHilightItem() const { return dropTarget_; }
    BOOL Select(HTREEITEM item, UINT code);
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
    // Sorts the children of `sort->hParent` by their data with the callback.
    BOOL SortChildrenCB(const TVSORTCB* sort);
    // Label editing (TVS_EDITLABELS): asks the parent (TVN_BEGINLABELEDIT, TRUE refuses) and
    // puts an editor over the label; Enter or losing the focus ends it, Escape cancels. The
    // parent's TVN_ENDLABELEDIT answer TRUE keeps the new text.
    QLineEdit* EditLabel(HTREEITEM item);
    QLineEdit* GetEditControl() const { return editor_; }
    BOOL EndEditLabelNow(BOOL cancel);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;
    QTreeWidget* Tree() const;

private:
    friend class TreeDrag;
    void ShowImage(QTreeWidgetItem* item) const;
    HTREEITEM current_ = nullptr;
    HTREEITEM dropTarget_ = nullptr;
    CImageList* images_ = nullptr;
    CImageList* stateImages_ = nullptr;
    QLineEdit* editor_ = nullptr;
    HTREEITEM editing_ = nullptr;
};

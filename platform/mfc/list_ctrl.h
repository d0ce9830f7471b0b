// The list view control (report mode): columns, items with sub-item texts, data, selection,
// check boxes and sorting. It tells its parent through WM_NOTIFY (NM_CLICK, NM_DBLCLK,
// LVN_ITEMCHANGED, LVN_KEYDOWN, ...); changes made by code do not notify.
#pragma once

#include "mfc/cstr.h"
#include "mfc/wnd.h"

class CImageList;
class QTreeWidget;

inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;

struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};

struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};

using PFNLVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sortData);

class CListCtrl : public CWnd {
    DECLARE_DYNCREATE(CListCtrl)
public:
    CListCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int InsertColumn(int column, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const;
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // The width of `text` in the list's font, in pixels (without the cell's margins).
    int GetStringWidth(LPCSTR text) const;

    // Answers the new item's index, -1 on failure.
    int InsertItem(int index, LPCSTR text, int image = -1);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int item, int subItem, LPCSTR text);
    CString GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    // LVIS_SELECTED and LVIS_FOCUSED.
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    // The next item after `start` (-1: from the top) with the LVNI_SELECTED flag, or any (LVNI_ALL).
    int GetNextItem(int start, int flags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    BOOL EnsureVisible(int item, BOOL partialOK);
    int GetTopIndex() const;
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const { return extendedStyle_; }
    BOOL GetCheck(int item) const;
    BOOL SetCheck(int item, BOOL check = TRUE);
    // Sorts by the items' data with `compare`.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData);
    // Item images (LVSIL_SMALL and LVSIL_NORMAL show the same list; state images are not shown).
    CImageList* SetImageList(CImageList* images, int kind);
    CImageList* GetImageList(int) const { return images_; }
    int GetItemImage(int item) const;
    BOOL SetItemImage(int item, int image);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;
    QTreeWidget* Tree() const;

private:
    DWORD extendedStyle_ = 0;
    int columns_ = 0; // columns inserted (Qt's tree always has one)
    CImageList* images_ = nullptr;
};

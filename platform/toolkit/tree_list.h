// The toolkit's tree and list controls on the framework's: per-item bold and text colour for
// trees (CXTPTreeBase), and for report-style lists user row colours by row index, a minimum
// column width, a subclassed header whose item clicks reach the list's parent as
// HDN_ITEMCLICK, and printing of the rows (CXTPListView). CXTPHeaderCtrl is also a control of
// its own: a row of column headings whose width changes tell the parent.
#pragma once

#include "mfc/ctrl_view.h"
#include "mfc/image_list.h"
#include "mfc/list_ctrl.h"
#include "mfc/tree_ctrl.h"

#include <map>
#include <utility>

class QHeaderView;
class QTreeView;

inline constexpr UINT HDN_ITEMCHANGED = UINT(0 - 301);
inline constexpr UINT HDN_ITEMCLICK = UINT(0 - 302);
inline constexpr UINT HDN_ITEMCLICKW = UINT(0 - 322);
inline constexpr UINT HDI_WIDTH = 0x0001;
inline constexpr UINT HDI_TEXT = 0x0002;
inline constexpr UINT HDI_FORMAT = 0x0004;
inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;

struct HDITEMA {
    UINT mask = 0;
    int cxy = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int fmt = HDF_LEFT;
    LPARAM lParam = 0;
};

struct NMHEADER {
    NMHDR hdr;
    int iItem = -1;
    int iButton = 0;
    HDITEMA* pitem = nullptr;
};

// Bold and coloured items of a tree control.
class CXTPTreeBase {
public:
    explicit CXTPTreeBase(CTreeCtrl& tree) : tree_(tree) {}
    virtual ~CXTPTreeBase() = default;
    BOOL SetItemBold(HTREEITEM item, BOOL bold = TRUE);
    BOOL GetItemBold(HTREEITEM item) const;
    // CLR_DEFAULT gives back the tree's own colour.
    void SetItemColor(HTREEITEM item, COLORREF color);
    // CLR_DEFAULT when the item has no colour of its own.
    COLORREF GetItemColor(HTREEITEM item) const;
    // The item's data word as an object: SetItemObject marks the word as one, and
    // GetItemObject answers it only while the word is still that object and it is of `type`
    // (or derived); null otherwise (another kind of data, or a word set since by SetItemData).
    BOOL SetItemObject(HTREEITEM item, CObject* object);
    CObject* GetItemObject(HTREEITEM item, const CRuntimeClass* type) const;

private:
    CTreeCtrl& tree_;
};

class CXTPTreeCtrl : public CTreeCtrl, public CXTPTreeBase {
    DECLARE_DYNCREATE(CXTPTreeCtrl)
public:
    CXTPTreeCtrl() : CXTPTreeBase(static_cast<CTreeCtrl&>(*this)) {}
};

class CXTPTreeView : public CTreeView, public CXTPTreeBase {
    DECLARE_DYNCREATE(CXTPTreeView)
public:
    CXTPTreeView() : CXTPTreeBase(GetTreeCtrl()) {}
};

// A header control of its own, or the header of a list (SubclassHeader).
class CXTPHeaderCtrl : public CWnd {
    DECLARE_DYNCREATE(CXTPHeaderCtrl)
public:
    CXTPHeaderCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // HDI_TEXT, HDI_WIDTH and HDI_FORMAT of `item`; answers the index, -1 on failure.
    int InsertItem(int index, const HDITEMA* item);
    int GetItemCount() const;
    BOOL GetItem(int index, HDITEMA* item) const;
    // Width only (HDI_WIDTH), raised to the minimum.
    BOOL SetItem(int index, const HDITEMA* item);
    // The user cannot resize columns narrower than this.
    void SetMinimumColSize(int width);
    // A frozen column cannot be resized by the user.
    void FreezeColumn(int index, BOOL frozen = TRUE);

    QHeaderView* Header() const;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;

private:
    int minimum_ = 0;
};

// What CXTPListCtrl and CXTPListView add to a report-style list.
class CXTPListBase {
public:
    explicit CXTPListBase(CListCtrl& list) : list_(list) {}
    virtual ~CXTPListBase();

    // Header item clicks reach the list's parent as HDN_ITEMCLICK (with the column in iItem).
    BOOL SubclassHeader(BOOL boldFont = FALSE);
    // Row colours by row index (after inserts at the top the colours stay with the index).
    void EnableUserRowColor(BOOL enable = TRUE);
    BOOL IsUserRowColorEnabled() const { return userColors_; }
    void SetRowColors(int row, COLORREF text, COLORREF back);
    // The colours row `row` is drawn with; FALSE when it has none of its own.
    BOOL GetRowColors(int row, COLORREF& text, COLORREF& back) const;
    // Columns the user or code make narrower are raised to this.
    void SetMinimumColSize(int width);
    int GetMinimumColSize() const { return minimum_; }
    // Kept for the program to read back: the list's font is the one given by WM_SETFONT.
    void DisableAutoFont(BOOL disable = TRUE) { autoFont_ = !disable; }

protected:
    CListCtrl& list_;

private:
    QTreeView* View() const;
    void InstallDelegate();
    std::map<int, std::pair<COLORREF, COLORREF>> rowColors_;
    BOOL userColors_ = FALSE;
    int minimum_ = 0;
    BOOL autoFont_ = TRUE;
    bool delegate_ = false;
    bool headerHooked_ = false;
};

class CXTPListCtrl : public CListCtrl, public CXTPListBase {
    DECLARE_DYNCREATE(CXTPListCtrl)
public:
    CXTPListCtrl() : CXTPListBase(static_cast<CListCtrl&>(*this)) {}
};

// A list view printing its rows: a heading line and the rows, a page per printable area.
class CXTPListView : public CListView, public CXTPListBase {
    DECLARE_DYNCREATE(CXTPListView)
public:
    CXTPListView() : CXTPListBase(GetListCtrl()) {}

protected:
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
};

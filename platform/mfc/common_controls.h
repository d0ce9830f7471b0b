// The common controls: list view, tree view, up-down (spin), track bar (slider), progress bar
// and tab control. They tell their parent through WM_NOTIFY (list, tree, spin, tab) or
// WM_HSCROLL / WM_VSCROLL (slider, and the spin after a change), as in Windows; changes made by
// code do not notify.
#pragma once

#include "mfc/cstr.h"
#include "mfc/wnd.h"

#include <map>

class QProgressBar;
class QSlider;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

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

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;
    QTreeWidget* Tree() const;

private:
    DWORD extendedStyle_ = 0;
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

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;
    QTreeWidget* Tree() const;

private:
    HTREEITEM current_ = nullptr;
};

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNCREATE(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // As in Windows the up arrow moves towards `upper`; the default range is 100 to 0.
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    DWORD GetRange() const { return MAKELONG(WORD(upper_), WORD(lower_)); }
    void GetRange32(int& lower, int& upper) const { lower = lower_, upper = upper_; }
    int SetPos(int position) { return SetPos32(position); }
    int SetPos32(int position);
    int GetPos() const { return MAKELONG(WORD(position_), 0); }
    int GetPos32(BOOL* error = nullptr) const;
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    int SetBase(int base);
    // Steps as the operator would with an arrow: +1 for the up arrow, -1 for the down arrow.
    void Step(int arrow);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;

private:
    void ShowInBuddy();
    int lower_ = 100;
    int upper_ = 0;
    int position_ = 0;
    int base_ = 10;
    HWND buddy_ = 0;
};

class CSliderCtrl : public CWnd {
    DECLARE_DYNCREATE(CSliderCtrl)
public:
    CSliderCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void GetRange(int& minimum, int& maximum) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetRangeMin(int minimum, BOOL redraw = FALSE);
    void SetRangeMax(int maximum, BOOL redraw = FALSE);
    int GetPos() const;
    void SetPos(int position);
    int SetLineSize(int size);
    int GetLineSize() const;
    int SetPageSize(int size);
    int GetPageSize() const;
    void SetTicFreq(int frequency);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;
    QSlider* Slider() const;
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNCREATE(CProgressCtrl)
public:
    CProgressCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Answers the previous position.
    int SetPos(int position);
    int GetPos() const;
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    QProgressBar* Bar() const;

private:
    int step_ = 10;
};

inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;
struct TCITEMA {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};
using TCITEM = TCITEMA;

class CTabCtrl : public CWnd {
    DECLARE_DYNCREATE(CTabCtrl)
public:
    CTabCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Answers the new tab's index, -1 on failure.
    int InsertItem(int index, LPCSTR text);
    int InsertItem(int index, const TCITEMA* item);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL GetItem(int index, TCITEMA* item) const;
    BOOL SetItem(int index, const TCITEMA* item);
    int GetCurSel() const;
    // Answers the previous selection; no notification.
    int SetCurSel(int index);
    BOOL GetItemRect(int index, LPRECT rect) const;
    // With larger FALSE, turns the control's window rectangle into the area its pages show in.
    void AdjustRect(BOOL larger, LPRECT rect) const;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;
    QTabBar* Bar() const;

private:
    int previous_ = -1;
};

// A tool-tip control: windows join it as tools, with a text or LPSTR_TEXTCALLBACK, in which case
// the owner is asked with WM_NOTIFY TTN_NEEDTEXTA (the tool's handle in idFrom, TTF_IDISHWND) each
// time the tip shows. The control itself never shows: Qt shows the tip.
class CToolTipCtrl : public CWnd {
    DECLARE_DYNCREATE(CToolTipCtrl)
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override;
    BOOL Create(CWnd* owner, DWORD style = 0);

    BOOL AddTool(CWnd* tool, LPCSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* tool, UINT_PTR id = 0);
    void UpdateTipText(LPCSTR text, CWnd* tool, UINT_PTR id = 0);
    int GetToolCount() const { return int(tools_.size()); }
    void Activate(BOOL activate) { active_ = activate != FALSE; }
    BOOL IsActive() const { return active_ ? TRUE : FALSE; }
    int SetMaxTipWidth(int width);
    void SetDelayTime(UINT, int) {}
    void RelayEvent(MSG*) {}
    // The text the tip of `tool` shows now (asking the owner for a callback tool); empty when
    // the window is not a tool of this control.
    CString GetTipText(CWnd* tool);
    // The owner's answer for a tool named by `toolId` (a window handle with TTF_IDISHWND).
    CString AskOwner(UINT_PTR toolId, UINT flags);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    struct Tool {
        bool callback;
        CString text;
    };
    std::map<HWND, Tool> tools_;
    bool active_ = true;
    int maxWidth_ = -1;
};

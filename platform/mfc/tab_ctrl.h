// The tab control: a row of tabs; TCN_SELCHANGING and TCN_SELCHANGE go to the parent through
// WM_NOTIFY when the operator picks a tab.
#pragma once

#include "mfc/cstr.h"
#include "mfc/wnd.h"

class QTabBar;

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
    // TCN_SELCHANGING to the parent: FALSE when it keeps the current tab.
    BOOL AskToChange();
    int previous_ = -1;
    bool asked_ = false; // the change under way was asked for (a click asks before it happens)
};

// The tip window: a floating note with a bold title over a body of lines (tabs expand to
// columns), shown near a point after a delay and hidden after a time or when asked.
#pragma once

#include "mfc/wnd.h"

#include <QString>

#include <memory>

class QTimer;
class QWidget;

// Tip styles (bits): a thick border and shadows; drawn as the platform's tool tip.
inline constexpr DWORD xtpTipStyleThickBorder = 0x0001;
inline constexpr DWORD xtpTipStyleAlphaShadow = 0x0002;
inline constexpr DWORD xtpTipStyleDropShadow = 0x0004;

class CXTPTipWindow : public CWnd {
    DECLARE_DYNAMIC(CXTPTipWindow)
public:
    CXTPTipWindow();
    ~CXTPTipWindow() override;
    // A top-level tip window owned by `parent`'s frame.
    BOOL Create(CWnd* parent);

    void SetTipText(LPCSTR title, LPCSTR body);
    CString GetTitle() const;
    CString GetBody() const;
    void SetMargins(CSize margins);
    void SetLineSpace(int space);
    // Shows the tip after `delayMs` below `point` (client coordinates of the parent) and hides
    // it `elapseMs` later (0: stays); `center` centres it on the point; without `showTitle`
    // the body alone shows. `itemRect` is the area the tip belongs to: the tip hides once the
    // pointer is outside it (an empty one: only when asked or after `elapseMs`).
    BOOL ShowTipWindow(const CRect& itemRect, CPoint point, DWORD style = 0, UINT delayMs = 0,
                       UINT elapseMs = 5000, BOOL center = FALSE, BOOL showTitle = TRUE);
    void HideTipWindow();
    BOOL IsTipShown() const;

    struct State;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;

private:
    std::unique_ptr<State> state_;
};

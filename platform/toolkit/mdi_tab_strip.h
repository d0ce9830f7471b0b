// The MDI tab strip: shows a main frame's MDI child windows as tabs above the MDI client, one
// tab per child, captioned with the child's title and following the children as they open,
// close, retitle and activate (Qt's tabbed MDI view under the frame's QMdiArea). Detaching
// returns to free-floating child windows.
#pragma once

#include "mfc/cstr.h"
#include "mfc/win_defs.h"

#include <QMetaObject>

class CMDIChildWnd;
class CMDIFrameWnd;
class QTabBar;

class CMDITabStrip {
public:
    CMDITabStrip() = default;
    ~CMDITabStrip();
    CMDITabStrip(const CMDITabStrip&) = delete;
    CMDITabStrip& operator=(const CMDITabStrip&) = delete;

    // Installs the strip on `frame`'s MDI client. `tabOffset` is the space left before the
    // first tab, in pixels; with `toolTips` each tab's tooltip is its window's full title.
    // FALSE when the frame has no MDI client.
    BOOL Attach(CMDIFrameWnd* frame, BOOL toolTips = FALSE, int tabOffset = 0);
    // Removes the strip; the children become separate windows again.
    void Detach();
    BOOL IsAttached() const;
    // The gap between the tabs and the client's edge: 0 draws the tabs flush, as documents.
    void SetBorderGap(int gap);
    int GetBorderGap() const { return borderGap_; }
    int GetTabOffset() const { return tabOffset_; }

    int GetItemCount() const;
    CString GetItemText(int index) const;
    CString GetItemToolTip(int index) const;
    // The child window of a tab, or null.
    CMDIChildWnd* GetItemFrame(int index) const;
    // The index of the active child's tab, -1 when none.
    int GetCurSel() const;

    QTabBar* TabBar() const;

private:
    void RefreshToolTips() const;

    HWND frame_ = 0;
    bool attached_ = false;
    bool toolTips_ = false;
    int tabOffset_ = 0;
    int borderGap_ = 0;
    QMetaObject::Connection activation_;
};

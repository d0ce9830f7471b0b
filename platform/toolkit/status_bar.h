// The frame's status bar: a row of panes, each shown for an indicator id. A pane whose id is
// ID_SEPARATOR at index 0 is the message pane (the frame's prompts and SetMessageText show
// there) and takes the free width; the others are sized to their text. An indicator pane's
// first text is the string resource of its id; update-UI handlers of the frame (through
// WM_IDLEUPDATECMDUI or OnUpdateCmdUI) set the text (SetText) or blank it (Enable(FALSE)).
#pragma once

#include "mfc/wnd.h"

#include <QString>

#include <vector>

class CFrameWnd;
class QLabel;
class QStatusBar;

// Pane styles for SetPaneInfo.
inline constexpr UINT kStatusPaneNormal = 0x0000;
inline constexpr UINT kStatusPaneNoBorders = 0x0100;
inline constexpr UINT kStatusPaneDisabled = 0x04000000;
inline constexpr UINT kStatusPaneStretch = 0x0800;

class CToolkitStatusBar : public CWnd {
    DECLARE_DYNAMIC(CToolkitStatusBar)
public:
    CToolkitStatusBar();
    ~CToolkitStatusBar() override;

    // Creates the bar at the bottom of `frame` (a main-window frame).
    BOOL Create(CFrameWnd* frame, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_STATUS_BAR);
    // Replaces the panes; FALSE without a window.
    BOOL SetIndicators(const UINT* ids, int count);

    int GetCount() const { return int(panes_.size()); }
    UINT GetItemID(int index) const;
    // The index of the first pane of that id, -1 when none.
    int CommandToIndex(UINT id) const;
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    // `width` is the pane's text width in pixels.
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);

    // Asks `target`'s routing for the update-UI handler of every indicator pane.
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);

    QStatusBar* Bar() const;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Pane {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        QString text;
        QLabel* label = nullptr; // null for the message pane
    };
    bool IsMessagePane(int index) const;
    void ApplyStyle(const Pane& pane) const;

    std::vector<Pane> panes_;
    CFrameWnd* frame_ = nullptr;
};

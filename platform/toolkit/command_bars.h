// The command bars of one frame: its menu bar, its tool bars and their keyboard shortcuts.
// A frame gets them from InitCommandBars (frame_base.h). The state of the bars (which bar is
// shown, where it sits, and the hide flags of each control) and the shortcuts are saved and
// loaded by name in the application profile.
#pragma once

#include "toolkit/shortcut_manager.h"
#include "toolkit/tool_bar.h"

#include "mfc/cmd_target.h"

#include <memory>
#include <vector>

class CFrameWnd;

class CXTPCommandBars : public CCmdTarget {
    DECLARE_DYNCREATE(CXTPCommandBars)
public:
    CXTPCommandBars();
    ~CXTPCommandBars() override;

    // The frame the bars live in; set once by the frame's InitCommandBars.
    void SetSite(CFrameWnd* frame);
    CFrameWnd* GetSite() const { return site_; }

    // The menu bar showing menu `menuId`, titled `title`; null when the menu cannot be shown.
    CXTPMenuBar* SetMenu(LPCSTR title, UINT menuId);
    CXTPMenuBar* GetMenuBar() const { return menuBar_.get(); }

    // A new, empty tool bar; null when the frame cannot hold bars.
    CXTPToolBar* Add(LPCSTR title, BarPosition position = BarPosition::Top);
    int GetCount() const { return int(toolBars_.size()); }
    CXTPToolBar* GetAt(int index) const;
    CXTPToolBar* FindToolBar(LPCSTR title) const;

    // Whether the operator may move the bars (off while the program locks them).
    void SetAllowRearrange(BOOL allow);
    BOOL IsRearrangeAllowed() const { return allowRearrange_; }

    CShortcutManager* GetShortcutManager() { return &shortcuts_; }

    // Saves every bar's visibility, position and the hide flags of its controls, and the
    // shortcuts, under `name`.
    BOOL SaveBarState(LPCSTR name) const;
    // Restores what SaveBarState wrote for the bars and controls that exist now (bars by
    // title, controls by command id). FALSE when nothing readable is saved under `name`.
    BOOL LoadBarState(LPCSTR name);

    // Runs every bar's update-UI against the site frame.
    void UpdateCommandUI();

private:
    CFrameWnd* site_ = nullptr;
    std::unique_ptr<CXTPMenuBar> menuBar_;
    std::vector<std::unique_ptr<CXTPToolBar>> toolBars_;
    CShortcutManager shortcuts_;
    BOOL allowRearrange_ = TRUE;
};

// Tool bars of the command bars: a bar of controls (buttons and separators) in a frame's
// QMainWindow. A button sends WM_COMMAND with its id to the frame, so it reaches the frame's
// message map through the MFC routing (active child first); before that, and whenever the
// application idles (WM_IDLEUPDATECMDUI), each button asks the same routing for its update-UI
// handler, so a handler that disables the command disables the button.
//
// Each control carries hide flags: it is shown only while none is set. The flags are part of
// the saved command-bar state, so a control the operator (or the program) hid stays hidden.
#pragma once

#include "mfc/cstr.h"
#include "mfc/wnd.h"

#include <memory>
#include <vector>

class QAction;
class QToolBar;
class CFrameWnd;
class CXTPCommandBars;
class CXTPToolBar;
class CMenu;
class ToolBarStrip;

// A hide flag the program sets on its own controls (a tool hidden on request); the other bits
// are free for the program's own reasons. A control is visible only while no flag is set.
inline constexpr DWORD kControlHideByRequest = 16;

// Control flags: with kControlFlagManualUpdate, command-UI updates leave the control alone.
inline constexpr DWORD kControlFlagManualUpdate = 8;
// The notification a control sends its frame when clicked (WM_NOTIFY, before WM_COMMAND; a
// non-zero answer means it was handled).
inline constexpr UINT CBN_XTP_EXECUTE = 100;
// The drop effect of a customisation drag that is refused.
inline constexpr DWORD kDropEffectNone = 0;
// Bar types: a tool bar, or a popup (a menu).
inline constexpr int kBarTypeNormal = 1;
inline constexpr int kBarTypePopup = 2;

// Where a bar sits in its frame.
enum class BarPosition { Top, Bottom, Left, Right };

class CXTPControl : public CCmdTarget {
    DECLARE_DYNCREATE(CXTPControl)
public:
    CXTPControl();
    ~CXTPControl() override;

    UINT GetID() const { return id_; }
    CString GetCaption() const;
    void SetCaption(LPCSTR caption);
    CString GetTooltip() const;
    void SetTooltip(LPCSTR tooltip);
    // The status-bar text while the pointer rests on the control.
    CString GetDescription() const;
    void SetDescription(LPCSTR description);

    DWORD GetHideFlags() const { return hideFlags_; }
    void SetHideFlags(DWORD flags);
    void SetHideFlag(DWORD flag, BOOL hide);
    // Shown: no hide flag set.
    BOOL IsVisible() const { return hideFlags_ == 0; }

    BOOL GetEnabled() const;
    void SetEnabled(BOOL enabled);
    BOOL GetChecked() const;
    void SetChecked(BOOL checked);

    // Acts as a click: the command goes to the bar's frame (nothing when disabled or hidden).
    void Execute();

    CXTPToolBar* GetParent() const { return parent_; }
    QAction* GetAction() const { return action_; }
    // The control's place in its bar (-1 outside one).
    int GetIndex() const;

    // The program's own word on the control.
    DWORD GetTag() const { return tag_; }
    void SetTag(DWORD tag) { tag_ = tag; }
    DWORD GetFlags() const { return flags_; }
    void SetFlags(DWORD flags) { flags_ = flags; }
    int GetIconId() const { return iconId_; }
    void SetIconId(int iconId);
    // A separator goes before a control that begins a group.
    BOOL GetBeginGroup() const { return beginGroup_; }
    void SetBeginGroup(BOOL beginGroup);
    // Temporary controls are not kept in the saved bar state.
    BOOL IsTemporary() const { return temporary_; }

    // ---- Hooks of controls with a behaviour of their own ----
    // Runs before the bar lays itself out.
    virtual void OnBeforeBarLayout() {}
    // Whether a customisation drag may drop the control on `bar`; a refusal sets `effect`.
    virtual BOOL IsCustomizeDragOverAvail(CXTPToolBar* bar, DWORD& effect);
    // A new control of the same class carrying this one's settings (not yet in a bar).
    virtual CXTPControl* Clone(BOOL recursive) const;

protected:
    // Copies the settings that a clone carries.
    void CopyTo(CXTPControl* other) const;

private:
    friend class CXTPToolBar;
    QAction* action_ = nullptr;    // owned by the bar's widget
    QAction* separator_ = nullptr; // the group's separator, when the control begins one
    CXTPToolBar* parent_ = nullptr;
    UINT id_ = 0;
    DWORD hideFlags_ = 0;
    DWORD tag_ = 0;
    DWORD flags_ = 0;
    int iconId_ = 0;
    BOOL beginGroup_ = FALSE;
    BOOL temporary_ = FALSE;
};

// What a control's WM_NOTIFY carries.
struct NMXTPCONTROL {
    NMHDR hdr;
    CXTPControl* pControl = nullptr;
};

class CXTPControlButton : public CXTPControl {
    DECLARE_DYNCREATE(CXTPControlButton)
};

class CXTPToolBar : public CWnd {
    DECLARE_DYNAMIC(CXTPToolBar)
public:
    CXTPToolBar();
    ~CXTPToolBar() override;

    // Makes the bar's window in `frame` at `position`. A main window frame docks it; any other
    // frame (an MDI child) gives it a fixed strip along that edge.
    BOOL CreateBar(CFrameWnd* frame, LPCSTR title, BarPosition position, CXTPCommandBars* owner);

    // Fills the bar from the tool-bar resource: one button per command id (captions and
    // tooltips from the string of the same id, "prompt\ntooltip"), 0 a separator; icons are
    // cut from the resource's bitmap strip when `loadIcons` is set. Replaces what was there.
    BOOL LoadToolBar(UINT resourceId, BOOL loadIcons = TRUE);
    // Appends (before < 0) or inserts a button.
    CXTPControl* AddButton(UINT id, LPCSTR caption, int before = -1);
    void AddSeparator();
    // Inserts `control` (a button of command `id`) at `before` (< 0: at the end).
    CXTPControl* InsertControl(std::unique_ptr<CXTPControl> control, UINT id, LPCSTR caption,
                               int before = -1);
    // A button right after `after`; a temporary one is not saved with the bar.
    CXTPControl* AddControlAfter(CXTPControl* after, UINT id, LPCSTR caption, BOOL temporary);
    void RemoveControl(int index);
    // Customisation: the operator rearranges the bar's controls.
    void SetCustomizeMode(BOOL on);
    BOOL IsCustomizeMode() const { return customizeMode_; }
    int GetBarType() const { return barType_; }
    void SetBarType(int type) { barType_ = type; }

    int GetControlCount() const { return int(controls_.size()); }
    CXTPControl* GetControl(int index) const;
    // The first control with that command id, or null.
    CXTPControl* FindControl(UINT id) const;

    CString GetTitle() const { return title_; }
    void SetTitle(LPCSTR title);
    BOOL IsVisible() const;
    void SetVisible(BOOL visible);
    BarPosition GetPosition() const;
    void SetPosition(BarPosition position);
    // Whether the operator may drag the bar around.
    void SetMovable(BOOL movable);
    // The bar's own menu entry that would open a customisation dialog (none is offered).
    void EnableCustomizeEntry(BOOL enable) { customizeEntry_ = enable; }
    BOOL IsCustomizeEntryEnabled() const { return customizeEntry_; }

    // Asks `target`'s routing for every shown button's update-UI handler; buttons without any
    // handler are disabled when `disableIfNoHandler` is set. A hidden button is updated when it
    // shows again.
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);
    // Brings the buttons' visibility and state up to date (after hide flags changed).
    void OnInitialUpdate();
    // Lays the bar out again (each control's layout hook first) and repaints it.
    void Refresh();

    CXTPCommandBars* GetCommandBars() const { return owner_; }
    QToolBar* Bar() const;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    friend class CXTPControl;
    friend class ToolBarStrip;
    CXTPControl* Insert(std::unique_ptr<CXTPControl> control, int before, bool separator = false);
    // Shows each separator that stands between shown buttons, one where several meet.
    void ShowSeparatorsBetweenGroups();
    void SendCommand(UINT id);
    CFrameWnd* TargetFrame() const;
    // One control's update-UI pass; false when a handler closed the frame or the bar.
    bool UpdateControl(CXTPControl& control, CFrameWnd* target, BOOL disableIfNoHandler);

    std::vector<std::unique_ptr<CXTPControl>> controls_;
    // The strip that holds the bar in a frame without docking; it goes with its window.
    ToolBarStrip* strip_ = nullptr;
    CFrameWnd* frame_ = nullptr;
    HWND frameHandle_ = 0;
    CXTPCommandBars* owner_ = nullptr;
    CString title_;
    BarPosition creatingPosition_ = BarPosition::Top;
    BOOL customizeEntry_ = TRUE;
    BOOL customizeMode_ = FALSE;
    int barType_ = kBarTypeNormal;
    bool layingOut_ = false;
};

// The frame's menu bar as a command bar: the frame's own menu (shown by the frame, which
// switches it with the active MDI child) under a title, as one window that takes a font.
class CXTPMenuBar : public CWnd {
    DECLARE_DYNAMIC(CXTPMenuBar)
public:
    CXTPMenuBar();
    ~CXTPMenuBar() override;

    // Wraps `frame`'s menu bar and shows the menu `menuId` there unless the frame already
    // shows its own menu of that id. FALSE when the frame has no menu bar or no module has
    // the menu.
    BOOL Attach(CFrameWnd* frame, LPCSTR title, UINT menuId);
    CString GetTitle() const { return title_; }

private:
    CString title_;
    std::unique_ptr<CMenu> menu_;
};

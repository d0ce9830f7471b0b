// The common controls: list view, tree view, up-down (spin), track bar (slider), progress bar
// and tab control. They tell their parent through WM_NOTIFY (list, tree, spin, tab) or
// WM_HSCROLL / WM_VSCROLL (slider, and the spin after a change), as in Windows; changes made by
// code do not notify.
#pragma once

#include "mfc/list_ctrl.h"
#include "mfc/range_controls.h"
#include "mfc/tab_ctrl.h"
#include "mfc/tree_ctrl.h"

#include <map>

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

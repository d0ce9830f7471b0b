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

// Answering a tool-tip text request (WM_NOTIFY TTN_NEEDTEXTA) by the id of the control it asks
// about. A window answers every request it is sent: it is taken (TRUE, result 0) with the text
// emptied first, and only a request for a tool window with an id gets a text, so a request that
// is not the window's own shows no tip and no other handler gives it a stale one.
//
// The id of the control the request names; 0 when there is nothing to answer (no request,
// another notification, a tool that is not a window, a window without an id).
UINT ToolTipRequestControl(NMHDR* header, LRESULT* result);
// Gives the request its text: in the request's own buffer when it fits, otherwise by pointer to a
// copy that lasts until the next long text.
void SetToolTipRequestText(NMHDR* header, const char* text);
// The whole answer, with `textOf(id)` giving the text (a std::string or CString).
template <typename TextOf> BOOL AnswerToolTipRequest(NMHDR* header, LRESULT* result, TextOf&& textOf) {
    if (const UINT id = ToolTipRequestControl(header, result)) {
        const auto text = textOf(id);
        SetToolTipRequestText(header, text.c_str());
    }
    return TRUE;
}

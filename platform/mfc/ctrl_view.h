// Views that are a control: CTreeView shows a CTreeCtrl, CListView a CListCtrl, filling the
// view. The view's style bits below WS_* (TVS_*, LVS_*) go to the control. The control's
// notifications come back to the view's own map as reflected entries (ON_NOTIFY_REFLECT), as
// they would for a view that is the control; those it does not handle go on to the frame, as
// from the view.
#pragma once

#include "mfc/list_ctrl.h"
#include "mfc/tree_ctrl.h"
#include "mfc/view.h"

class CCtrlView : public CView {
    DECLARE_DYNAMIC(CCtrlView)
public:
    // The control's window; null before the view is created.
    CWnd* GetControl() const;

protected:
    explicit CCtrlView(CWnd& control) : control_(control) {}
    virtual BOOL CreateControl(DWORD style, const RECT& rect, UINT id) = 0;
    void OnDraw(CDC*) override {}
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CWnd& control_;
};

class CTreeView : public CCtrlView {
    DECLARE_DYNCREATE(CTreeView)
public:
    CTreeView() : CCtrlView(tree_) {}
    CTreeCtrl& GetTreeCtrl() { return tree_; }
    const CTreeCtrl& GetTreeCtrl() const { return tree_; }

protected:
    BOOL CreateControl(DWORD style, const RECT& rect, UINT id) override {
        return tree_.Create(style, rect, this, id);
    }

private:
    CTreeCtrl tree_;
};

class CListView : public CCtrlView {
    DECLARE_DYNCREATE(CListView)
public:
    CListView() : CCtrlView(list_) {}
    CListCtrl& GetListCtrl() { return list_; }
    const CListCtrl& GetListCtrl() const { return list_; }

protected:
    BOOL CreateControl(DWORD style, const RECT& rect, UINT id) override {
        return list_.Create(style, rect, this, id);
    }

private:
    CListCtrl list_;
};

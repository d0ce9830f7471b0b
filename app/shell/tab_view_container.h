// A view showing other views (or any windows) as the pages of a tab control; choosing a tab
// makes its page the frame's active view.
#pragma once

#include "mfc/view.h"
#include "toolkit/tab_control.h"

#include <string>
#include <utility>
#include <vector>

inline constexpr UINT kTabControlId = 28507;
// The child id of the first page CreateView makes; later ones count up.
inline constexpr UINT kFirstPaneId = 0xE900;

// The right-click menu of a page: the first popup of menu resource `menuId` (0 removes it), for
// the pages of class `className`; its commands go to the frame that holds the container. The
// modules that bring a page's commands register its menu at install.
void RegisterPaneMenu(const char* className, UINT menuId);
// Every class that has a pane menu, with the menu (the class check wants each class in a table
// of pane classes).
std::vector<std::pair<std::string, UINT>> RegisteredPaneMenus();
// The menu registered for `page`'s class, 0 when none.
UINT PaneMenuOf(const CWnd* page);

class CTabViewContainer : public CView {
    DECLARE_DYNCREATE(CTabViewContainer)
public:
    CTabViewContainer();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;

    virtual BOOL AddView(CWnd* window, LPCSTR caption, int image = -1);
    virtual BOOL CreateView(const CRuntimeClass* viewClass, CCreateContext* context, LPCSTR caption,
                            int image = -1);
    virtual BOOL RemoveViewAt(int index, BOOL destroy);
    virtual BOOL RemoveView(CWnd* window, BOOL destroy);
    virtual CWnd* GetView(int index) const;
    virtual int GetViewCount() const;
    virtual CWnd* GetActiveView() const;
    virtual int GetActiveIndex() const;
    virtual void GetTabRect(CRect& rect) const;
    virtual CString GetCaption(int index) const;
    virtual void SetCaption(int index, LPCSTR caption);
    virtual BOOL SetActiveView(CWnd* window);
    virtual BOOL SetActiveIndex(int index);
    virtual void UpdateDocumentFrames();

    CXTPTabControl& GetTabControl() { return tabs_; }
    int initialUpdate = 0;

protected:
    void OnDraw(CDC*) override {}
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    int OnMouseActivate(CWnd* desktopWnd, UINT hitTest, UINT message);
    // A right click in a page, or the menu key there, opens the page's menu.
    void OnContextMenu(CWnd* window, CPoint point);
    void OnSelectionChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CXTPTabControl tabs_;
};

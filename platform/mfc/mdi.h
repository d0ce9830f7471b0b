// MDI on QMdiArea: CMDIFrameWnd is the main frame, whose client area (the MDI client window)
// holds the CMDIChildWnd frames. Commands go to the active child first (its view, document and
// frame), then the main frame. While a child is active the main frame shows the menu of its
// document template, when there is one. Cascade, tile, next and the tabbed arrangement are
// messages to the MDI client (WM_MDICASCADE, WM_MDITILE, WM_MDINEXT) or the calls below.
// The Window menu (the pop-up holding the ID_WINDOW_* commands) ends with a numbered list of
// the open children, the active one checked, rebuilt each time the menu opens.
#pragma once

#include "mfc/frame.h"

#include <QPointer>

#include <map>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

class CMDIChildWnd;

// The MDI client window: the central window of the MDI frame.
class CMDIClientWnd : public CWnd {
    DECLARE_DYNAMIC(CMDIClientWnd)
public:
    QMdiArea* Area() const;
    // The active child window (WM_MDIGETACTIVE), and whether it is maximized.
    CMDIChildWnd* ActiveChild(BOOL* maximized = nullptr) const;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QWidget* GetChildHost() const override;
    QWidget* GetClientWidget() const override;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
};

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDINext();
    void MDIPrev();
    void MDICascade();
    // MDITILE_HORIZONTAL stacks the children one above the other, MDITILE_VERTICAL side by side.
    void MDITile(int how = MDITILE_HORIZONTAL);
    void MDIMaximize(CWnd* child);
    void MDIRestore(CWnd* child);
    void MDISetTabbed(BOOL tabbed);
    BOOL MDIIsTabbed() const;
    std::vector<CMDIChildWnd*> MDIGetChildren() const;

    CMDIClientWnd* GetMDIClient() const { return m_pMDIClient; }
    HWND m_hWndMDIClient = 0;

    CFrameWnd* GetActiveFrame() override;
    // The active child's routing first, then this frame's.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;

protected:
    void OnWindowCascade();
    void OnWindowTileHorz();
    void OnWindowTileVert();
    void OnWindowNext();
    void OnUpdateMDIWindowCmd(CCmdUI* cmdUI);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    void OnWindowListChoice(UINT id);
    // "More Windows...": the operator picks any window from a list of all of them.
    void OnWindowMore();
    DECLARE_MESSAGE_MAP()

private:
    friend class CMDIChildWnd;
    friend class ActiveWindowKeeper;
    friend class MdiReactivationWatch;
    // The main window made active again (a box, a dialog or a tool window gone, another program
    // left) gives the keyboard to the active child when the control it holds as focused is gone,
    // hidden, disabled or in another child: Qt would give it to the first control it finds, or
    // to that other child's, and bring that control's window forward. `before` is the control
    // that had it when the window was left.
    void KeepKeyboardInActiveChild(QWidget* before);
    // Gives the main window's keyboard focus to `preferred` when it is a control of `child` that
    // can take it, else to the child's view.
    static void GiveKeyboardTo(CMDIChildWnd* child, QWidget* preferred);
    // Shows the active child's menu, or the frame's own.
    void UpdateMenuForActiveChild();
    // Follows Qt's current child after one has gone.
    void RefreshActiveChild();
    void OnSubWindowActivated(QMdiSubWindow* window);
    // Replaces the list of children at the end of the Window menu.
    void UpdateWindowList(CMenu* popup);
    std::vector<CMDIChildWnd*> VisibleChildren() const;
    // Activates a child chosen by the operator, restoring it when minimised; nothing when gone.
    void BringChildForward(HWND hwnd);

    // The children the Window menu's entries stand for, in the order of their commands.
    std::vector<HWND> windowList_;
    // Each child's opener: the child active when it was made. When the active child goes, its
    // opener comes back, not whichever child Qt's order gives; a gone opener hands its place to
    // its own.
    std::map<HWND, HWND> openers_;
    void ForgetOpener(HWND child);

    CMDIClientWnd* m_pMDIClient = nullptr;
    HWND activeChild_ = 0;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // The parent is the MDI frame (null: the application's main window).
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                DWORD exStyle = 0, CCreateContext* context = nullptr) override;
    BOOL LoadFrame(UINT resourceId,
                   DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;

    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy() { DestroyWindow(); }
    void MDIMaximize();
    void MDIRestore();
    // The menu shown while this child is active (its template's), or null for the frame's own.
    CMenu* GetSharedMenu() const { return sharedMenu_; }
    void SetSharedMenu(CMenu* menu) { sharedMenu_ = menu; }

    void ActivateFrame(int cmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void ApplyWindowText(const CString& text) override;
    void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    // Whether this window was made before the other one.
    bool OpenedBefore(const CMDIChildWnd* other) const;
    CMenu* sharedMenu_ = nullptr;
    HWND frameHandle_ = 0;
    HWND ownHandle_ = 0; // for the frame's list of openers, after m_hWnd is cleared
};

// Held while a modal box or dialog is up: the window the operator was in comes back when it
// goes. While the main window is inactive its keyboard focus may be taken from that window (the
// focused control closed, another window's control focused); reactivated, Qt would give the
// focus to the first control it finds and bring that control's window forward. So the window
// active before is made active again, and the main window's focus put back in it, unless the
// modal's answer closed it or opened another window.
class ActiveWindowKeeper {
public:
    ActiveWindowKeeper();
    ~ActiveWindowKeeper();
    ActiveWindowKeeper(const ActiveWindowKeeper&) = delete;
    ActiveWindowKeeper& operator=(const ActiveWindowKeeper&) = delete;

private:
    HWND frame_ = 0;
    HWND child_ = 0;
    std::vector<HWND> before_;
    QPointer<QWidget> focus_;
};

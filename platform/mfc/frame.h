// CFrameWnd: a frame window on QMainWindow, with its menu bar, accelerators, title and active
// view. Commands from the menu or the accelerators go, as in MFC, to the active view (and its
// document), then the frame, then the application.
#pragma once

#include "mfc/wnd.h"

#include <memory>
#include <vector>

class CDocTemplate;
class CDocument;
class CMenu;
class CView;
class QMainWindow;
class QShortcut;

// What a frame being created needs to make its view.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;

    // Title from the string resource `resourceId` (its first '\n'-separated part), menu,
    // accelerators and icon of the same id from the resource chain.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    virtual BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                        DWORD exStyle = 0, CCreateContext* context = nullptr);

    virtual CView* GetActiveView() const { return m_pViewActive; }
    virtual void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The frame whose view has the focus: this frame, or the active MDI child of an MDI frame.
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void ActivateFrame(int cmdShow = -1);
    virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    // Places the view pane (AFX_IDW_PANE_FIRST) over the client area.
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    void SetTitle(LPCSTR title) { m_strTitle = title ? title : ""; }
    CString GetTitle() const { return m_strTitle; }
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    void EnableDocking(DWORD alignment) { dockingAlignment_ = alignment; }
    DWORD GetDockingAlignment() const { return dockingAlignment_; }
    virtual void SetMessageText(LPCSTR text);
    void SetMessageText(UINT id);
    // Shows `text` in the status bar's message pane for `milliseconds`, then clears it (a
    // later message replaces it sooner); nothing without a status bar.
    void ShowMessageFor(LPCSTR text, int milliseconds);
    virtual void GetMessageString(UINT id, CString& message) const;

    // The menu shown in the frame's menu bar (a copy of the frame's or a template's menu).
    CMenu* GetMenu() const { return currentMenu_; }
    // Shows `menu` (kept by the caller) in the menu bar; null shows the frame's own menu.
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar() {}
    CMenu* GetDefaultMenu() const { return defaultMenu_.get(); }
    // Installs the accelerator table with that id; FALSE when no module has it.
    BOOL LoadAccelTable(UINT resourceId);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The frame's own map, and the application, which the frame's routing asks last.
    bool HasOwnCommandHandler(UINT nID) const override;
    // The central area under the menu bar (and the frame's bars).
    QWidget* GetClientWidget() const override;
    QWidget* GetChildHost() const override;

    BOOL m_bAutoMenuEnable = TRUE;
    UINT m_nIDHelp = 0;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;
    void PostNcDestroy() override;
    // The main window of the frame (null for a frame that is not a QMainWindow).
    QMainWindow* MainWindow() const;
    // Connects a menu's pop-ups to the frame: update-UI before they open, WM_COMMAND when an
    // item is chosen.
    void ConnectMenu(CMenu* menu);

    int OnCreate(LPCREATESTRUCT cs);
    void OnClose();
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* oldWnd);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    // The CAP, NUM and SCRL indicators: lit while their lock is on.
    void OnUpdateKeyIndicator(CCmdUI* cmdUI);
    DECLARE_MESSAGE_MAP()

    CView* m_pViewActive = nullptr;
    CString m_strTitle;

private:
    friend class CMDIChildWnd;
    friend class CMDIFrameWnd;
    void ShowMenu(CMenu* menu);

    QWidget* client_ = nullptr;
    std::unique_ptr<CMenu> defaultMenu_;
    CMenu* currentMenu_ = nullptr;
    std::vector<QShortcut*> shortcuts_;
    DWORD dockingAlignment_ = 0;
    CCreateContext* creatingContext_ = nullptr;
};

// A small floating frame (a tool window) such as a status window that stays above its owner.
inline constexpr DWORD MFS_SYNCACTIVE = 0x00000100;
inline constexpr DWORD MFS_THICKFRAME = 0x00000400;
inline constexpr DWORD MFS_MOVEFRAME = 0x00000800;
inline constexpr DWORD MFS_4THICKFRAME = 0x00001000;
inline constexpr DWORD MFS_BLOCKSYSMENU = 0x00002000;

class CMiniFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniFrameWnd)
public:
    CMiniFrameWnd() = default;
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent = nullptr,
                UINT id = 0);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, const RECT& rect,
                  CWnd* parent = nullptr, UINT id = 0);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
};

// CWnd: a window. It owns a Qt widget and a 32-bit HWND from platform/win's handle table, so
// PostMessage from any thread (Engine's notifications) reaches its message map through Qt's
// event loop, and SendMessage calls it at once. Qt's own events (paint, size, close, focus,
// keyboard, mouse) arrive as the matching WM_* messages; a message the map does not handle,
// or whose handler calls the base (Default), gets Qt's default behaviour.
//
// Lifetime follows Windows: DestroyWindow sends WM_DESTROY, destroys the child windows, frees
// the handle and the widget, then calls PostNcDestroy (frames and views delete themselves
// there). A CWnd without a window answers every call harmlessly (0, empty, FALSE), so code
// that binds an absent control keeps working.
#pragma once

#include "mfc/cmd_target.h"
#include "mfc/cstr.h"
#include "mfc/gdi.h"
#include "mfc/geometry.h"
#include "win/dialogs.h"

#include <memory>
#include <vector>

class QEvent;
class QRect;
class QObject;
class QWidget;
class CDataExchange;
class CDC;
class CFrameWnd;
class CMenu;
struct CCreateContext;

class CWnd;

// A tool of a tool-tip: the window it belongs to and the text, or LPSTR_TEXTCALLBACK to ask the
// owner with TTN_NEEDTEXT when the tip is shown.
inline LPSTR const LPSTR_TEXTCALLBACK = reinterpret_cast<LPSTR>(static_cast<std::intptr_t>(-1));
struct TOOLINFOA {
    UINT cbSize = sizeof(TOOLINFOA);
    UINT uFlags = 0;
    HWND hwnd = 0;
    UINT_PTR uId = 0;
    RECT rect;
    HMODULE hinst = nullptr;
    LPSTR lpszText = nullptr;
    LPARAM lParam = 0;
};
using TOOLINFO = TOOLINFOA;

// Scroll-bar messages name the control that sent them; a slider sends them too.
using CScrollBar = CWnd;
using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = 0;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // True while this object exists; false once it is deleted. A frame deletes itself when its
    // window goes, also when its creation fails, so its creator asks this before deleting it.
    std::shared_ptr<const bool> LifeToken() const;

    // Insertion places for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // ---- Creation and destruction ----
    // `rect` is in the parent's client coordinates (screen coordinates for a top-level window);
    // CW_USEDEFAULT in left lets Qt place it.
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, CCreateContext* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, void* createParam = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

    // Takes over the window of `hwnd` from the object that holds it (a control the dialog
    // template made), so this object's map receives its messages. FALSE when there is no such
    // window or this object already has one.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Gives the window back to a plain object of the class it had; answers its handle.
    HWND UnsubclassWindow();

    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    // The window whose widget is `widget` or, failing that, the nearest one containing it.
    static CWnd* FromWidget(const QWidget* widget);

    // ---- The Qt side ----
    QWidget* GetWidget() const;
    // The client area: what GetClientRect measures and what WM_PAINT paints.
    virtual QWidget* GetClientWidget() const;
    // Where child windows go.
    virtual QWidget* GetChildHost() const;

    // ---- Identity ----
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    // The window class name: "Button", "Edit", "Static", "ComboBox", ... for controls, the name
    // given at creation otherwise.
    CString GetClassName() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

    // ---- Family ----
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    CWnd* GetTopLevelParent() const;
    // The child window with that id; null when there is none.
    CWnd* GetDlgItem(int id) const;
    // GW_CHILD, GW_HWNDFIRST/LAST/NEXT/PREV (siblings in creation order), GW_OWNER.
    CWnd* GetWindow(UINT command) const;
    CWnd* GetNextWindow(UINT flag = GW_HWNDNEXT) const { return GetWindow(flag); }
    std::vector<CWnd*> GetChildren() const;
    BOOL IsChild(const CWnd* wnd) const;

    // ---- Messages ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                  BOOL onlyPermanent = FALSE);
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The message currently being handled on this thread.
    static const MSG* GetCurrentMessage();
    // Fires a numbered control event at the parent's event sink map.
    BOOL FireControlEvent(int eventNumber, EventArgs args);

    // Routes commands through the window's map (views add their document, frames their view).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // ---- Timers ----
    // Starts (or re-arms) timer `id`: WM_TIMER every `elapseMs` (at least 10 ms), or `proc`.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
    // Answers whether the timer was running.
    BOOL KillTimer(UINT_PTR id);

    // ---- Text ----
    void SetWindowText(LPCSTR text);
    int GetWindowText(LPSTR buffer, int maxCount) const;
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, CString& text) const;
    int GetDlgItemText(int id, LPSTR buffer, int maxCount) const;
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // Fills list box `listBoxId` with the files matching `pathSpec` ("folder/*.lst", a folder,
    // or a pattern) and, with DDL_DIRECTORY, the folders as "[name]" ("[..]" for the parent).
    // A relative path pattern is taken in the folder the list box shows (at first the documents
    // folder); the program's working folder never changes. The static `staticPathId` (0: none)
    // shows the folder; `pathSpec` keeps the pattern alone. 0 when the folder cannot be read.
    int DlgDirList(LPSTR pathSpec, int listBoxId, int staticPathId, UINT fileType);
    // The list box's selection as a path pattern for DlgDirList: a folder's name ends in "/" and
    // answers TRUE, a file's name answers FALSE.
    BOOL DlgDirSelect(LPSTR text, int size, int listBoxId);
    int GetCheckedRadioButton(int firstId, int lastId) const;

    // ---- Showing, enabling, placing ----
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    // Screen coordinates of the whole window.
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void BringWindowToTop();

    // ---- Focus and capture ----
    static CWnd* GetFocus();
    CWnd* SetFocus();
    static CWnd* GetCapture();
    // The window under a point of the screen: the deepest visible child of the top-level
    // window there (the active one when windows overlap), across every frame of the program.
    static CWnd* WindowFromPoint(POINT point);
    CWnd* SetCapture();
    static CWnd* GetActiveWindow();
    CWnd* SetActiveWindow();

    // ---- Painting ----
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT) {}
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr, UINT flags = RDW_INVALIDATE);
    void SetRedraw(BOOL redraw = TRUE);
    void ScrollWindow(int dx, int dy, LPCRECT rect = nullptr, LPCRECT clip = nullptr);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    void DragAcceptFiles(BOOL accept = TRUE);

    // ---- Data exchange ----
    // Runs DoDataExchange; FALSE when a value failed its check (the control gets the focus).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

    // ---- Tool tips ----
    // Shows tips for the child controls: the window is asked for each text with TTN_NEEDTEXT
    // (from a tool-tip control of id 0, the tool's handle in idFrom, TTF_IDISHWND).
    BOOL EnableToolTips(BOOL enable = TRUE);
    // The tool under `point` (client coordinates): by default the child control there, as a
    // callback tool named by its handle. -1 when there is none.
    virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* info) const;

    // ---- The window procedure ----
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // TRUE for a window whose OnCommand takes commands outside its message map: no query can
    // tell which, so the enabling of its buttons is left to it.
    virtual BOOL DispatchesCommandsItself() const { return FALSE; }
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A control's chance to handle the notification it sends its parent (WM_COMMAND, WM_NOTIFY,
    // WM_CTLCOLOR*) through its reflected entries; TRUE keeps it from the parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    // The default handling of the message being handled now.
    LRESULT Default();
    virtual void PostNcDestroy();

    // Makes this window's Qt widget. The default is a plain widget; controls, frames, dialogs
    // and views make their own kind. A top-level window gets a null parent.
    virtual QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget);
    // Called once, when the widget exists with its text and the handle is registered, before
    // WM_CREATE: controls connect their Qt signals here (through the handle, so the connection
    // follows the window when another object subclasses it).
    virtual void OnWidgetAttached() {}
    // Called on the parent when a child window has been made (with its id), before its WM_CREATE.
    virtual void OnChildWindowCreated(CWnd*) {}
    // Text of the window: a control shows it; a top-level window's title.
    virtual void ApplyWindowText(const CString& text);
    virtual CString ReadWindowText() const;
    // Registers the widget as this window's: handle, bridge, id and class name. Used by
    // creation and by code that wraps a widget made elsewhere.
    void AttachWidget(QWidget* widget, bool ownsWidget, const CREATESTRUCT& cs);
    // Watches another widget for paint, size, mouse and keyboard events of this window (the
    // viewport of a scrolling view).
    void WatchWidget(QWidget* widget, unsigned roles);
    // A control telling its parent: WM_COMMAND with a notification code, or WM_NOTIFY (the
    // header's sender fields are filled in). 0 without a parent.
    LRESULT NotifyParentCommand(UINT code);
    LRESULT NotifyParent(NMHDR& header);
    // Marks an object made by a dialog template for a control nobody bound: it deletes itself
    // when its window goes.
    void SetAutoDelete(bool autoDelete);

    // ---- Default message handlers (each does the default processing) ----
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    void OnKeyUp(UINT key, UINT repeatCount, UINT flags);
    void OnChar(UINT character, UINT repeatCount, UINT flags);
    void OnSysKeyDown(UINT key, UINT repeatCount, UINT flags);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnRButtonDblClk(UINT flags, CPoint point);
    void OnMButtonDown(UINT flags, CPoint point);
    void OnMButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnShowWindow(BOOL show, UINT status);
    void OnHScroll(UINT code, UINT position, CScrollBar* scrollBar);
    void OnVScroll(UINT code, UINT position, CScrollBar* scrollBar);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    int OnMouseActivate(CWnd* desktopWnd, UINT hitTest, UINT message);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnSettingChange(UINT flags, LPCSTR section);
    void OnCaptureChanged(CWnd* wnd);
    void OnEnable(BOOL enable);
    void OnGetMinMaxInfo(MINMAXINFO* info);

private:
    struct Private;
    friend class WndBridge;
    friend struct WndAccess;

    // Runs WindowProc with the message recorded as current, so Default() and DefWindowProc
    // know it; `fromQt` marks a message made from a Qt event, whose default is Qt's own
    // handling (reported through `passToQt`).
    LRESULT CallWindowProc(UINT message, WPARAM wParam, LPARAM lParam, bool fromQt, bool* passToQt);
    bool HandleWidgetEvent(QObject* watched, QEvent* event, unsigned roles);
    void DestroyWindowImpl(bool fromDestructor);
    void DetachWidget();
    void DispatchTimer(UINT_PTR id);
    void ApplyControlColors(const QRect& area);

    std::unique_ptr<Private> d_;
};

// A window's handle, or none for no window (a box without an owner).
inline HWND HandleOf(const CWnd* window) {
    return window ? window->GetSafeHwnd() : 0;
}

// Releases the mouse capture, telling the window that had it.
BOOL ReleaseCapture();
// The low bit: a lock key (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL) is on, as far as the program has
// seen it pressed; the high bit: VK_SHIFT, VK_CONTROL or VK_MENU is held.
SHORT GetKeyState(int virtualKey);
// The control id of the window with that handle (0 when there is none), as tool-tip handlers
// read it from a notification's idFrom.
int GetDlgCtrlID(HWND hwnd);

#include "mfc/wnd_messages.h"

/*
 * Implements frame windows on top of QMainWindow, or on a plain widget when the frame sits inside
 * another window. LoadFrame prepares the title and menu, Create leads to OnCreate, which shows the
 * menu, makes the view and lays out the panes, and accelerators follow once the widget exists.
 * Menu choices and shortcuts come back as WM_COMMAND, and OnCmdMsg offers commands to the active
 * view, the frame and the application in turn. Handlers may destroy the frame, so Qt callbacks and
 * longer methods hold its window handle and look it up again before going on.
 */
#include "mfc/precompiled.h"

#include "mfc/frame.h"

#include "mfc/cmd_ui.h"
#include "mfc/control_bar.h"
#include "mfc/document.h"
#include "mfc/menu.h"
#include "mfc/resources.h"
#include "mfc/view.h"
#include "mfc/win_app.h"
#include "mfc/wnd_internal.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {

// Set on a popup's QMenu to the handle of the frame it is connected to, so that ConnectMenu does
// not connect it to the same frame twice.
const char* const kMenuOwnerProperty = "veltrimMenuOwner";

// The first line of a frame's string resource is its title.
CString TitleOf(UINT resourceId) {
    CString text;
    AfxLoadString(resourceId, text);
    const int end = text.Find('\n');
    return end < 0 ? text : text.Left(end);
}

QKeySequence SequenceOf(const ACCEL& accel) {
    // Virtual keys are translated to Qt's codes; otherwise the character code itself serves as the
    // key. The modifier bits lie above the key codes, so they can be OR-ed in. A key without a
    // translation gives an empty sequence, which LoadAccelTable skips.
    int key = (accel.fVirt & FVIRTKEY) ? mfc_internal::QtKeyOf(accel.key) : int(accel.key);
    if (!key) return {};
    if (accel.fVirt & FSHIFT) key |= Qt::SHIFT;
    if (accel.fVirt & FCONTROL) key |= Qt::CTRL;
    if (accel.fVirt & FALT) key |= Qt::ALT;
    return QKeySequence(key);
}

} // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

QWidget* CFrameWnd::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "AfxFrameOrView";
    // An embedded frame is no QMainWindow, so MainWindow() returns null for it, and the menu bar
    // and status bar code does nothing.
    if (parentWidget) {
        // A frame inside another window: the client area is the frame itself.
        auto* widget = new QWidget(parentWidget);
        client_ = widget;
        return widget;
    }
    auto* window = new QMainWindow;
    // Qt must not end the program when its last window closes; PostNcDestroy decides that by
    // posting the quit message.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    client_ = new QWidget(window);
    window->setCentralWidget(client_);
    // Only the width is tested: without a usable one, both dimensions take the default size.
    if (!(cs.cx > 0 && cs.cx != CW_USEDEFAULT)) window->resize(800, 600);
    return window;
}

void CFrameWnd::OnWidgetAttached() {
    QMainWindow* window = MainWindow();
    if (!window) return;
    // The connection captures the handle, not `this`, so a message posted just before the frame
    // goes away does not refer to a deleted object.
    const HWND self = m_hWnd;
    // Menu items chosen in the menu bar (any depth) come back as commands to this frame. They
    // are posted, as a menu's commands are once the menu has closed: a command may destroy the
    // frame, and with it the menu that is still handling the choice.
    QObject::connect(window->menuBar(), &QMenuBar::triggered, window, [self](QAction* action) {
        const UINT id = CMenu::CommandOf(action);
        if (id) ::PostMessage(self, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    });
}

QMainWindow* CFrameWnd::MainWindow() const {
    return qobject_cast<QMainWindow*>(GetWidget());
}

QWidget* CFrameWnd::GetClientWidget() const {
    // client_ is set in CreateWidget; before that the base class answers.
    return client_ ? client_ : CWnd::GetClientWidget();
}

QWidget* CFrameWnd::GetChildHost() const {
    return client_ ? client_ : CWnd::GetChildHost();
}

void CFrameWnd::PostNcDestroy() {
    CWinApp* app = AfxGetApp();
    // The pointer is cleared before the frame is deleted, so the application does not keep the
    // address of a dead main window.
    if (app && app->m_pMainWnd == this) {
        // The main window gone ends the program.
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    // The frame owns itself: it has to be created with new, and nothing may use it once its window
    // has been destroyed.
    delete this;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
    m_nIDHelp = resourceId;
    const CString title = TitleOf(resourceId);
    m_strTitle = title;
    // Loaded before Create because OnCreate, which runs during it, shows defaultMenu_.
    if (AfxFindMenu(resourceId)) {
        defaultMenu_ = std::make_unique<CMenu>();
        defaultMenu_->LoadMenu(resourceId);
    }
    // On failure no member is touched any more, since a frame whose window was made is deleted
    // along with it in PostNcDestroy.
    if (!Create(nullptr, title, style, rectDefault, parent, nullptr, 0, context)) return FALSE;
    // Shortcuts are children of the frame's widget, so this cannot come before Create. A resource
    // without a table is no error; the result is ignored.
    LoadAccelTable(resourceId);
    if (HICON icon = AfxLoadIcon(resourceId)) SetIcon(icon, TRUE);
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                       LPCSTR menuName, DWORD exStyle, CCreateContext* context) {
    // A menu named by number, as MAKEINTRESOURCE gives it.
    const auto menuId = reinterpret_cast<std::uintptr_t>(menuName);
    // Pointer values below 0x10000 are resource numbers, not strings. A menu that LoadFrame has
    // already loaded takes precedence.
    if (menuName && menuId < 0x10000 && !defaultMenu_) {
        defaultMenu_ = std::make_unique<CMenu>();
        // A menu that fails to load is dropped again, so that OnCreate does not show an empty one.
        if (!defaultMenu_->LoadMenu(UINT(menuId))) defaultMenu_.reset();
    }
    // Kept as the frame's own part of the caption, from which OnUpdateFrameTitle builds the full
    // one. A title set earlier stays.
    if (title && m_strTitle.IsEmpty()) m_strTitle = title;
    return CreateEx(exStyle, className, title, style, rect, parent, 0, context);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    if (defaultMenu_) ShowMenu(defaultMenu_.get());
    auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    // The view is created before RecalcLayout, which looks it up by its pane id to size it.
    // Returning -1 makes the creation fail.
    if (!OnCreateClient(cs, context)) return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    // Having no view class is not a failure: such a frame simply starts without a view.
    if (context && context->m_pNewViewClass) return CreateView(context, AFX_IDW_PANE_FIRST) ? TRUE : FALSE;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    if (!context || !context->m_pNewViewClass) return nullptr;
    CObject* object = context->m_pNewViewClass->CreateObject();
    if (!object) return nullptr;
    // The runtime class could create any CObject, so its kind is checked before the cast to CWnd.
    if (!object->IsKindOf(RUNTIME_CLASS(CWnd))) {
        delete object;
        return nullptr;
    }
    auto* view = static_cast<CWnd*>(object);
    // The token can still be read after the view is gone. It tells whether the view deleted itself
    // during a failed Create.
    auto alive = WndAccess::AliveToken(view);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context)) {
        // A view whose window was made has deleted itself with it.
        if (*alive && !view->m_hWnd) {
            if (view->IsKindOf(RUNTIME_CLASS(CView))) {
                if (CDocument* doc = static_cast<CView*>(view)->GetDocument())
                    doc->RemoveView(static_cast<CView*>(view));
            }
            delete view;
        }
        return nullptr;
    }
    return view;
}

void CFrameWnd::RecalcLayout(BOOL) {
    QWidget* client = GetClientWidget();
    if (!client) return;
    // Control bars take their edges in creation order; the view pane gets what remains.
    CRect area(0, 0, client->width(), client->height());
    for (CWnd* child : GetChildren()) {
        auto* bar = DYNAMIC_DOWNCAST(CControlBar, child);
        // Hidden bars take no space, so the layout has to be calculated again after one is shown
        // or hidden.
        if (!bar || !bar->GetWidget() || bar->GetWidget()->isHidden()) continue;
        const DWORD align = bar->m_dwStyle & CBRS_ALIGN_ANY;
        const bool horizontal = (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
        const CSize size = bar->CalcFixedLayout(FALSE, horizontal ? TRUE : FALSE);
        if (align & CBRS_ALIGN_TOP) {
            bar->MoveWindow(area.left, area.top, area.Width(), size.cy);
            area.top += size.cy;
        } else if (align & CBRS_ALIGN_BOTTOM) {
            // Bottom and right bars move the edge first and are then placed at it; top and left
            // bars are placed first, and the edge moves past them afterwards.
            area.bottom -= size.cy;
            bar->MoveWindow(area.left, area.bottom, area.Width(), size.cy);
        } else if (align & CBRS_ALIGN_LEFT) {
            bar->MoveWindow(area.left, area.top, size.cx, area.Height());
            area.left += size.cx;
        } else if (align & CBRS_ALIGN_RIGHT) {
            area.right -= size.cx;
            bar->MoveWindow(area.right, area.top, size.cx, area.Height());
        }
    }
    // Bars larger than the client would make the remaining size negative, so it stops at zero.
    if (CWnd* pane = GetDlgItem(int(AFX_IDW_PANE_FIRST)))
        pane->MoveWindow(area.left, area.top, std::max(0, area.Width()), std::max(0, area.Height()));
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A minimized frame has no useful client size; the panes keep their places until it is
    // restored.
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
    CView* previous = m_pViewActive;
    // Choosing the active view again sends no notifications.
    if (view == previous) return;
    // Changed before either view is told, so handlers that ask for the active view already get the
    // new one. The old view hears first.
    m_pViewActive = view;
    if (notify && previous) previous->OnActivateView(FALSE, view, previous);
    if (notify && view) view->OnActivateView(TRUE, view, previous);
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int cmdShow) {
    // -1 leaves the choice to the frame: a visible one is shown with SW_SHOW, a hidden one with
    // SW_SHOWNORMAL.
    if (cmdShow == -1) cmdShow = IsWindowVisible() ? SW_SHOW : SW_SHOWNORMAL;
    ShowWindow(cmdShow);
    BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
    CView* view = nullptr;
    // `view` is set only if the frame had no active view. With one already active it stays null,
    // and the activation calls below are skipped.
    if (!GetActiveView()) {
        CWnd* pane = GetDlgItem(int(AFX_IDW_PANE_FIRST));
        if (pane && pane->IsKindOf(RUNTIME_CLASS(CView))) {
            view = static_cast<CView*>(pane);
            // Quiet for now: the view is told through OnActivateView further down, after it has
            // received WM_INITIALUPDATE.
            SetActiveView(view, FALSE);
        }
    }
    if (makeVisible) {
        const HWND self = m_hWnd;
        // Views receive their first update before the frame is activated. A handler may destroy
        // the frame, so its handle is looked up before any member is used again.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (!FromHandlePermanent(self)) return;
        if (view) view->OnActivateFrame(WA_INACTIVE, this);
        ActivateFrame(-1);
        // A window left behind a newer one (see CMDIChildWnd::ActivateFrame) takes no keyboard from it.
        CFrameWnd* parent = GetParentFrame();
        CFrameWnd* front = parent ? parent->GetActiveFrame() : this;
        if (view && (front == this || front == parent)) view->OnActivateView(TRUE, view, view);
    }
    if (doc) doc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    // Without this style the window text is left as it is.
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    CDocument* doc = GetActiveDocument();
    CString title = m_strTitle;
    if (addToTitle && doc && !doc->GetTitle().IsEmpty()) {
        // For a document "Plan" in a frame "App", the prefix style gives "Plan - App" and the
        // other "App - Plan".
        if (GetStyle() & FWS_PREFIXTITLE)
            title = doc->GetCaptionTitle() + " - " + m_strTitle;
        else
            title =
                m_strTitle.IsEmpty() ? doc->GetCaptionTitle() : m_strTitle + " - " + doc->GetCaptionTitle();
    }
    if (GetWindowText() != title) SetWindowText(title);
}

void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    // The active document can refuse, and then nothing has been closed yet.
    if (doc && !doc->CanCloseFrame(this)) return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // Closing the main window closes every document first.
        if (!doc && !app->SaveAllModified()) return;
        // Closing the documents can destroy this very frame or give the program another main
        // window; in both cases there is nothing left to do here.
        const HWND self = m_hWnd;
        app->CloseAllDocuments(FALSE);
        if (!FromHandlePermanent(self) || app->m_pMainWnd != this) return;
    }
    if (doc) doc->PreCloseFrame(this);
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    // deleteLater, not delete: the command that is destroying the frame may come from one of these
    // shortcuts, whose signal is then still running.
    for (QShortcut* shortcut : shortcuts_)
        shortcut->deleteLater();
    shortcuts_.clear();
    // The bar only borrows the menu's actions, so it lets go of them while the frame is taken
    // down.
    if (QMainWindow* window = MainWindow()) window->menuBar()->clear();
    currentMenu_ = nullptr;
    CWnd::OnDestroy();
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd) {
    // The frame passes the keyboard focus on to its active view.
    if (m_pViewActive)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(oldWnd);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active view (and through it its document) first, then the frame, then the application.
    CView* view = GetActiveView();
    if (view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

bool CFrameWnd::HasOwnCommandHandler(UINT nID) const {
    if (CWnd::HasOwnCommandHandler(nID)) return true;
    // Covers the frame and the application; the active view is not asked.
    const CWinApp* app = AfxGetApp();
    return app && app->HasOwnCommandHandler(nID);
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
    if (sysMenu || !popup || !popup->GetQMenu()) return;
    const HWND self = m_hWnd;
    for (QAction* action : popup->GetQMenu()->actions()) {
        // Separators carry no command, and an item that opens a submenu gets its contents updated
        // when that submenu is about to show.
        if (action->isSeparator() || action->menu()) continue;
        const UINT id = CMenu::CommandOf(action);
        if (!id) continue;
        // A new object for each item, so that nothing set for one carries over to the next.
        CCmdUI state;
        state.m_nID = id;
        state.m_pMenu = popup;
        state.m_pAction = action;
        // Items without a handler are greyed, as MFC does; system commands are left alone.
        state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
        // An update handler may have destroyed the frame, and the loop uses `this` for the next
        // item.
        if (!FromHandlePermanent(self)) return;
    }
}

void CFrameWnd::ConnectMenu(CMenu* menu) {
    if (!menu) return;
    const HWND self = m_hWnd;
    for (CMenu* popup : menu->AllPopups()) {
        QMenu* qmenu = popup->GetQMenu();
        // The top menu is skipped because its items sit in the bar and it does not pop up itself.
        // A popup already marked with this frame's handle would otherwise send WM_INITMENUPOPUP
        // twice each time it opens.
        if (popup == menu || qmenu->property(kMenuOwnerProperty).toUInt() == self) continue;
        qmenu->setProperty(kMenuOwnerProperty, self);
        // The popup is the context of the connection, which therefore ends with it. The frame may
        // go earlier and is looked up by its handle.
        QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [self, popup] {
            CWnd* frame = CWnd::FromHandlePermanent(self);
            if (!frame) return;
            // Exceptions from message handlers must not pass through Qt's signal code, so they are
            // caught and reported here.
            try {
                frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
            } catch (...) {
                mfc_internal::ReportStrayException("menu update");
            }
        });
    }
}

void CFrameWnd::ShowMenu(CMenu* menu) {
    QMainWindow* window = MainWindow();
    if (!window) return;
    QMenuBar* bar = window->menuBar();
    // Removes the previous menu's actions from the bar; they still belong to that menu.
    bar->clear();
    currentMenu_ = menu;
    if (!menu || !menu->GetQMenu()) return;
    // The bar shows the menu's own actions, not copies. A change to an action appears at once, and
    // the menu has to stay alive while it is shown.
    for (QAction* action : menu->GetQMenu()->actions())
        bar->addAction(action);
    ConnectMenu(menu);
}

BOOL CFrameWnd::SetMenu(CMenu* menu) {
    // Null brings back the menu the frame was created with.
    ShowMenu(menu ? menu : defaultMenu_.get());
    return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(UINT resourceId) {
    const std::vector<ACCEL>* table = AfxFindAccelerators(resourceId);
    QWidget* widget = GetWidget();
    if (!table || !widget) return FALSE;
    const HWND self = m_hWnd;
    for (const ACCEL& accel : *table) {
        // Entries whose key has no Qt equivalent are left out, and the rest of the table still
        // works.
        const QKeySequence sequence = SequenceOf(accel);
        if (sequence.isEmpty()) continue;
        // An MDI child's system keys come before its own table, as on Windows: Ctrl+F4 closes
        // it and Ctrl+F6 moves on, whatever the table gives them.
        if ((GetStyle() & WS_CHILD) && (sequence == QKeySequence(int(Qt::CTRL) | Qt::Key_F4) ||
                                        sequence == QKeySequence(int(Qt::CTRL) | Qt::Key_F6)))
            continue;
        auto* shortcut = new QShortcut(sequence, widget);
        // A child frame's keys are its own while it has the focus; another child's same keys
        // must not make them ambiguous.
        shortcut->setContext((GetStyle() & WS_CHILD) ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
        const WORD command = accel.cmd;
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [self, command] {
            if (CWnd* frame = CWnd::FromHandlePermanent(self)) {
                try {
                    // Sent at once, unlike the menu bar's posted commands. The high word 1 marks
                    // an accelerator, where a menu choice has 0.
                    frame->SendMessage(WM_COMMAND, MAKEWPARAM(command, 1), 0);
                } catch (...) {
                    mfc_internal::ReportStrayException("accelerator");
                }
            }
        });
        // Remembered so that OnDestroy can remove them.
        shortcuts_.push_back(shortcut);
    }
    return TRUE;
}

void CFrameWnd::SetMessageText(LPCSTR text) {
    // The pointer travels in lParam, which works because SendMessage returns only after the text
    // has been used. Null becomes "", whose address is not zero, so the handler still takes it as
    // text.
    if (m_hWnd) SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CFrameWnd::SetMessageText(UINT id) {
    // lParam is zero here, which tells OnSetMessageString to load the string with this id.
    if (m_hWnd) SendMessage(WM_SETMESSAGESTRING, WPARAM(id), 0);
}

void CFrameWnd::ShowMessageFor(LPCSTR text, int milliseconds) {
    // Like OnSetMessageString, this uses only a status bar that already exists as a direct child.
    // Qt removes the text after the given time, and 0 keeps it until the next message.
    if (QMainWindow* window = MainWindow())
        if (auto* status = window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
            status->showMessage(QString::fromLocal8Bit(text ? text : ""), milliseconds);
}

void CFrameWnd::GetMessageString(UINT id, CString& message) const {
    CString text;
    AfxLoadString(id, text);
    // Only the first line is the status text: "Opens a file\nOpen" gives "Opens a file".
    const int end = text.Find('\n');
    message = end < 0 ? text : text.Left(end);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    CString text;
    // Text takes precedence over an id. With both zero the text stays empty, which clears the
    // status bar.
    if (lParam)
        text = reinterpret_cast<LPCSTR>(lParam);
    else if (wParam)
        GetMessageString(UINT(wParam), text);
    // Only a status bar that exists shows it: asking QMainWindow for one would make one.
    if (QMainWindow* window = MainWindow())
        if (auto* status = window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
            status->showMessage(QString::fromLocal8Bit(text.c_str()));
    return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CMiniFrameWnd

QWidget* CMiniFrameWnd::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    if (!cs.lpszClass) cs.lpszClass = "AfxMiniFrame";
    QWidget* widget = CFrameWnd::CreateWidget(cs, parentWidget);
    // These flags apply to windows of their own only; a mini frame embedded in a parent widget is
    // left unchanged.
    if (widget->isWindow()) {
        widget->setWindowFlag(Qt::Tool, true);
        if (!(DWORD(cs.style) & WS_SYSMENU)) widget->setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    return widget;
}

BOOL CMiniFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                           UINT id) {
    return CreateEx(0, className, title, style, rect, parent, id);
}

BOOL CMiniFrameWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, const RECT& rect,
                             CWnd* parent, UINT) {
    if (title && m_strTitle.IsEmpty()) m_strTitle = title;
    // WS_CHILD is removed, so the mini frame is not created as a child. The context is null, so
    // OnCreateClient makes no view unless it is overridden.
    return CWnd::CreateEx(exStyle | WS_EX_TOOLWINDOW, className, title, style & ~WS_CHILD, rect, parent, 0,
                          nullptr);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* cmdUI) {
    // A lit indicator shows its text; an unlit one shows nothing.
    const int key = cmdUI->m_nID == ID_INDICATOR_CAPS  ? int(VK_CAPITAL)
                    : cmdUI->m_nID == ID_INDICATOR_NUM ? int(VK_NUMLOCK)
                                                       : int(VK_SCROLL);
    // The low bit of GetKeyState is the toggle state, on or off; whether the key is held down does
    // not matter here.
    cmdUI->Enable((GetKeyState(key) & 1) ? TRUE : FALSE);
}

// Message-map entries for the standard window messages. Each calls the handler of the usual
// name and signature (OnTimer(UINT_PTR), OnSize(UINT, int, int), ...) with the message's
// parameters unpacked. Included by wnd.h.
#pragma once

// Turns each message-map line a class writes into one table row that pairs a message number with a
// small thunk. The thunk unpacks wParam and lParam, calls the handler on self_ and answers the
// message's result: 0 after void handlers, the handler's own value where the sender needs it. Most
// rows are built from the entry macro below, some through helpers for keys, mouse and control
// colours that share one packing. The body is variadic so that commas in it do not split the
// macro's arguments, and the row ends in a comma so that entries can follow one another without
// separators.
#define VELTRIM_WM_ENTRY(messageNumber, ...)                                                                 \
    {MapEntryKind::Message, UINT(messageNumber), 0, 0, 0, nullptr, VELTRIM_THUNK(__VA_ARGS__)},

// Both halves are read as signed 16-bit numbers, so points left of or above the origin survive:
// 0x0010FFF6 gives x = -10 and y = 16. The argument is expanded twice and must have no side
// effects.
#define VELTRIM_POINT_OF(lParam) CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))

// The handler's answer is passed back instead of 0, because by the Windows convention -1 from it
// refuses the creation.
#define ON_WM_CREATE()                                                                                       \
    VELTRIM_WM_ENTRY(WM_CREATE,                                                                              \
                     return LRESULT(self_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(call_.lParam)));)
#define ON_WM_DESTROY() VELTRIM_WM_ENTRY(WM_DESTROY, self_->OnDestroy(); return 0;)
#define ON_WM_NCDESTROY() VELTRIM_WM_ENTRY(WM_NCDESTROY, self_->OnNcDestroy(); return 0;)
#define ON_WM_CLOSE() VELTRIM_WM_ENTRY(WM_CLOSE, self_->OnClose(); return 0;)
#define ON_WM_PAINT() VELTRIM_WM_ENTRY(WM_PAINT, self_->OnPaint(); return 0;)
// wParam carries a CDC pointer here, not a raw device context handle as in Windows, so whoever
// sends the message must pass the address of a live CDC. The result tells the sender whether the
// background was erased.
#define ON_WM_ERASEBKGND()                                                                                   \
    VELTRIM_WM_ENTRY(WM_ERASEBKGND,                                                                          \
                     return LRESULT(self_->OnEraseBkgnd(reinterpret_cast<CDC*>(call_.wParam)));)
// The timer's id arrives whole in wParam, so one OnTimer can serve several timers by comparing it.
#define ON_WM_TIMER() VELTRIM_WM_ENTRY(WM_TIMER, self_->OnTimer(UINT_PTR(call_.wParam)); return 0;)
// Width and height are unsigned 16-bit halves: 0x01E00280 gives 640 by 480. The DWORD cast drops
// the upper half of a 64-bit lParam before the words are taken.
#define ON_WM_SIZE()                                                                                         \
    VELTRIM_WM_ENTRY(WM_SIZE, self_->OnSize(UINT(call_.wParam), int(LOWORD(DWORD(call_.lParam))),            \
                                            int(HIWORD(DWORD(call_.lParam))));                               \
                     return 0;)
// Unlike the size, a position is read as signed, since a window may lie left of or above the
// origin: a low word of 0xFFFF means x = -1, not 65535.
#define ON_WM_MOVE()                                                                                         \
    VELTRIM_WM_ENTRY(WM_MOVE, self_->OnMove(GET_X_LPARAM(call_.lParam), GET_Y_LPARAM(call_.lParam));         \
                     return 0;)
// The window passed is the other party of the change: here the one that loses the focus, in
// ON_WM_KILLFOCUS the one that receives it.
#define ON_WM_SETFOCUS()                                                                                     \
    VELTRIM_WM_ENTRY(WM_SETFOCUS, self_->OnSetFocus(CWnd::FromHandle(HWND(call_.wParam))); return 0;)
#define ON_WM_KILLFOCUS()                                                                                    \
    VELTRIM_WM_ENTRY(WM_KILLFOCUS, self_->OnKillFocus(CWnd::FromHandle(HWND(call_.wParam))); return 0;)

// The handler gets the key or character, the repeat count from the low word and the flags from the
// high word. Flag bits therefore sit 16 places lower than in lParam: 0x401E0001 gives a count of 1
// and flags 0x401E, where bit 30, the previous key state, has become 0x4000.
#define VELTRIM_KEY_ENTRY(messageNumber, handler)                                                            \
    VELTRIM_WM_ENTRY(messageNumber, self_->handler(UINT(call_.wParam), UINT(LOWORD(DWORD(call_.lParam))),    \
                                                   UINT(HIWORD(DWORD(call_.lParam))));                       \
                     return 0;)
#define ON_WM_KEYDOWN() VELTRIM_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() VELTRIM_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() VELTRIM_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() VELTRIM_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)

// wParam holds the MK_* flags of buttons and modifiers, and the signed point allows for a drag
// that leaves the window on the left or at the top. The result is fixed at 0, so a handler cannot
// report through it that it declined the message.
#define VELTRIM_MOUSE_ENTRY(messageNumber, handler)                                                          \
    VELTRIM_WM_ENTRY(messageNumber, self_->handler(UINT(call_.wParam), VELTRIM_POINT_OF(call_.lParam));      \
                     return 0;)
#define ON_WM_LBUTTONDOWN() VELTRIM_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() VELTRIM_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() VELTRIM_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() VELTRIM_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() VELTRIM_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() VELTRIM_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() VELTRIM_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() VELTRIM_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEMOVE() VELTRIM_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// The high word must go through short to keep its sign: 0xFF88 is -120, one notch towards the
// user, where a plain widening would give 65416. The handler's answer is returned, so the sender
// can learn whether the wheel was used.
#define ON_WM_MOUSEWHEEL()                                                                                   \
    VELTRIM_WM_ENTRY(WM_MOUSEWHEEL, return LRESULT(self_->OnMouseWheel(UINT(LOWORD(DWORD(call_.wParam))),    \
                                                                       short(HIWORD(DWORD(call_.wParam))),   \
                                                                       VELTRIM_POINT_OF(call_.lParam)));)
// By the Windows convention a menu asked for from the keyboard comes with lParam -1. The signed
// unpacking turns that into the point (-1, -1), which a handler can test for before it places the
// menu.
#define ON_WM_CONTEXTMENU()                                                                                  \
    VELTRIM_WM_ENTRY(WM_CONTEXTMENU, self_->OnContextMenu(CWnd::FromHandle(HWND(call_.wParam)),              \
                                                          VELTRIM_POINT_OF(call_.lParam));                   \
                     return 0;)
#define ON_WM_SHOWWINDOW()                                                                                   \
    VELTRIM_WM_ENTRY(WM_SHOWWINDOW, self_->OnShowWindow(BOOL(call_.wParam), UINT(call_.lParam)); return 0;)
// The position is sign-extended before it becomes a UINT, so casting it back to int restores a
// negative one: 0xFFFF becomes 0xFFFFFFFF, which is -1. Positions outside -32768 to 32767 do not
// fit into the word, and a handler that needs them must ask the scroll bar itself.
#define ON_WM_HSCROLL()                                                                                      \
    VELTRIM_WM_ENTRY(WM_HSCROLL, self_->OnHScroll(UINT(LOWORD(DWORD(call_.wParam))),                         \
                                                  UINT(SHORT(HIWORD(DWORD(call_.wParam)))),                  \
                                                  CWnd::FromHandle(HWND(call_.lParam)));                     \
                     return 0;)
// The packing is the same as in ON_WM_HSCROLL, so a change to one belongs in the other too.
#define ON_WM_VSCROLL()                                                                                      \
    VELTRIM_WM_ENTRY(WM_VSCROLL, self_->OnVScroll(UINT(LOWORD(DWORD(call_.wParam))),                         \
                                                  UINT(SHORT(HIWORD(DWORD(call_.wParam)))),                  \
                                                  CWnd::FromHandle(HWND(call_.lParam)));                     \
                     return 0;)

// One handler for every WM_CTLCOLOR* message; nCtlColor is CTLCOLOR_*.
inline constexpr UINT CTLCOLOR_MSGBOX = 0;
// These values must keep the order of the WM_CTLCOLOR* message numbers, because the entry below
// computes nCtlColor by subtraction. With the Windows numbers WM_CTLCOLORSTATIC gives 0x0138 -
// 0x0132 = 6, which is CTLCOLOR_STATIC.
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;
// The kind of control is taken from the message being handled, so the same body fits each of these
// messages. wParam must be a CDC pointer, lParam is the control's handle, and the brush handle
// travels back as the result.
#define VELTRIM_CTLCOLOR_ENTRY(messageNumber)                                                                \
    VELTRIM_WM_ENTRY(messageNumber,                                                                          \
                     return reinterpret_cast<LRESULT>(self_->OnCtlColor(                                     \
                         reinterpret_cast<CDC*>(call_.wParam), CWnd::FromHandle(HWND(call_.lParam)),         \
                         UINT(call_.message - WM_CTLCOLORMSGBOX)));)
// One line in a class's map expands to several rows that all lead to the same OnCtlColor.
#define ON_WM_CTLCOLOR()                                                                                     \
    VELTRIM_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT)                                                                  \
    VELTRIM_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX)                                                               \
    VELTRIM_CTLCOLOR_ENTRY(WM_CTLCOLORBTN)                                                                   \
    VELTRIM_CTLCOLOR_ENTRY(WM_CTLCOLORDLG)                                                                   \
    VELTRIM_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR)                                                             \
    VELTRIM_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC)

// The control's own colours: HBRUSH CtlColor(CDC*, UINT nCtlColor); a null brush leaves the
// choice to the parent.
#define ON_WM_CTLCOLOR_REFLECT()                                                                             \
    VELTRIM_WM_ENTRY(WM_REFLECT_CTLCOLOR, return reinterpret_cast<LRESULT>(self_->CtlColor(                  \
                                              reinterpret_cast<CDC*>(call_.wParam), UINT(call_.lParam)));)

// The low word is the hit-test code and the high word the mouse message that caused the request.
// The answer is returned because a nonzero one means, by the Windows convention, that the cursor
// has been set and nobody else should change it.
#define ON_WM_SETCURSOR()                                                                                    \
    VELTRIM_WM_ENTRY(WM_SETCURSOR, return LRESULT(self_->OnSetCursor(CWnd::FromHandle(HWND(call_.wParam)),   \
                                                                     UINT(LOWORD(DWORD(call_.lParam))),      \
                                                                     UINT(HIWORD(DWORD(call_.lParam)))));)
// The result is the MA_* code that decides about activation and about the click itself, so it has
// to reach the sender.
#define ON_WM_MOUSEACTIVATE()                                                                                \
    VELTRIM_WM_ENTRY(WM_MOUSEACTIVATE,                                                                       \
                     return LRESULT(self_->OnMouseActivate(CWnd::FromHandle(HWND(call_.wParam)),             \
                                                           UINT(LOWORD(DWORD(call_.lParam))),                \
                                                           UINT(HIWORD(DWORD(call_.lParam)))));)
// The command is handed over unmasked. Windows reserves its low four bits, so a handler should
// compare nID & 0xFFF0 with the SC_* values.
#define ON_WM_SYSCOMMAND()                                                                                   \
    VELTRIM_WM_ENTRY(WM_SYSCOMMAND, self_->OnSysCommand(UINT(call_.wParam), call_.lParam); return 0;)
// wParam is a CMenu pointer here rather than a menu handle. The low word of lParam is the popup's
// position and the high word tells whether it is the system menu.
#define ON_WM_INITMENUPOPUP()                                                                                \
    VELTRIM_WM_ENTRY(WM_INITMENUPOPUP, self_->OnInitMenuPopup(reinterpret_cast<CMenu*>(call_.wParam),        \
                                                              UINT(LOWORD(DWORD(call_.lParam))),             \
                                                              BOOL(HIWORD(DWORD(call_.lParam))));            \
                     return 0;)
// Both numbers come from wParam, the activation state from its low word and the minimised flag
// from its high word. lParam is taken up by the other window's handle.
#define ON_WM_ACTIVATE()                                                                                     \
    VELTRIM_WM_ENTRY(WM_ACTIVATE, self_->OnActivate(UINT(LOWORD(DWORD(call_.wParam))),                       \
                                                    CWnd::FromHandle(HWND(call_.lParam)),                    \
                                                    BOOL(HIWORD(DWORD(call_.wParam))));                      \
                     return 0;)
// lParam is read as a pointer to an 8-bit string; a sender with wide text must convert it first.
// By the Windows convention it may be null.
#define ON_WM_SETTINGCHANGE()                                                                                \
    VELTRIM_WM_ENTRY(WM_SETTINGCHANGE,                                                                       \
                     self_->OnSettingChange(UINT(call_.wParam), reinterpret_cast<LPCSTR>(call_.lParam));     \
                     return 0;)
#define ON_WM_CAPTURECHANGED()                                                                               \
    VELTRIM_WM_ENTRY(WM_CAPTURECHANGED, self_->OnCaptureChanged(CWnd::FromHandle(HWND(call_.lParam)));       \
                     return 0;)
// The handler answers by writing into the structure that lParam points to, so the sender must keep
// it alive during the call and read it afterwards.
#define ON_WM_GETMINMAXINFO()                                                                                \
    VELTRIM_WM_ENTRY(WM_GETMINMAXINFO, self_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(call_.lParam));  \
                     return 0;)
#define ON_WM_ENABLE() VELTRIM_WM_ENTRY(WM_ENABLE, self_->OnEnable(BOOL(call_.wParam)); return 0;)
// The MDI child's activation: bActivate tells whether it is the window being activated.
#define ON_WM_MDIACTIVATE()                                                                                  \
    VELTRIM_WM_ENTRY(WM_MDIACTIVATE, self_->OnMDIActivate(HWND(call_.lParam) == self_->m_hWnd,               \
                                                          CWnd::FromHandle(HWND(call_.lParam)),              \
                                                          CWnd::FromHandle(HWND(call_.wParam)));             \
                     return 0;)

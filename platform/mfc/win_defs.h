// Window messages, styles, notification codes and the records that travel with them, with
// the values Windows gives them, so code written from Windows-shaped descriptions compiles and
// means the same here. The basic scalar types and the queue messages are platform/win's.
#pragma once

#include "win/messages.h"
#include "win/types.h"

#include <cstdint>

using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPCTSTR = const char*;
using LPTSTR = char*;

// Members start at zero, so a plain POINT is the origin. The struct is still an aggregate, so
// POINT{3, 4} fills x and y in declaration order.
struct POINT {
    LONG x = 0;
    LONG y = 0;
};
struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
// By the Windows convention right and bottom lie just outside the area, so {10, 20, 110, 70} is
// 100 wide and 50 high. A default RECT is empty.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

// Low goes to bits 0 to 15 and high to bits 16 to 31. WM_COMMAND carries its id low and the
// notification code high: MAKEWPARAM(5, EN_CHANGE) is 0x03000005.
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return WPARAM(MAKELONG(low, high));
}
// Used for coordinate pairs, x low and y high. A negative coordinate wraps when it becomes a WORD
// (-5 turns into 0xFFFB), and GET_X_LPARAM or GET_Y_LPARAM gives the sign back.
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return LPARAM(MAKELONG(low, high));
}
// The DWORD cast drops what a 64-bit LPARAM holds above bit 31, and the SHORT cast restores the
// sign. For 0x0014FFFB the low word 0xFFFB becomes -5; without SHORT it would read as 65531. A
// plain LOWORD is therefore wrong for points left of the origin.
constexpr int GET_X_LPARAM(LPARAM value) {
    return int(SHORT(LOWORD(DWORD(value))));
}
// Same steps on the high word: 0x0014FFFB gives 0x0014, which is 20. The result lies between
// -32768 and 32767.
constexpr int GET_Y_LPARAM(LPARAM value) {
    return int(SHORT(HIWORD(DWORD(value))));
}

// ---- Window messages (those platform/win does not already name) ----
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_MOVE = 0x0003;
// wParam is one of the SIZE_ values below; lParam packs the new client width (low) and height
// (high).
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
// The size passed with WM_GETTEXT counts the terminator, while the answer to WM_GETTEXTLENGTH does
// not, so a buffer needs the length plus one.
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETTINGCHANGE = 0x001A;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
// lParam points at an NMHDR, which may be the head of a longer record. Its code tells which one,
// so read code before casting.
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
// The WM_CTLCOLOR messages are consecutive, so subtracting this one gives the kind of control as a
// small index: WM_CTLCOLORSTATIC is 0x0138 - 0x0132 = 6. Keep the order and the values together.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
// Each button has down, up and double-click in a row, so the right button is the left one plus 3
// and the middle one plus 6. By the Windows convention a double-click message takes the place of
// the second down: down, up, double-click, up.
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// The high word of wParam is the signed turn in units of WHEEL_DELTA, the low word holds the MK_
// flags. Unlike the button messages, its point is in screen coordinates.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MDICREATE = 0x0220;
inline constexpr UINT WM_MDIDESTROY = 0x0221;
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
inline constexpr UINT WM_MDIRESTORE = 0x0223;
inline constexpr UINT WM_MDINEXT = 0x0224;
inline constexpr UINT WM_MDIMAXIMIZE = 0x0225;
inline constexpr UINT WM_MDITILE = 0x0226;
inline constexpr UINT WM_MDICASCADE = 0x0227;
inline constexpr UINT WM_MDIICONARRANGE = 0x0228;
inline constexpr UINT WM_MDIGETACTIVE = 0x0229;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_DROPFILES = 0x0233;
// The framework's own messages.
inline constexpr UINT WM_SETMESSAGESTRING = 0x0362;
// These values lie below 0x0400 (WM_USER), where a program's own messages begin, so the two sets
// cannot collide. A new framework message has to stay below that limit too.
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
inline constexpr UINT WM_INITIALUPDATE = 0x0364;
inline constexpr UINT WM_COMMANDHELP = 0x0365;
inline constexpr UINT WM_RECALCPARENT = 0x0368;
inline constexpr UINT WM_KICKIDLE = 0x036A;

// ---- WM_SIZE, WM_ACTIVATE, WM_MOUSEACTIVATE, WM_SYSCOMMAND ----
inline constexpr UINT SIZE_RESTORED = 0;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;
inline constexpr UINT WA_INACTIVE = 0;
inline constexpr UINT WA_ACTIVE = 1;
inline constexpr UINT WA_CLICKACTIVE = 2;
inline constexpr int MA_ACTIVATE = 1;
// The two "EAT" answers also discard the click that caused the activation; the other two let it go
// on to the window.
inline constexpr int MA_ACTIVATEANDEAT = 2;
inline constexpr int MA_NOACTIVATE = 3;
inline constexpr int MA_NOACTIVATEANDEAT = 4;
// The low four bits of a system command are left for internal use, so mask them off before
// comparing: 0xF012 & 0xFFF0 is SC_MOVE. A direct comparison would miss it.
inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_NEXTWINDOW = 0xF040;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;

// ---- Mouse key flags and virtual keys ----
inline constexpr UINT MK_LBUTTON = 0x0001;
// The MK_ values are bits and arrive combined: a drag with the left button and Shift held gives
// 0x0005.
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;
// One notch of an ordinary wheel. Finer wheels may send smaller steps, so a handler that acts per
// notch has to add them up until they reach 120.
inline constexpr UINT WHEEL_DELTA = 120;

inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_CANCEL = 0x03;
inline constexpr UINT VK_MBUTTON = 0x04;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_CLEAR = 0x0C;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
// The Alt key. Keys pressed with it held arrive as WM_SYSKEYDOWN rather than WM_KEYDOWN.
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_SNAPSHOT = 0x2C;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
inline constexpr UINT VK_NUMPAD0 = 0x60;
// Keypad digits 0 to 9 are VK_NUMPAD0 plus the digit and end at 0x69, just before this value.
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SEPARATOR = 0x6C;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F1 = 0x70;
// The function keys are consecutive, so Fn is VK_F1 + n - 1: F5 is 0x74 and F24 is 0x70 + 23 =
// 0x87.
inline constexpr UINT VK_F24 = 0x87;
inline constexpr UINT VK_NUMLOCK = 0x90;
inline constexpr UINT VK_SCROLL = 0x91;
// The character on this key depends on the keyboard layout (semicolon on the US one). The plus,
// comma, minus and period keys below are named for their character instead.
inline constexpr UINT VK_OEM_1 = 0xBA;
inline constexpr UINT VK_OEM_PLUS = 0xBB;
inline constexpr UINT VK_OEM_COMMA = 0xBC;
inline constexpr UINT VK_OEM_MINUS = 0xBD;
inline constexpr UINT VK_OEM_PERIOD = 0xBE;

// ---- Window styles ----
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// The high word of a style holds these general bits, while the low word belongs to the window's
// class. That is why the button, edit, list and other styles further down reuse the same low
// values.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. Test it with (style & WS_CAPTION) == WS_CAPTION, because a
// window with just a border also gives a nonzero result for the plain AND.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
// Shares its value with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. Which one is meant
// depends on the window: the first pair is for controls in a dialog, the second for windows with a
// caption.
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes nothing, being zero, and so cannot be tested
// for with an AND.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
// The smallest int, which no real position or size uses, so it can stand for "let the system
// choose" in a coordinate.
inline constexpr int CW_USEDEFAULT = int(0x80000000);

// Frame styles of the framework.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
// Puts the document's name before the application's in the title. Like FWS_ADDTOTITLE it sits in
// the class's low word, so it has this meaning on frame windows alone: on a list view the same bit
// is LVS_NOCOLUMNHEADER.
inline constexpr DWORD FWS_PREFIXTITLE = 0x00004000;

// Dialog styles.
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CONTROL = 0x0400;

// Button styles.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
// From here to BS_OWNERDRAW the values are numbers for one kind of button, not bits to combine:
// BS_AUTOCHECKBOX (3) is not a default push button that is also a check box.
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
// Take the kind out with this mask and compare for equality: 0x50010003 & 0x000F is 3,
// BS_AUTOCHECKBOX. The styles after it are true flags outside the mask and may be added to a kind.
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_LEFTTEXT = 0x0020;
inline constexpr DWORD BS_ICON = 0x0040;
inline constexpr DWORD BS_BITMAP = 0x0080;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD BS_FLAT = 0x8000;

// Edit styles.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
// Lets Enter start a new line in a multi-line edit inside a dialog; otherwise the key goes to the
// dialog's default button.
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

// Static styles.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_BLACKRECT = 0x0004;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010;
inline constexpr DWORD SS_BITMAP = 0x000E;
// Five bits, since SS_ETCHEDHORZ (0x0010) needs the fifth. As with buttons, the kinds under the
// mask are numbers to compare, and SS_NOTIFY and the later styles are flags.
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_SUNKEN = 0x1000;

// Combo box and list box styles.
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
// Equal to CBS_SIMPLE | CBS_DROPDOWN, yet a third kind of its own: a closed list with no edit
// field. Compare style & 3 with the kind instead of testing single bits.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr DWORD CBS_UPPERCASE = 0x2000;
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
// Stands for LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER, so it also sorts. A list that must
// keep its insertion order cannot use it as it is.
inline constexpr DWORD LBS_STANDARD = 0x00A00003;

// Common control styles.
inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008;
inline constexpr DWORD UDS_AUTOBUDDY = 0x0010;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_VERT = 0x0002;
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr DWORD PBS_VERTICAL = 0x04;
inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SMALLICON = 0x0002;
inline constexpr DWORD LVS_LIST = 0x0003;
// The view is a number in the low two bits: LVS_LIST (3) contains the LVS_REPORT bit without being
// a report, and LVS_ICON is zero. Mask first, then compare.
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
// Extended list styles are kept apart from the window style. Mixed into it, this value would read
// as LVS_REPORT and LVS_EX_CHECKBOXES as LVS_SINGLESEL.
inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_EDITLABELS = 0x0008;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
inline constexpr DWORD TVS_CHECKBOXES = 0x0100;
inline constexpr DWORD TCS_BOTTOM = 0x0002;
inline constexpr DWORD TCS_MULTILINE = 0x0200;

// Button messages and check states.
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BM_GETIMAGE = 0x00F6;
inline constexpr UINT BM_SETIMAGE = 0x00F7;
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
// The third state, for BS_3STATE and BS_AUTO3STATE buttons. Code that treats the check state as a
// yes or no must compare with BST_CHECKED, as this value is nonzero too.
inline constexpr UINT BST_INDETERMINATE = 2;
inline constexpr UINT HTCLIENT = 1;

// ---- WM_COMMAND notification codes ----
inline constexpr UINT BN_CLICKED = 0;
// BN_CLICKED is zero, the same as the code a menu command carries, so a button and a menu item
// with one id can share a handler.
inline constexpr UINT BN_DOUBLECLICKED = 5;
inline constexpr UINT BN_SETFOCUS = 6;
inline constexpr UINT BN_KILLFOCUS = 7;
inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
// By the Windows convention EN_UPDATE comes before the changed text is drawn and EN_CHANGE after
// it.
inline constexpr UINT EN_UPDATE = 0x0400;
inline constexpr UINT EN_MAXTEXT = 0x0501;
// Codes are unique within one kind of control and not across kinds: 1 is also LBN_SELCHANGE and
// STN_DBLCLK. The id in the low word has to settle which control is speaking.
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_SETFOCUS = 3;
inline constexpr UINT CBN_KILLFOCUS = 4;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_EDITUPDATE = 6;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
inline constexpr UINT CBN_SELENDOK = 9;
inline constexpr UINT CBN_SELENDCANCEL = 10;
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
// The focus codes differ from the combo box's (4 here, 3 there), so the two sets are not
// interchangeable although SELCHANGE and DBLCLK agree.
inline constexpr UINT LBN_SETFOCUS = 4;
inline constexpr UINT LBN_KILLFOCUS = 5;
inline constexpr UINT STN_CLICKED = 0;
inline constexpr UINT STN_DBLCLK = 1;

// ---- WM_NOTIFY codes ----
inline constexpr UINT NM_CLICK = UINT(0 - 2);
// Notify codes are negative numbers held as UINT: 0 - 3 wraps to 0xFFFFFFFD. NMHDR::code is a UINT
// as well, so the two compare equal without a cast. Each kind of control has its own block, list
// views from 100 down and trees from 401 down, and the code alone can tell them apart.
inline constexpr UINT NM_DBLCLK = UINT(0 - 3);
inline constexpr UINT NM_RETURN = UINT(0 - 4);
inline constexpr UINT NM_RCLICK = UINT(0 - 5);
inline constexpr UINT NM_RDBLCLK = UINT(0 - 6);
inline constexpr UINT NM_SETFOCUS = UINT(0 - 7);
inline constexpr UINT NM_KILLFOCUS = UINT(0 - 8);
// Sent before the change, when a nonzero answer can refuse it; LVN_ITEMCHANGED comes after it. The
// tree and tab "CHANGING" codes pair with their "CHANGED" or "CHANGE" codes in the same way.
inline constexpr UINT LVN_ITEMCHANGING = UINT(0 - 100);
inline constexpr UINT LVN_ITEMCHANGED = UINT(0 - 101);
inline constexpr UINT LVN_DELETEITEM = UINT(0 - 103);
inline constexpr UINT LVN_COLUMNCLICK = UINT(0 - 108);
inline constexpr UINT LVN_KEYDOWN = UINT(0 - 155);
inline constexpr UINT TVN_SELCHANGING = UINT(0 - 401);
inline constexpr UINT TVN_SELCHANGED = UINT(0 - 402);
inline constexpr UINT TVN_ITEMEXPANDING = UINT(0 - 405);
inline constexpr UINT TVN_ITEMEXPANDED = UINT(0 - 406);
inline constexpr UINT TVN_DELETEITEM = UINT(0 - 409);
inline constexpr UINT TVN_KEYDOWN = UINT(0 - 412);
inline constexpr UINT TTN_NEEDTEXTA = UINT(0 - 520);
// Text here is char, so the plain name stands for the "A" form, and its record is NMTTDISPINFOA.
inline constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTA;
inline constexpr UINT TCN_KEYDOWN = UINT(0 - 550);
inline constexpr UINT TCN_SELCHANGE = UINT(0 - 551);
inline constexpr UINT TCN_SELCHANGING = UINT(0 - 552);
// Sent with an NMUPDOWN before the position moves, so the handler can still change or refuse the
// step.
inline constexpr UINT UDN_DELTAPOS = UINT(0 - 722);

// Scroll and track bar codes (WM_HSCROLL / WM_VSCROLL).
inline constexpr UINT SB_LINEUP = 0;
// Left and right reuse the numbers of up and down, so one switch can serve both directions;
// listing both names of a pair as cases would not compile.
inline constexpr UINT SB_LINELEFT = 0;
inline constexpr UINT SB_LINEDOWN = 1;
inline constexpr UINT SB_LINERIGHT = 1;
inline constexpr UINT SB_PAGEUP = 2;
inline constexpr UINT SB_PAGELEFT = 2;
inline constexpr UINT SB_PAGEDOWN = 3;
inline constexpr UINT SB_PAGERIGHT = 3;
// The position when the thumb is let go, whereas SB_THUMBTRACK repeats during the drag. Handling
// just this one makes the view jump at the end.
inline constexpr UINT SB_THUMBPOSITION = 4;
inline constexpr UINT SB_THUMBTRACK = 5;
inline constexpr UINT SB_TOP = 6;
inline constexpr UINT SB_BOTTOM = 7;
inline constexpr UINT SB_ENDSCROLL = 8;
// SB_HORZ and SB_VERT name a bar, not a scroll action, although they share the values of SB_LINEUP
// and SB_LINEDOWN.
inline constexpr UINT SB_HORZ = 0;
inline constexpr UINT SB_VERT = 1;
// The TB_ codes equal the SB_ codes one for one, because a track bar reports through the same
// WM_HSCROLL and WM_VSCROLL messages.
inline constexpr UINT TB_LINEUP = 0;
inline constexpr UINT TB_LINEDOWN = 1;
inline constexpr UINT TB_PAGEUP = 2;
inline constexpr UINT TB_PAGEDOWN = 3;
inline constexpr UINT TB_THUMBPOSITION = 4;
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_TOP = 6;
inline constexpr UINT TB_BOTTOM = 7;
inline constexpr UINT TB_ENDTRACK = 8;

// ---- ShowWindow, SetWindowPos, GetWindow ----
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
// The SW_ values are alternatives, not bits, and some have two names: SW_NORMAL is SW_SHOWNORMAL
// and SW_MAXIMIZE is SW_SHOWMAXIMIZED.
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;
// The "NO" flags tell the call to ignore an argument, so passing none applies them all. SWP_NOSIZE
// | SWP_NOZORDER (0x0005) just moves the window.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
// The owner of a top-level window, such as a dialog's frame, which is not the same relation as the
// parent of a child window.
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
// Paints before the call returns instead of waiting for a later WM_PAINT.
inline constexpr UINT RDW_UPDATENOW = 0x0100;

// MDI tiling.
inline constexpr UINT MDITILE_VERTICAL = 0x0000;
// Horizontal tiling stacks the windows one above another; vertical, being zero, is the default and
// sets them side by side.
inline constexpr UINT MDITILE_HORIZONTAL = 0x0001;
inline constexpr UINT MDITILE_SKIPDISABLED = 0x0002;

// ---- Standard command and window ids ----
inline constexpr UINT IDC_STATIC = UINT(-1);

// The longest path a fixed buffer of the Windows interfaces holds, terminator included.
inline constexpr int MAX_PATH = 260;

// DlgDirList's kinds of entries.
inline constexpr UINT DDL_READWRITE = 0x0000;
inline constexpr UINT DDL_READONLY = 0x0001;
inline constexpr UINT DDL_HIDDEN = 0x0002;
inline constexpr UINT DDL_SYSTEM = 0x0004;
inline constexpr UINT DDL_DIRECTORY = 0x0010;
inline constexpr UINT DDL_ARCHIVE = 0x0020;
inline constexpr UINT DDL_DRIVES = 0x4000;
// Leaves out the ordinary files that are otherwise listed along with the requested kinds:
// DDL_EXCLUSIVE | DDL_DIRECTORY (0x8010) lists directories alone.
inline constexpr UINT DDL_EXCLUSIVE = 0x8000;
// The standard ids start high in the 16-bit range, away from a program's own commands. An id must
// fit in 16 bits, since WM_COMMAND carries it in the low word of wParam.
inline constexpr UINT ID_FILE_NEW = 0xE100;
inline constexpr UINT ID_FILE_OPEN = 0xE101;
inline constexpr UINT ID_FILE_CLOSE = 0xE102;
inline constexpr UINT ID_FILE_SAVE = 0xE103;
inline constexpr UINT ID_FILE_SAVE_AS = 0xE104;
inline constexpr UINT ID_FILE_PRINT = 0xE107;
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE109;
// First of a run for the recent files. There is room for sixteen, up to 0xE11F, before
// ID_EDIT_CLEAR at 0xE120.
inline constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
inline constexpr UINT ID_APP_ABOUT = 0xE140;
inline constexpr UINT ID_APP_EXIT = 0xE141;
inline constexpr UINT ID_HELP_INDEX = 0xE142;
inline constexpr UINT ID_HELP_FINDER = 0xE143;
inline constexpr UINT ID_HELP = 0xE146;
inline constexpr UINT ID_CONTEXT_HELP = 0xE145;
inline constexpr UINT ID_DEFAULT_HELP = 0xE147;
inline constexpr UINT ID_NEXT_PANE = 0xE150;
inline constexpr UINT ID_WINDOW_NEW = 0xE130;
inline constexpr UINT ID_WINDOW_ARRANGE = 0xE131;
inline constexpr UINT ID_WINDOW_CASCADE = 0xE132;
inline constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;
inline constexpr UINT ID_WINDOW_TILE_VERT = 0xE134;
// The Window menu's entries for the open MDI children: the first child's command and how many.
inline constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;
// With nine entries the child commands run from 0xFF00 to 0xFF08; the third child's is
// AFX_IDM_FIRST_MDICHILD + 2.
inline constexpr UINT AFX_MDICHILD_MENU_ENTRIES = 9;
inline constexpr UINT ID_EDIT_CLEAR = 0xE120;
inline constexpr UINT ID_EDIT_COPY = 0xE122;
inline constexpr UINT ID_EDIT_CUT = 0xE123;
inline constexpr UINT ID_EDIT_PASTE = 0xE125;
// Marks a gap in a list of command ids, so zero cannot serve as a real command.
inline constexpr UINT ID_SEPARATOR = 0;
inline constexpr UINT ID_INDICATOR_EXT = 0xE700;
inline constexpr UINT ID_INDICATOR_CAPS = 0xE701;
inline constexpr UINT ID_INDICATOR_NUM = 0xE702;
inline constexpr UINT ID_INDICATOR_SCRL = 0xE703;
// The range holds 256 panes. MFC's splitter numbers them as first + row * 16 + column, so row 1,
// column 2 is 0xE912.
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
inline constexpr UINT AFX_IDW_DIALOGBAR = 0xE805;
inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;

// WM_GETMINMAXINFO: the sizes a window may take.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    // Limits for sizing by dragging, x for the width and y for the height. They are separate from
    // ptMaxSize, which is the size when maximized.
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// GetSystemMetrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CXHSCROLL = 21; // width of a horizontal scroll bar's arrow
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
// Sizes of the screen and of window parts as the desktop draws them.
int GetSystemMetrics(int index);

// ---- Records sent with WM_CREATE and WM_NOTIFY ----
struct CREATESTRUCTA {
    // Passed through untyped from the creator to the window, so the receiver has to cast it to
    // exactly the type that was sent.
    void* lpCreateParams = nullptr;
    HMODULE hInstance = nullptr;
    void* hMenu = nullptr;
    HWND hwndParent = 0;
    // Height comes before width and y before x. An initialiser written by position must follow
    // this order, or the sizes and coordinates are swapped without an error.
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    // Signed, so a style with WS_POPUP (the top bit) is negative. Convert to DWORD before
    // comparing it with the WS_ constants.
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using CREATESTRUCT = CREATESTRUCTA;
using LPCREATESTRUCT = CREATESTRUCT*;

// The common head of the notify records. It is the first member of each record below that carries
// one, which is what lets a handler cast the NMHDR pointer to the full record once code has told
// which it is. Nothing may be placed before it.
struct NMHDR {
    HWND hwndFrom = 0;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
using LPNMHDR = NMHDR*;

struct NMUPDOWN {
    NMHDR hdr;
    // iPos is the position before the step and iDelta the proposed change: 5 and -1 lead to 4. By
    // the Windows convention the handler may alter iDelta to change the step.
    int iPos = 0;
    int iDelta = 0;
};
using LPNMUPDOWN = NMUPDOWN*;

struct NMLISTVIEW {
    NMHDR hdr;
    // -1 means no particular item, so check it before using it as an index.
    int iItem = -1;
    int iSubItem = 0;
    // A change shows in the difference between new and old: an item has just been selected when
    // LVIS_SELECTED is set here and clear in uOldState. From 0 to 3 it gained both focus and
    // selection.
    UINT uNewState = 0;
    UINT uOldState = 0;
    // LVIF_ bits telling what changed. The two states above matter when LVIF_STATE is among them.
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};
using LPNMLISTVIEW = NMLISTVIEW*;
inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr int LVNI_ALL = 0x0000;
// Same bit as LVIS_SELECTED. LVNI_ALL is zero and sets no condition on the search.
inline constexpr int LVNI_SELECTED = 0x0002;
inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;

// A tree item handle; the tree control gives them out and they stay valid until the item goes.
struct TreeItemTag;
using HTREEITEM = TreeItemTag*;
// Marker handles, not items: compare them but never dereference them. The subtraction wraps to the
// top of the address range (0xFFFF0000 with 32-bit pointers), far from real objects. They are
// const rather than constexpr because reinterpret_cast is not allowed in a constant expression.
// This one serves as a parent, the next three as the place to insert.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(std::uintptr_t(0) - 0x10000);
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(std::uintptr_t(0) - 0x0FFFF);
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(std::uintptr_t(0) - 0x0FFFE);
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(std::uintptr_t(0) - 0x0FFFD);
inline constexpr UINT TVGN_ROOT = 0x0000;
inline constexpr UINT TVGN_NEXT = 0x0001;
inline constexpr UINT TVGN_PREVIOUS = 0x0002;
inline constexpr UINT TVGN_PARENT = 0x0003;
inline constexpr UINT TVGN_CHILD = 0x0004;
// The selected item, unlike the codes above, which walk the tree by position.
inline constexpr UINT TVGN_CARET = 0x0009;
inline constexpr UINT TVE_COLLAPSE = 0x0001;
inline constexpr UINT TVE_EXPAND = 0x0002;
// A code of its own, though its value equals TVE_COLLAPSE | TVE_EXPAND; compare for equality.
inline constexpr UINT TVE_TOGGLE = 0x0003;
inline constexpr UINT TVC_UNKNOWN = 0x0000;
inline constexpr UINT TVC_BYMOUSE = 0x0001;
inline constexpr UINT TVC_BYKEYBOARD = 0x0002;

struct TVITEMA {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    // Says which bits of state count. A bit that is set in state and clear here is to be ignored.
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    // Size of the buffer at pszText when text is read into it, terminator included.
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};
struct NMTREEVIEW {
    NMHDR hdr;
    // Its meaning follows the code in hdr: a TVC_ cause for a selection change, a TVE_ action for
    // an expansion.
    UINT action = 0;
    // A selection change describes both the item left and the one entered; an expansion concerns
    // itemNew.
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW*;

// Tool-tip text request: the handler fills szText (or points lpszText at its own text).
inline constexpr UINT TTF_IDISHWND = 0x0001;
struct NMTTDISPINFOA {
    NMHDR hdr;
    // Text pointed to here must outlive the handler, so a local buffer will not do; copy short
    // text into szText instead.
    LPSTR lpszText = nullptr;
    // Holds 79 characters and the terminator, so longer text has to go through lpszText.
    char szText[80] = {};
    HMODULE hinst = nullptr;
    // With TTF_IDISHWND set, hdr.idFrom is a window handle and not a command id.
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
using TOOLTIPTEXTA = NMTTDISPINFOA;
using TOOLTIPTEXT = NMTTDISPINFOA;

// Draw-text formats for CDC::DrawText.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
// Vertical centring and DT_BOTTOM take effect together with DT_SINGLELINE, so a centred label
// passes 0x0024 or more.
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
// Measures instead of drawing: the rectangle passed in is changed to fit the text, so hand over a
// copy if the original is still needed.
inline constexpr UINT DT_CALCRECT = 0x0400;
// Without it "&" underlines the next character and "&&" draws one ampersand. Set it for text that
// comes from data, such as file names.
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

/*
 * Turns mouse presses on a row of cells into step messages for a target window. A press stores the
 * cell, direction and Shift flag, sends one step and starts a timer, whose ticks resend from that
 * stored state. Releasing the button, or moving off the cells, stops the timer. Hovering shares
 * the same current cell and captures the mouse, so moves outside the control still arrive. Setup
 * must supply the target first, or nothing is sent.
 */
#include "mfc/precompiled.h"

#include "radio/quick_tune.h"

#include "mfc/wnd_messages.h"
#include "radio/radioview.h"

#include <array>

IMPLEMENT_DYNCREATE(CQuickTune, CiLedMatrixX)

BEGIN_MESSAGE_MAP(CQuickTune, CiLedMatrixX)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

constexpr BYTE kCells = 8;
using StepTable = std::array<DWORD, kCells>;
// Each fine step is a hundredth of the coarse one: cell 2 gives 100000 here and 10000000 below.
constexpr StepTable kFineSteps = {10000000, 1000000, 100000, 10000, 1000, 100, 10, 1};
constexpr StepTable kCoarseSteps = {1000000000, 100000000, 10000000, 1000000, 100000, 10000, 1000, 100};

} // namespace

DWORD CQuickTune::StepOf(BYTE stepKind, BYTE cell) {
    if (cell >= kCells) return 0;
    return (stepKind == 3 || stepKind == 6) ? kFineSteps[cell] : kCoarseSteps[cell];
}

void CQuickTune::Setup(CWnd* window, BYTE stepKind) {
    target = window;
    kind = stepKind;
    SetColor(kIdleColor);
}

void CQuickTune::SendStep() {
    if (!target || current >= kCells) return;
    // Shift fills bits 0 to 7, direction bits 8 to 15 and the control id bits 16 to 31. Shift with
    // a left press on id 0x1234 gives 0x1234FFFF.
    const LPARAM flags = LPARAM(shift) | (LPARAM(direction) << 8) | (LPARAM(GetDlgCtrlID() & 0xFFFF) << 16);
    target->SendMessage(WM_RADIO_STEP, WPARAM(StepOf(kind, current)), flags);
}

void CQuickTune::Release() {
    ReleaseCapture();
    Unlight();
    SetColor(kIdleColor);
    KillTimer(kRepeatTimer);
}

void CQuickTune::Press(int button, BYTE shiftFlag, int x) {
    const BYTE cell = CellAt(x);
    if (cell >= kCells) return;
    // A cell already lit by hovering keeps its light and the capture.
    if (cell != current || !GetIndicatorActive(0, cell)) {
        Unlight();
        Light(cell);
        SetCapture();
    }
    current = cell;
    shift = shiftFlag;
    if (button == 1)
        direction = 255;
    else if (button == 2)
        direction = 0;
    else
        return;
    SetColor(kPressedColor);
    SendStep();
    KillTimer(kRepeatTimer);
    SetTimer(kRepeatTimer, kRepeatMs, nullptr);
}

void CQuickTune::Track(UINT, int x, int y) {
    const BYTE cell = CellAt(x);
    if (cell < kCells && (cell != current || !GetIndicatorActive(0, cell))) {
        // The hover highlight: it sends nothing.
        Unlight();
        // The repeat timer is not touched here, so a button held across cells goes on with the new
        // cell's step.
        current = cell;
        SetColor(kIdleColor);
        Light(cell);
        SetCapture();
        return;
    }
    CRect client;
    GetClientRect(&client);
    // The cell comes from x alone, so this test catches a pointer above or below the row.
    if (cell < kCells && client.PtInRect(CPoint(x, y))) return;
    // The pointer left the cells: a held button stops repeating.
    ReleaseCapture();
    Unlight();
    SetColor(kIdleColor);
    KillTimer(kRepeatTimer);
}

void CQuickTune::Light(BYTE cell) {
    SetIndicatorActive(0, cell, TRUE);
}

void CQuickTune::Unlight() {
    // The guard covers kNoCell, the value before a cell is first chosen.
    if (current < kCells) SetIndicatorActive(0, current, FALSE);
}

// ---- Messages ----

void CQuickTune::OnLButtonDown(UINT flags, CPoint point) {
    Default();
    Press(1, (flags & MK_SHIFT) ? 255 : 0, point.x);
}

void CQuickTune::OnRButtonDown(UINT flags, CPoint point) {
    Default();
    Press(2, (flags & MK_SHIFT) ? 255 : 0, point.x);
}

void CQuickTune::OnLButtonUp(UINT, CPoint) {
    Default();
    Release();
}

void CQuickTune::OnMouseMove(UINT flags, CPoint point) {
    Default();
    Track(flags, point.x, point.y);
}

void CQuickTune::OnTimer(UINT_PTR id) {
    Default();
    if (id == kRepeatTimer) SendStep();
}

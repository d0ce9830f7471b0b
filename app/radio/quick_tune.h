// CQuickTune: a row of eight lit cells, one per decade of step, with which the operator steps
// a radio by mouse. A left press steps down, a right press up, a held button repeats every
// 250 ms and Shift asks for a snap to the step. The control tunes nothing itself: it sends
// WM_RADIO_STEP to its target window (normally the radio view).
#pragma once

#include "instruments/instrument_ctrl.h"

class CQuickTune : public CiLedMatrixX {
    DECLARE_DYNCREATE(CQuickTune)
public:
    static constexpr UINT_PTR kRepeatTimer = 27802;
    static constexpr UINT kRepeatMs = 250;
    static constexpr COLORREF kIdleColor = 0x8000FF;
    static constexpr COLORREF kPressedColor = 0xFFFFFF;
    static constexpr BYTE kNoCell = 255;

    CQuickTune() = default;

    virtual void Setup(CWnd* target, BYTE kind);
    virtual void SendStep();
    virtual void Release();
    virtual void Press(int button, BYTE shift, int x);
    virtual void Track(UINT flags, int x, int y);

    // The step (Hz) of `cell` in the table of step kind `kind` (3, 4 or 6; any other kind
    // uses the default table).
    static DWORD StepOf(BYTE kind, BYTE cell);
    // The cell under x: 8 and above mean no cell.
    static BYTE CellAt(int x) { return BYTE((unsigned(x) % 256u) / 16u); }

    CWnd* target = nullptr;
    BYTE direction = 0; // 255 while the left button drives the control
    BYTE current = kNoCell;
    BYTE shift = 0;
    BYTE kind = 4;

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonDblClk(UINT flags, CPoint point) { OnRButtonDown(flags, point); }
    void OnLButtonUp(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point) { OnLButtonUp(flags, point); }
    void OnMouseMove(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void Light(BYTE cell);
    void Unlight();
};

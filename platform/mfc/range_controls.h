// Controls over a range of positions: up-down (spin), track bar (slider) and progress bar.
// The slider tells its parent through WM_HSCROLL / WM_VSCROLL, the spin through WM_NOTIFY
// UDN_DELTAPOS and then the scroll message, as in Windows; changes made by code do not notify.
#pragma once

#include "mfc/cstr.h"
#include "mfc/wnd.h"

class QProgressBar;
class QSlider;

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNCREATE(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // As in Windows the up arrow moves towards `upper`; the default range is 100 to 0.
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    DWORD GetRange() const { return MAKELONG(WORD(upper_), WORD(lower_)); }
    void GetRange32(int& lower, int& upper) const { lower = lower_, upper = upper_; }
    int SetPos(int position) { return SetPos32(position); }
    int SetPos32(int position);
    int GetPos() const { return MAKELONG(WORD(position_), 0); }
    int GetPos32(BOOL* error = nullptr) const;
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;
    int SetBase(int base);
    // Steps as the operator would with an arrow: +1 for the up arrow, -1 for the down arrow.
    void Step(int arrow);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;

private:
    void ShowInBuddy();
    int lower_ = 100;
    int upper_ = 0;
    int position_ = 0;
    int base_ = 10;
    HWND buddy_ = 0;
};

class CSliderCtrl : public CWnd {
    DECLARE_DYNCREATE(CSliderCtrl)
public:
    CSliderCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void GetRange(int& minimum, int& maximum) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetRangeMin(int minimum, BOOL redraw = FALSE);
    void SetRangeMax(int maximum, BOOL redraw = FALSE);
    int GetPos() const;
    void SetPos(int position);
    int SetLineSize(int size);
    int GetLineSize() const;
    int SetPageSize(int size);
    int GetPageSize() const;
    void SetTicFreq(int frequency);

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    void OnWidgetAttached() override;
    QSlider* Slider() const;
};

// The progress bar's messages, for code that drives it through SendDlgItemMessage.
inline constexpr UINT PBM_SETRANGE = WM_USER + 1; // lParam: lower in the low word, upper in the high
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;

class CProgressCtrl : public CWnd {
    DECLARE_DYNCREATE(CProgressCtrl)
public:
    CProgressCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The PBM_ messages above, answered as Windows answers them (the previous position).
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Answers the previous position.
    int SetPos(int position);
    int GetPos() const;
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) override;
    QProgressBar* Bar() const;

private:
    int step_ = 10;
};

// CPCRScope: the "Band Scope" tab of a PCR receiver's radio window. The receiver measures the
// band around its tuned frequency itself; the pane switches that scope on and off through the
// frame's rig, draws the levels the device status carries four times a second, reads out the
// bar under the pointer with its peak, and tunes the radio window to the bar clicked.
#pragma once

#include "dravik/ui/window_bases.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"

struct DialogTemplate;
class CRadioFrame;
class Rig;

inline constexpr UINT IDD_PCR_SCOPE = 27409;

enum PCRScopeControlId : UINT {
    IDC_PCR_SCOPE_DISPLAY = 27591,
    IDC_PCR_SCOPE_POWER = 27602,
    IDC_PCR_SCOPE_WIDTH = 27911,
    IDC_PCR_SCOPE_RESOLUTION = 27603,
    IDC_PCR_SCOPE_PEAK = 27906,
    IDC_PCR_SCOPE_DECAY = 27601,
    IDC_PCR_SCOPE_CENTRE = 27908,
    IDC_PCR_SCOPE_STEP = 27915,
    IDC_PCR_SCOPE_POINTER_FREQUENCY = 27914,
    IDC_PCR_SCOPE_POINTER_LEVEL = 27598,
    IDC_PCR_SCOPE_POINTER_PEAK = 27599,
    ID_PCR_SCOPE_RESET_PEAK = 27600,
};

class CPCRScope : public CEnhancedFormView {
    DECLARE_DYNCREATE(CPCRScope)
public:
    static constexpr UINT_PTR kScopeTimer = 1;
    static constexpr UINT kScopeMs = 251;
    static constexpr int kDefaultDecay = 40;
    static constexpr BYTE kNoBar = 255;

    CPCRScope();
    ~CPCRScope() override;

    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    BOOL OnToolTipNotify(UINT id, NMHDR* header, LRESULT* result) override;

    // Sends the scope record for the Power switch's state (and the sliders' positions).
    void OnPower();
    // One draw of the device's scope levels, as the timer makes it.
    void OnScopeTimer();
    // The pointer read-outs for pixel x of the display, and the tune to the bar under it.
    void OnDisplayMouseMove(long x);
    void OnDisplayClick(long x);
    // The bar under pixel x of the display (its own coordinates); -1 for none.
    int BarAtPixel(long x);

    CRadioFrame* frame = nullptr;
    scan_vfo_record scopeRecord{};
    BYTE drawn = 255;
    BYTE pointerBar = kNoBar;

    CiSpectrumDisplayX m_display;
    CiSwitchLedX m_power, m_peak;
    CiSwitchSliderX m_width, m_resolution;
    CiKnobX m_decay;
    CiSevenSegmentAnalogX m_centre, m_step, m_pointerFrequency, m_pointerLevel, m_pointerPeak;

protected:
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnWidthChanged();
    void OnResolutionChanged();
    void OnPeakClicked();
    void OnDecayReleased();
    void OnDecayReset();
    void OnDisplayMove(short button, short shift, long x, long y);
    void OnDisplayClicked(short button, short shift, long x, long y);
    void OnResetPeak();
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    // The frame's first rig with fresh engine and device status; null when either read fails.
    Rig* ReadStatus(scan_engine& engine, device& status);
    // Sends the scope record for the Power switch's state, from the device's current VFO.
    void SwitchScope(Rig& rig, const device& status);
    void ClearDisplay();

    // How far OnSize has widened and heightened the display beyond the form.
    CSize grown{0, 0};
};

DialogTemplate PCRScopeFormTemplate();
// The controls' tips, one string per control number.
class CResourceModule;
void AddPCRScopeTips(CResourceModule& module);

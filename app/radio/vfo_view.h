// CVFOView: the "VFO" tab of a radio window. It shows and edits the five stored VFOs of the
// frame's radio view (frequency, modulation, info text), shows which one is active, and can
// step the view through them, one every dwell period (the VFO scan).
#pragma once

#include "radio/radio_panes.h"

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "toolkit/button.h"

#include <array>
#include <string>

class CRadioView;
class CResourceModule;

inline constexpr UINT IDD_VFO_VIEW = 28661;

enum VfoViewControlId : UINT {
    IDC_VFO_START = 28691,
    IDC_VFO_STOP = 28688,
    IDC_VFO_DWELL = 28690,
    IDC_VFO_LABEL = 27893,
    IDC_VFO_SCAN_LAMP = 28694,
    IDC_VFO_BUTTON1 = 27745,    // + n - 1
    IDC_VFO_FREQUENCY1 = 28662, // + 3 (n - 1)
    IDC_VFO_MODE1 = 28663,      // + 3 (n - 1)
    IDC_VFO_INFO1 = 28664,      // + 3 (n - 1)
    IDC_VFO_LAMP1 = 28677,      // + n - 1
};

class CVFOView : public CEnhancedFormView, public CVfoPane {
    DECLARE_DYNCREATE(CVFOView)
public:
    static constexpr int kVfos = 5;
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 333;
    static constexpr UINT_PTR kScanTimer = 2;
    static constexpr int kDefaultDwellMs = 2000;
    // The dwell knob's least setting (s): a stored dwell below it would step without pause.
    static constexpr double kMinimumDwell = 0.1;
    static constexpr double kMaximumDwell = 60.0;

    CVFOView();
    ~CVFOView() override;

    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;

    virtual void Refresh();
    virtual void CommitVfo(int n);
    virtual void StepVfoScan();
    void StopVfoScan() override;
    virtual std::string FormatInfoText(int n, const std::string& text);

    // The names a radio whose mode list is `modeList` offers, with their modulation codes.
    static std::vector<std::pair<std::string, int>> ModeItems(const std::string& modeList);

    CRadioView* radioView = nullptr;
    int editing = 0;
    DWORD dwellMs = kDefaultDwellMs;
    int vfoScanning = 0;

    CXTPButton m_start, m_stop;
    CiKnobX m_dwell;
    CiLabelX m_label;
    CiLedRectangleX m_scanLamp;
    std::array<CXTPButton, kVfos> m_buttons;
    std::array<CiEditX, kVfos> m_info;
    std::array<CiAnalogOutputX, kVfos> m_frequency;
    std::array<CiLedRectangleX, kVfos> m_lamps;
    std::array<CiModeComboBoxX, kVfos> m_modes;

protected:
    void OnTimer(UINT_PTR id);
    void OnVfoButton(UINT id);
    void OnStartScan();
    void OnStopScan() { StopVfoScan(); }
    void OnFrequencyChanged(int n);
    void OnModeChanged(int n);
    void OnInfoChanged(int n);
    void OnEditing() { editing = 1; }
    void OnDwellChanged();
    void OnDwellSave();
    // One handler per field, as the event map wants.
    void OnFrequency1() { OnFrequencyChanged(1); }
    void OnFrequency2() { OnFrequencyChanged(2); }
    void OnFrequency3() { OnFrequencyChanged(3); }
    void OnFrequency4() { OnFrequencyChanged(4); }
    void OnFrequency5() { OnFrequencyChanged(5); }
    void OnMode1() { OnModeChanged(1); }
    void OnMode2() { OnModeChanged(2); }
    void OnMode3() { OnModeChanged(3); }
    void OnMode4() { OnModeChanged(4); }
    void OnMode5() { OnModeChanged(5); }
    void OnInfo1() { OnInfoChanged(1); }
    void OnInfo2() { OnInfoChanged(2); }
    void OnInfo3() { OnInfoChanged(3); }
    void OnInfo4() { OnInfoChanged(4); }
    void OnInfo5() { OnInfoChanged(5); }
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    CButton* HoldButton(int n) const;
    void RefuseWithoutHoldButton(const std::string& command);
    bool SelectVfo(int n);
    bool EditReachesRadio(int n);
    void StartScanTimer();
    bool HasView() const;
};

// The forms and icons of the VFO pane, the Multi-Radio pane and the decoder bars.
void AddSidePaneResources(CResourceModule& module);

// CMixerView: the main frame's "Volume" pane. A row of up to ten strips: first one per sound
// card that matters to the configured radios (speaker and wave-out volume, a mute button),
// then one per audio logger (volume knob, level bar, mute, solo, monitor output line). The
// pane follows the loggers as radio windows open and close, and the cards' mixer changes.
#pragma once

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "shell/button_themes.h"
#include "toolkit/button.h"

#include <array>
#include <string>

class CAudioLog;
struct MixerCardEntry;

// Asks every mixer pane to rebuild itself at its next tick (a monitor line moved).
extern bool g_mixerRebuild;

// The strip controls: id = base + strip.
namespace mixer_ids {
inline constexpr UINT GroupBox = 29600, Knob = 29620, LevelBar = 29640, Mute = 29660, Solo = 29680,
                      Label = 29700, SpeakerSlider = 29720, WaveSlider = 29740, SpeakerText = 29760,
                      WaveText = 29780, MonitorLine = 29938, Icon = 28025, Title = 27587;
inline constexpr int Strips = 10;
} // namespace mixer_ids

class CMixerView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CMixerView)
public:
    CMixerView();
    ~CMixerView() override;

    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL DispatchesCommandsItself() const override { return TRUE; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Knob and slider events of the strips.
    BOOL OnControlEvent(UINT id, int event, EventArgs& args) override;

    virtual void BuildStrips();
    virtual BOOL AcceptCard(const MixerCardEntry& card);
    virtual CSize GetPaneSize();
    virtual void ResetState();
    virtual void BuildRecorderStrips();
    virtual void UpdateRecorderStrip(int strip, CAudioLog* logger);
    virtual LRESULT OnMixerControlChange(WPARAM mixer, LPARAM controlId);
    virtual void SetSpeakerVolume(int strip);
    virtual void SetWaveVolume(int strip);
    virtual void ToggleMute(int strip);
    virtual void SoloRecorder(int logger);
    virtual void SelectMonitorOutput(int strip);

    // The label a logger's strip shows for it.
    static std::string LoggerLabel(const CAudioLog& logger);

    CSize m_paneSize;
    std::array<BYTE, mixer_ids::Strips> m_knobDragging{};
    std::array<BYTE, mixer_ids::Strips> m_muteShown{};
    int m_cardStrips = 0;
    int m_stripCount = 0;
    int m_recorderCount = 0;
    std::array<int, mixer_ids::Strips> m_knobHold{};
    std::array<DWORD, mixer_ids::Strips> m_speakerVolumeId{}, m_speakerMuteId{}, m_waveVolumeId{},
        m_waveMuteId{};
    std::array<int, mixer_ids::Strips> m_speakerMuted{}, m_waveMuted{};
    std::array<int, mixer_ids::Strips> m_hMixer{};
    std::array<std::string, mixer_ids::Strips> m_recorderKey;

    std::array<CSpecialGroupBox, mixer_ids::Strips> m_groups;
    std::array<CiKnobX, mixer_ids::Strips> m_knobs;
    std::array<CiLedBarX, mixer_ids::Strips> m_levels;
    std::array<CXTPButton, mixer_ids::Strips> m_muteButtons, m_soloButtons;
    std::array<CiSliderX, mixer_ids::Strips> m_speakerSliders, m_waveSliders;
    std::array<CComboBox, mixer_ids::Strips> m_monitorLines;
    CiLabelX m_title;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void ShowStrip(int strip, std::initializer_list<UINT> shown, std::initializer_list<UINT> hidden);
    void HideStrip(int strip);
    void MeasureStrip(int strip);
    void FitPane();
    void CloseMixers();
    // Reads one control's value into a slider's range and position; the control id, 0 without.
    DWORD BindVolume(int strip, int kind, CiSliderX& slider);
    void ShowCardMute(int strip);
};

// The form templates: 29592 and the compact 30103.
DialogTemplate MixerViewTemplate(bool compact);

// CAudioView: the full-size control panel of a radio's audio logger, the radio window's
// "Audio Recorder" tab. It is the radio's recorder (CAudioRec) and shows what the recorder
// reports: transport, mode and position, status lamp, segment counters, the current segment's
// frequency, ID and texts, and the level meters.
#pragma once

#include "audio/recorder_controls.h"
#include "audio/recorder_icons.h"
#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "radio/radio_panes.h"
#include "shell/audio_rec.h"
#include "toolkit/button.h"

#include <iterator>
#include <string>
#include <vector>

class CAudioView : public CEnhancedFormView, public CAudioRec, public CRecorderPane {
    DECLARE_DYNAMIC(CAudioView)
public:
    enum { IDD = 28497 };

    CAudioView(std::string section, std::string deviceName, UINT templateId);
    ~CAudioView() override;

    // Creates the form as a child of `parent` and makes it the recorder's owner window.
    virtual BOOL CreateForm(CWnd* parent, UINT id, DWORD style, CCreateContext* context);

    // ---- The radio window's "Audio Recorder" tab ----
    CWnd* PaneWindow() override { return this; }
    CAudioRec* Recorder() override { return this; }
    // The form's own command, while it has its window.
    void OnRecorderCommand(UINT command) override;
    virtual void OnViewHook() {}
    // Called at the end of the initial set-up and before every role change.
    virtual void OnRoleUpdate() {}
    // The inversion preset list (28696) from the recorder's section, and back.
    virtual void LoadInvertPresets();
    virtual void SaveInvertPresets();
    // "+": the inversion knob's frequency joins the presets once; at 0 Hz it is refused with
    // the reason.
    void AddInvertPreset();
    static constexpr const char* kNoInvertFrequency =
        "No inversion frequency is set: turn the inversion knob to one first";

    void OnInitialUpdate() override;

    // The recorder's callbacks, shown on the panel before the radio window hears them.
    void UpdateStatus() override;
    void UpdatePosition() override;
    void UpdateTime(DWORD time, int value) override;
    void UpdateInfo(const dal* record, const char* text) override;
    void UpdateIndicators(int code, int value) override;
    void UpdateVUMeter(double level, double second) override;
    void SetRole(int role) override;
    void CloseOwner() override;

    float m_peakLevel = 0.0f; // the held peak of the input gauge
    int m_volumeKnobHeld = 0; // the mouse holds the volume knob

    // The panel's message text (26017).
    CString MessageTextShown() const;
    // The pace of the recorder's tick in ms: quick while the recorder has work, once a second
    // while it has none (0 before the form is set up).
    UINT TickPace() const { return m_tickMs; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL DispatchesCommandsItself() const override { return TRUE; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT ctlColor);
    void OnTimer(UINT_PTR id);
    // Arms the recorder's tick at `ms` unless it runs at that pace already.
    void TickEvery(UINT ms);

    void OnModeChanged();
    void OnPositionChanged();
    void OnPositionMouseDown(short button, short shift, long x, long y);
    void OnPositionMouseUp(short button, short shift, long x, long y);
    void OnVolumeChanged();
    void OnVolumeKnobDown(short button, short shift, long x, long y);
    void OnVolumeKnobUp(short button, short shift, long x, long y);
    void OnInvertKnobChanged();
    void OnInvertKnobReleased(short button, short shift, long x, long y);
    void OnInvertModeChanged();
    void OnPresetChosen();
    void OnManualLevelChanged();
    void OnManualLevelReleased(short button, short shift, long x, long y);
    void OnRecordAutoLevelChanged();
    void OnPlaybackAutoLevelChanged();
    void OnManualLevelSwitched();
    void OnGaugeClicked();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

public:
    // The shared panel: the skip, mute and chain controls are check buttons here.
    class Controls : public RecorderControls {
    public:
        void SetLamp(UINT id, bool on) override;
    };
    Controls m_panel;
    CiLedBarX m_level2;                   // 30070
    CiSevenSegmentClockX m_segmentTime;   // 26050
    CiLabelX m_fileTitle;                 // 27027
    CiLabelX m_frequencyText;             // 27510
    CiLabelX m_idText;                    // 27819
    CiLabelX m_texts[3];                  // 28451-28453
    CiLedRectangleX m_idKinds[6];         // 27506, 27507, 27508, 27509, 27583, 27774
    CiModeComboBoxX m_presetList;         // 28696
    CiKnobX m_manualLevel;                // 30063
    CiSwitchSliderX m_recordAutoSwitch;   // 30064
    CiSwitchSliderX m_playbackAutoSwitch; // 30071
    CiSwitchSliderX m_manualLevelSwitch;  // 30069
    CiLinearGaugeX m_inputGauge;          // 28882
    std::vector<int> m_presets;           // the list's values, in its order
    // The buttons that show icons, in the order of kRecorderButtonIcons.
    CXTPButton m_iconButtons[std::size(kRecorderButtonIcons)];

private:
    void SetLabel(CiLabelX& label, const std::string& text);
    void ShowButtonIcons();
    void WriteSetting(const char* key, int value);
    void TakeInvertFrequency(int hz, bool moveKnob);
    void StepPreset(int delta);

    UINT m_tickMs = 0; // the pace the recorder's tick is armed at
};

// The form of the "Audio Recorder" tab, declared in code.
struct DialogTemplate;
DialogTemplate AudioViewFormTemplate();

// The recording file chooser, opening in the recordings folder with `current` proposed: the
// chosen path, empty when cancelled. The recorders' "File..." button and the catalog's
// one-file scope use it.
std::string ChooseRecordingFile(const std::string& current);

// The recorder's place in the radio window: its displays forward to the window's radio view, the
// window makes its "Audio Recorder" tab through the radio services, and every recorder's and
// player's "File..." button asks with the chooser above. Running it again changes nothing.
void InstallRecorderServices();

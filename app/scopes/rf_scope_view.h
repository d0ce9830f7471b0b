// What the two RF scope views (the spectrum analyzer and the band scope) share: the rig and
// the document they sweep with, the controls both forms carry, the opening of the window, the
// start of a sweep, the engine's point and span-block intake, the receiver knobs, the range
// entries and lists, the pointer read-out and the close. Each view adds its traces, its own
// controls and what it does with a point.
#pragma once

#include "dravik/ui/window_bases.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/dialog_template.h"
#include "scopes/scope_rig.h"

#include <cstdint>
#include <string>
#include <vector>

class CSweepDoc;
class Radio;
class Range;
class Rig;

// What tells the two views apart where they otherwise do the same.
struct RFScopeKind {
    const char* sectionSuffix; // the view's profile section is the rig's name and this
    const char* documentKey;   // the rig's key of the document last used
    const char* titlePrefix;   // the document's title before the rig's name
    const char* sourceName;    // named with the line by the "Device Open" failure
    int deviceOpenLine;
    UINT templateId;           // the tag the frame takes the rig under at opening
    UINT aroundCommand;        // the radio window's request for +/- 100 kHz
    UINT bandCommand;          // and for the band around its frequency
    bool destroyEmptyCaptions; // a list the radio leaves empty loses its caption for good
    bool squelchWhileSweeping; // turning the squelch sends it to the radio while sweeping too
    bool readoutPerPoint;      // single points show in the read-outs ("Current Activity")
    bool panStopsAtZero;       // pan down and zoom out stop at 0 Hz rather than wrap
};

class CRFScopeView : public CEnhancedFormView {
    DECLARE_DYNAMIC(CRFScopeView)
public:
    CRFScopeView(UINT form, const RFScopeKind& kind);
    ~CRFScopeView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

    // A typed start, stop or step no 32-bit hertz count can hold.
    static constexpr const char* kEntryTooHigh = "Refused: a sweep's frequencies end at 4294.967295 MHz";
    // What a display command that finds nothing to change says.
    static constexpr const char* kAlreadySweeping = kSweepAlreadyRunning;
    static constexpr const char* kAlreadyNormal = "The display is already at its normal zoom";
    static constexpr const char* kNothingSwept = "Nothing has been swept yet: Start sweeps the range";

    // One sweep point into the view's traces; the level it had.
    virtual int16_t OnSweepSample(const scan_event_record& point) = 0;
    virtual int16_t CalibratedLevel(uint32_t sum, uint32_t count);
    virtual void PrepareSweep() = 0;
    virtual void ResetFrequencyAxis() = 0;
    virtual void ResetLevelAxis();
    virtual void StartSweep() = 0;
    virtual void PauseSweep() = 0;
    // The sweep record into the controls (the analyzer's ShowSweepSettings, the band scope's
    // UpdateControls).
    virtual void ShowRecord() = 0;
    // A record sent to the radio while the sweep stands still.
    virtual void ApplyTuning(scan_vfo_record* record);
    // Pause, zoom normal, set up again, show and start.
    virtual void Restart();

    bool IsSweeping() const { return m_initialised == 255 && m_stopped == 0; }
    scan_vfo_record& Record();
    void OnZoomNormal();

    // What the plot says while the window cannot sweep: a range the radio refuses, or the
    // window that holds the radio. Empty once a sweep starts.
    const std::string& Notice() const { return m_notice; }
    // `namesHolder`: the text names the window holding the radio, and goes when it lets go.
    void ShowNotice(const std::string& text, bool namesHolder = false);
    void SetNoticeColor(COLORREF color);

    const RFScopeKind& m_kind;
    CSweepDoc* m_pDocument = nullptr;
    Range* m_pRange = nullptr;
    std::string m_section;
    Rig* m_pRig = nullptr;
    std::vector<uint8_t> m_spanBlock; // empty until the first block of a started sweep
    double m_x = 0;                   // the frequency under the pointer, MHz
    int16_t m_levelMin = -130, m_levelMax = 0;
    BYTE m_fromRadio = 0; // 255: the range came from a radio window, the path is not kept
    BYTE m_stopped = 255;
    BYTE m_initialised = 0;
    BYTE m_savedMode = 0;
    BYTE m_blockBusy = 0;
    BYTE m_refused = 0; // 255 while the set-up refused the range or the step
    // Set while the radio does not answer (its cable pulled under the sweep, or its device
    // would not open for a start), until a start reaches it again.
    bool m_notAnswering = false;
    std::string m_notice;
    bool m_noticeNamesHolder = false;
    int m_noticeAnnotation = -1; // the plot's annotation showing the notice, once made
    COLORREF m_noticeColor = 0x00FFFF;

    // Controls both forms carry (any may be missing from a template).
    CiPlotX m_plot;
    CiLabelX m_rigTitle;
    CiPanelX m_readoutPanel;
    CiSevenSegmentAnalogX m_frequencyReadout, m_levelReadout, m_cursorFrequency, m_cursorLevel;
    CiAnalogOutputX m_start, m_stop;
    CComboBox m_bandwidthList, m_modeList, m_attenuatorList, m_optionAList, m_optionBList, m_colorSchemeList;
    CiKnobX m_squelch, m_volume, m_gain;
    CiLedRectangleX m_status;
    CiSwitchQuadX m_panZoom;

    void ShowReadout(uint32_t hz, int level);
    // The knobs, the option lists, the mode and the bandwidth from the record; the index of
    // the bandwidth entry shown, or -1.
    int ShowReceiverSettings();
    void SelectModeItem(int modulation);
    void ApplyVolume(bool write);
    void ApplySquelch(bool write);
    // The four-way switch: 1 pan down, 2 zoom in, 3 pan up, 4 zoom out, then a restart.
    void PanZoom(int button);

protected:
    // Opening, in three parts around the view's own plot set-up: the document, its range and
    // radio, path, section, titles and levels (false: nothing to open with)...
    bool OpenDocumentAndRadio();
    // ...the frame takes the rig; the range from the radio window's request or the rig's
    // file, defaults for a range that cannot be swept, the opening flags...
    void TakeRigAndRange();
    // ...the lists and knobs from the radio.
    void SetUpListsAndKnobs();
    // The first steps of setting a sweep up: the radio's coverage (false: refused, nothing
    // changed but, with `keepNormalized`, the ends the radio adjusted), ends in order, the
    // filter entry, and the fields every sweep sets.
    bool SetUpRecord(BYTE sweepKind, bool keepNormalized);
    // Why a set-up is refused: the radio does not tune the record's range, or, with
    // `tooManyPoints`, the range at this step holds more points than the scope keeps.
    std::string SetUpRefusal(bool tooManyPoints);
    // A refused set-up is heard and also read in the plot and the status bar (a beep alone
    // tells nothing on a machine without sound).
    void ShowSetUpRefusal(const std::string& reason);
    void FillLists();
    // The first steps of a start: the frame takes the rig under the analyzer's tag, the device
    // opens, and the record goes to the engine with the volume at 0. False: not started.
    bool SendSweep();
    // The window kind (the view's own or the analyzer's) under which the rig would refuse this
    // window a start, or 0.
    int RefusingKind() const;
    // A start the rig refuses for window kind `tag`: the operator reads who holds the radio, in
    // the plot and beside the beep, and a window that took the rig on its way gives it back.
    void RefuseStart(int tag);
    // A notice naming the window that held the radio goes once that window let go.
    void RefreshHolderNotice();
    // The lamp of a view another window took the radio from.
    virtual void ShowTakenElsewhere() {}
    // The radio does not answer: the view stands still and reads so, lamp and plot; Start tries
    // the radio again.
    void ShowNotAnswering();
    // The lamp of a view whose radio does not answer.
    virtual void ShowNotAnsweringLamp() = 0;
    // A last word on the record before it goes to the engine.
    virtual void BeforeSpectrum(scan_vfo_record&) {}
    void BindIfPresent(CDataExchange* dx, UINT id, CWnd& control);
    Radio* TheRadio() const;
    PlotWidget* Plot() const { return m_plot.GetPlot(); }

    LRESULT OnSpanData(WPARAM wParam, LPARAM lParam);
    LRESULT OnSpanBlock(WPARAM wParam, LPARAM lParam);
    LRESULT OnSweepStateQuery(WPARAM wParam, LPARAM lParam);
    // Engine lost the device's port (the cable was pulled) while the view held the radio.
    LRESULT OnLinkLost(WPARAM wParam, LPARAM lParam);
    void OnStartCommand();
    void OnZoomNormalCommand();
    void OnResumeCommand();
    void OnPauseCommand();
    void OnRigTaken();
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

    void OnVolumeTurned();
    void OnVolumeReleased();
    void OnVolumeReset();
    void OnSquelchTurned();
    void OnSquelchReleased();
    void OnSquelchReset();
    void OnGainTurned();
    void OnGainReleased();
    void OnGainReset();
    void OnStartChanged();
    void OnStopChanged();
    void OnBandwidthChanged();
    void OnAttenuatorChanged();
    void OnOptionAChanged();
    void OnOptionBChanged();
    void OnPanDown();
    void OnZoomIn();
    void OnPanUp();
    void OnZoomOut();
    void OnPlotMouseMove(long x, long y);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

    void EntryChanged(CiAnalogOutputX& entry, std::size_t offset, double scale);
    void ListChanged(CComboBox& list, std::size_t offset);
};

// The forms' shared pieces: an instrument control, and the settings column on the left (the
// rig's title, the run LED, Start and Pause, one row an entry or list, and the three knobs).
struct ScopeSettingsRow {
    const char* caption;
    UINT captionId;
    UINT control;
    bool list;
};
DialogControlTemplate ScopeInstrument(const char* windowClass, UINT id, int x, int y, int cx, int cy);
void AddScopeSettingsColumn(DialogTemplate& form, const ScopeSettingsRow* rows, std::size_t count);

// CTDAView: the radio frame's trunking data analyzer pane. While the radio sits paused on the
// control channel of a trunked system, the pane has the engine watch that channel, counts its
// control words, measures the channel load against the system's message rate, keeps band plans
// that map channel numbers to frequencies, and lists what the words say.
#pragma once

#include "mfc/common_controls.h"
#include "mfc/controls.h"
#include "mfc/list_ctrl.h"
#include "mfc/range_controls.h"
#include "mfc/view.h"
#include "radio/radio_panes.h"

#include "dravik/group_objects.h"
#include "engine/scan_records.h"
#include "instruments/instrument_ctrl.h"
#include "trunking/tda_log.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class Radio;
class Rig;
class CResourceModule;

inline constexpr UINT IDD_TDA_VIEW = 27389;

enum TdaControlId : UINT {
    IDC_TDA_LOG_SETTINGS = 27021,
    IDC_TDA_TRUNK_SETTINGS = 27752,
    IDC_TDA_BUTTON_27800 = 27800,
    IDC_TDA_PLAN_NAME = 27803,
    IDC_TDA_MESSAGES = 27796,
    IDC_TDA_IDS = 27805,
    IDC_TDA_POWER = 27795,
    IDC_TDA_LOAD_GAUGE = 27808,
    IDC_TDA_SEGMENT_SPIN = 27799,
    IDC_TDA_SYSTEM_SWITCH = 27798,
    IDC_TDA_ACTIVITY_LED = 27830,
    IDC_TDA_LOGGING_LED = 27828,
    IDC_TDA_ANALYSING_LED = 27831,
    IDC_TDA_BASE_FREQUENCY = 27797,
    IDC_TDA_SEGMENT = 27811,
    IDC_TDA_STEP = 27809,
    IDC_TDA_FIRST_CHANNEL = 27810,
    IDC_TDA_COUNTER_SUM = 27813,
    IDC_TDA_INTERVAL_MESSAGES = 27812,
    IDC_TDA_TOTAL_MESSAGES = 27814,
    IDC_TDA_SYSTEM_ID = 27794,
};

enum AnalyzerState : BYTE { TDA_OFF = 0, TDA_WAITING = 1, TDA_ANALYSING = 2 };

// Band bits of the analyzer's "Flags".
enum : uint32_t { TDA_BAND_900 = 0x10, TDA_BAND_150 = 0x20, TDA_BAND_400 = 0x40, TDA_BAND_800_SPLIT = 0x80 };

// The band plans: up to eight segments of consecutive channels.
struct BandPlan {
    static constexpr int kMaxSegments = 8;
    std::array<uint32_t, kMaxSegments> base{};
    std::array<uint32_t, kMaxSegments> step{};
    std::array<uint16_t, kMaxSegments> first{};
    std::array<uint16_t, kMaxSegments> count{};
    BYTE segments = 0;
    // The frequency of `channel`: the first segment that holds it; none outside every segment.
    std::optional<uint32_t> Frequency(unsigned channel) const;
};
// Plan `kind` 0..6 (the user band of kinds 5 and 6 from `base`, `step` and `firstChannel`),
// and its name.
BandPlan MakeBandPlan(int kind, uint32_t base, uint32_t step, uint16_t firstChannel);
const char* BandPlanName(int kind);
// The plan kind a Type II channel at `hz` takes by the frequency, with the band bits it sets.
int TypeTwoPlanKind(uint32_t hz, uint32_t& flags);

// A Motorola outbound word's command: a channel number, a site number or a command.
enum class MotorolaWordClass { Channel, Site, Command };
MotorolaWordClass ClassifyMotorolaCommand(unsigned cmd);
// The ID record of a talk group or unit address; Type I takes block, fleet and subfleet from the
// fleet map (low 4 bits of each block's size code).
struct IdRecord;
IdRecord MotorolaId(uint16_t address, bool group, BYTE systemType, const uint8_t fleetMap[8]);
class CTDAView : public CFormView, public CTrunkAnalyzerPane {
    DECLARE_DYNCREATE(CTDAView)
public:
    CTDAView();
    ~CTDAView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- What the radio frame and view call ----
    void SetChannelState(Rig* rig, const scan_vfo_record* record) override;
    void OnTrunkData(const scan_event_record& record) override;

    // ---- Internal operations ----
    void StartAnalysis();
    void ResetAnalysis();
    void SetSystemType(BYTE type);
    void SetBandPlan(int kind);
    void ShowBandSegment();
    void UpdateChannelLoad();
    void AddMessageRow(const std::string& type, const std::string& cmd, const std::string& grp,
                       const std::string& id, const std::string& info, const std::string& sort);
    void AddIdRow(const std::string& id, const std::string& grp, const std::string& type,
                  const std::string& date, const std::string& time, const std::string& sort);
    void LoadSettings();
    void SaveSettings();
    std::string ToolTipText(UINT id) const;
    // The rows one control word adds to the lists.
    void FormatRecord(uint16_t address, uint16_t commandWord);
    void FormatEdacsWord(uint32_t word, int index);

    // ---- Members ----
    Bank bank;
    CFont font;
    Radio* radio = nullptr;
    Rig* rig = nullptr;
    scan_vfo_record channel{};
    BYTE state = TDA_OFF;
    BYTE segment_index = 0;
    double load_percent = 0;
    double load_smoothed = 0;
    uint32_t load_tick = 0;
    BandPlan plan;
    BYTE plan_kind = 0;
    BYTE settings_loaded = 0;
    uint32_t messages_total = 0;
    uint32_t messages_interval = 0;
    uint32_t counter_sum = 0;
    BYTE tick_count = 0;
    MotorolaWord previous_osw;
    // The recorder of every accepted word.
    CTDALog log;
    CToolTipCtrl tooltip;

    CButton m_logSettings, m_trunkSettings, m_button27800;
    CiLabelX m_planName;
    CListCtrl m_messages, m_ids;
    CiSwitchLedX m_power;
    CiLinearGaugeX m_loadGauge;
    CSpinButtonCtrl m_segmentSpin;
    CiSwitchSliderX m_systemSwitch;
    CiLedRectangleX m_activityLed, m_loggingLed, m_analysingLed;
    CiSevenSegmentAnalogX m_baseFrequency;
    CiSevenSegmentIntegerX m_segment, m_step, m_firstChannel, m_counterSum, m_intervalMessages,
        m_totalMessages;
    CiSevenSegmentHexadecimalX m_systemId;

    // ---- Handlers ----
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void OnLogSettings();
    void OnTrunkSettings();
    void OnSegmentSpin(NMHDR* header, LRESULT* result);
    void OnPowerChanged();
    void OnSystemSwitchMoved();
    void OnGaugeClicked();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

protected:
    bool PowerOn() const;
    // What each log entry carries before the word: the rig's name and the program's log text.
    std::string RigName() const;
    static std::string LogTag();
    BYTE SystemType() const { return bank.m_trunkType; }
    void SetLoggingLed();
    void BlankDisplays(bool blank, bool counters);

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};

void AddTrunkAnalyzerForms(CResourceModule& module);

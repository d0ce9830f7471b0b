// The trunking data analyzer pane alone in a host frame: band plans and the plan a channel
// picks, the states, what a record counts, the load on virtual time, the lists' order, the
// segment spin, the logging tip, the form and its screenshot.
#include "mfc/tests/ui_environment.h"

#include "trunking/tda_view.h"

#include "dravik/scan_app.h"
#include "mfc/resources.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class TdaViewTest : public TemporaryHomeTest {
public:
    void SetUp() override {
        ASSERT_TRUE(host.Open(900, 640));
        view = new CTDAView;
        ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 620), &host,
                                 AFX_IDW_PANE_FIRST));
        view->OnInitialUpdate();
    }
    void TearDown() override {
        if (view) view->DestroyWindow();
        host.DestroyWindow();
        ProcessPendingEvents();
    }
    static scan_vfo_record Channel(uint32_t hz, uint8_t system) {
        scan_vfo_record record{};
        record.frequency = hz;
        record.id.system = system;
        return record;
    }
    static scan_event_record Record(uint32_t word1, uint32_t word2, uint16_t counter) {
        scan_event_record record{};
        auto* bytes = reinterpret_cast<uint8_t*>(&record);
        std::memcpy(bytes + 8, &word1, 4);
        std::memcpy(bytes + 12, &word2, 4);
        std::memcpy(bytes + 16, &counter, 2);
        return record;
    }
    void PowerOn() {
        view->m_power.SetActiveNoEvent(TRUE);
        view->OnPowerChanged();
    }
    void Spin(int delta) {
        NMUPDOWN spin{};
        spin.hdr.code = UDN_DELTAPOS;
        spin.hdr.idFrom = IDC_TDA_SEGMENT_SPIN;
        spin.iDelta = delta;
        LRESULT result = 1;
        view->OnSegmentSpin(&spin.hdr, &result);
    }
    std::vector<std::string> Column(CListCtrl& list, int column) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetItemCount(); ++i)
            out.push_back(list.GetItemText(i, column).c_str());
        return out;
    }

    HostFrame host;
    CTDAView* view = nullptr;
};

TEST_F(TdaViewTest, ChannelsMapThroughTheBandPlans) {
    struct Case {
        int kind;
        unsigned channel;
        uint32_t hz; // 0: no frequency
    };
    const Case cases[] = {{0, 0, 851012500},   {0, 719, 868987500}, {0, 720, 866000000}, {0, 958, 868975000},
                          {0, 961, 867425000}, {0, 800, 0},         {4, 600, 866012500}, {4, 599, 865975000},
                          {3, 477, 940975000}, {3, 478, 0},         {5, 380, 406000000}, {5, 759, 415475000},
                          {2, 0, 0}};
    for (const Case& c : cases) {
        const BandPlan plan = MakeBandPlan(c.kind, 406000000, 25000, 380);
        const std::optional<uint32_t> hz = plan.Frequency(c.channel);
        EXPECT_EQ(hz.value_or(0), c.hz) << c.kind << " " << c.channel;
    }
}

TEST_F(TdaViewTest, AChannelPicksItsPlanByTypeAndFrequency) {
    struct Case {
        uint32_t hz;
        uint8_t system;
        uint32_t flags;
        const char* plan;
    };
    const Case cases[] = {{224999999, 2, 0, "150"},         {225000000, 2, 0, "400"},
                          {851012499, 2, 0, "400"},         {851012500, 2, 0, "800"},
                          {851012500, 2, 0x80, "800 Split"}, {935012500, 2, 0, "900"},
                          {854000000, 1, 0, "800"},         {851000000, 6, 0, "EDACS"}};
    for (const Case& c : cases) {
        view->bank.m_bankFlags = c.flags;
        view->channel.frequency = 1; // a new channel
        const scan_vfo_record record = Channel(c.hz, c.system);
        view->SetChannelState(nullptr, &record);
        EXPECT_STREQ(BandPlanName(view->plan_kind), c.plan) << c.hz;
        EXPECT_EQ(std::string(view->m_planName.GetCaption().c_str()), c.plan);
        EXPECT_EQ(view->state, TDA_OFF); // the power switch is off
    }
    // Before the settings are read nothing changes.
    view->settings_loaded = 0;
    const scan_vfo_record other = Channel(935012500, 2);
    view->SetChannelState(nullptr, &other);
    EXPECT_NE(view->channel.frequency, 935012500u);
}

TEST_F(TdaViewTest, StartingTypeTwoTakesTheBandFromTheFrequency) {
    struct Case {
        uint32_t hz;
        uint32_t before, after;
        const char* plan;
    };
    const Case cases[] = {{300000000, 0, 0x20, "150"},
                          {406000000, 0x80, 0x40, "400"},
                          {851000000, 0x80, 0, "800"},
                          {100000000, 0x10, 0x10, "900"}}; // below 150 MHz the bits stay
    for (const Case& c : cases) {
        view->m_systemSwitch.SetPositionNoEvent(1);
        view->bank.m_bankFlags = c.before;
        view->channel.frequency = c.hz;
        view->StartAnalysis();
        EXPECT_EQ(view->bank.m_bankFlags, c.after) << c.hz;
        EXPECT_STREQ(BandPlanName(view->plan_kind), c.plan) << c.hz;
        EXPECT_EQ(view->state, TDA_ANALYSING);
    }
    // Type I off the 800 MHz band falls back to Type II and moves the switch.
    view->m_systemSwitch.SetPositionNoEvent(0);
    view->channel.frequency = 935012500;
    view->StartAnalysis();
    EXPECT_EQ(view->m_systemSwitch.GetPosition(), 1);
    EXPECT_EQ(view->bank.m_trunkType, 2);
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("TrunkingDataAnalyzer", "SystemType", -1), 2);
}

TEST_F(TdaViewTest, RecordsCountOnlyWhileAnalysingAndEdacsOnlyWithItsMarker) {
    const scan_event_record motorola = Record(0x1234, 0x0308, 5);
    view->state = TDA_WAITING;
    view->OnTrunkData(motorola);
    EXPECT_EQ(view->counter_sum, 0u);
    EXPECT_EQ(view->messages_interval, 0u);

    view->state = TDA_ANALYSING;
    view->bank.m_trunkType = 2;
    view->OnTrunkData(motorola);
    EXPECT_EQ(view->counter_sum, 5u);
    EXPECT_EQ(view->messages_interval, 1u);

    view->bank.m_trunkType = 6;
    view->messages_interval = 0;
    view->OnTrunkData(Record(0x80000001, 0xC0000001, 1)); // the second lacks the 1-0 marker
    view->OnTrunkData(Record(0x40000000, 0xBFFFFFFF, 1));
    EXPECT_EQ(view->messages_interval, 2u);
    EXPECT_EQ(view->counter_sum, 7u);

    view->bank.m_trunkType = 0;
    view->OnTrunkData(Record(0x80000001, 0x80000001, 1));
    EXPECT_EQ(view->messages_interval, 2u);
    EXPECT_EQ(view->counter_sum, 8u);
}

TEST_F(TdaViewTest, LoadAtTheExpectedRateIsOneHundredPercent) {
    ScopedVirtualClock clock(1000);
    view->state = TDA_ANALYSING;
    view->bank.m_trunkType = 2;
    view->UpdateChannelLoad(); // the first tick only starts the interval
    EXPECT_EQ(view->load_tick, clock.Tick());
    // 42.85714 words a second over 7 s: 300 words, fed one second at a time.
    const int perSecond[] = {43, 43, 43, 43, 43, 43, 42};
    double previous = 0;
    for (int words : perSecond) {
        view->messages_interval = uint32_t(words);
        for (int tick = 0; tick < 10; ++tick) {
            clock.Advance(100);
            view->UpdateChannelLoad();
        }
        EXPECT_NEAR(view->load_percent, words * 100.0 / 42.85714, 1e-3);
        EXPECT_GT(view->load_smoothed, previous); // approaches it by a tenth per tick
        previous = view->load_smoothed;
    }
    EXPECT_EQ(view->messages_total, 300u);
    EXPECT_NEAR(view->load_smoothed, 100.0, 40.0);
    EXPECT_EQ(view->m_totalMessages.GetValue(), 300);
}

TEST_F(TdaViewTest, ListsStaySortedAndUnique) {
    view->AddMessageRow("Group call", "308", "G", "1234", "851.0125", "2");
    view->AddMessageRow("Status", "30B", "", "", "", "1");
    view->AddMessageRow("Group call", "30A", "G", "1234", "", "2");
    view->AddMessageRow("Group call again", "308", "G", "1234", "", "2"); // replaces
    EXPECT_EQ(Column(view->m_messages, 0),
              (std::vector<std::string>{"Status", "Group call again", "Group call"}));
    view->AddIdRow("200", "G", "Talk group", "", "", "1");
    view->AddIdRow("30", "G", "Talk group", "", "", "1");
    view->AddIdRow("100", "", "Unit", "", "", "0");
    view->AddIdRow("30", "G", "Talk group again", "", "", "1");
    EXPECT_EQ(Column(view->m_ids, 0), (std::vector<std::string>{"100", "30", "200"}));
    EXPECT_EQ(Column(view->m_ids, 2), (std::vector<std::string>{"Unit", "Talk group again", "Talk group"}));
}

TEST_F(TdaViewTest, SegmentSpinNeedsThePowerAndWraps) {
    view->plan_kind = 4;
    view->SetBandPlan(4);
    Spin(-1);
    EXPECT_EQ(view->segment_index, 0); // power off
    PowerOn();
    Spin(-1);
    EXPECT_EQ(view->segment_index, 1);
    EXPECT_EQ(view->m_step.GetValue(), 25000);
    EXPECT_EQ(view->m_firstChannel.GetValue(), 600);
    EXPECT_NEAR(view->m_baseFrequency.GetValue(), 866.0125, 1e-6);
    Spin(1);
    Spin(1);
    EXPECT_EQ(view->segment_index, 5); // before the first comes the last
    // A rebuilt plan of one segment holds the index to it; EDACS has none to spin through.
    view->plan_kind = 3;
    view->SetBandPlan(3);
    EXPECT_EQ(view->segment_index, 0);
    Spin(-1);
    EXPECT_EQ(view->segment_index, 0);
    view->plan_kind = 2;
    view->SetBandPlan(2);
    Spin(-1);
    EXPECT_EQ(view->segment_index, 0);
}

TEST_F(TdaViewTest, LoggingTipNamesTheChosenFormatsAndTheFormPassesTheLint) {
    EXPECT_EQ(view->ToolTipText(IDC_TDA_LOG_SETTINGS), "Logging: none");
    view->log_formats = {false, false, true, false};
    EXPECT_EQ(view->ToolTipText(IDC_TDA_LOG_SETTINGS), "Logging: Binary");
    view->log_formats = {true, true, false, true};
    EXPECT_EQ(view->ToolTipText(IDC_TDA_LOG_SETTINGS), "Logging: ASCII, Comma Delimited, Database");
    EXPECT_EQ(view->ToolTipText(1100), "Channel name.");

    const DialogTemplate* form = AfxFindDialogTemplate(IDD_TDA_VIEW);
    ASSERT_NE(form, nullptr);
    for (const std::string& problem : LintDialogTemplate(*form))
        ADD_FAILURE() << problem;

    // The pane analysing a Type II system.
    view->log_formats = {};
    PowerOn();
    view->channel.frequency = 854000000;
    view->m_systemSwitch.SetPositionNoEvent(1);
    view->StartAnalysis();
    view->AddMessageRow("Group call", "308", "G", "1234", "851.0125", "2");
    view->AddIdRow("1234", "G", "Talk group", "12/15/26", "12:00:00", "1");
    const CSize size = AfxDialogTemplateSize(*form, view);
    view->GetWidget()->resize(size.cx + 24, size.cy + 24);
    ExpectScreenshot(view->GetWidget(), "tda_view");
}

} // namespace

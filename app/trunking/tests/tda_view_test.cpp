// The trunking data analyzer pane alone in a host frame: band plans and the plan a channel
// picks, the states, what a record counts, the load on virtual time, the lists' order, the
// segment spin, the logging tip, the form and its screenshot.
#include "mfc/tests/ui_environment.h"

#include "trunking/tda_view.h"

#include "dravik/id_record.h"
#include "dravik/scan_app.h"
#include "mfc/resources.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs one pane in a host window and calls its handlers directly. Tests set the pane's state by
// hand where the real path through the radio would be long, so a test must set each value that its
// call depends on.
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
        // The framework calls TearDown even when an ASSERT in SetUp has failed, so the view may
        // still be null. The child window goes before its parent, and pending events are handled
        // last.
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
    // Puts the two words and the counter at byte offsets 8, 12 and 16 and leaves the rest zero,
    // which is why the log shows a time of all zeros. A Motorola record has the address in word1
    // and the command in word2; an EDACS record has one word in each.
    static scan_event_record Record(uint32_t word1, uint32_t word2, uint16_t counter) {
        scan_event_record record{};
        auto* bytes = reinterpret_cast<uint8_t*>(&record);
        std::memcpy(bytes + 8, &word1, 4);
        std::memcpy(bytes + 12, &word2, 4);
        std::memcpy(bytes + 16, &counter, 2);
        return record;
    }
    // SetActiveNoEvent moves the switch without telling the view, so the handler has to be called
    // as well.
    void PowerOn() {
        view->m_power.SetActiveNoEvent(TRUE);
        view->OnPowerChanged();
    }
    // Builds the notice that a spin control sends. A delta of -1 steps to the next segment and +1
    // to the one before.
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

// The rows sit on the edges of the plans' segments. In kind 0, channel 719 is 851012500 + 719 *
// 25000 = 868987500, then 720 starts again at 866000000, and 800 falls into a gap. Kind 3 steps by
// 12500: 935012500 + 477 * 12500 = 940975000.
TEST_F(TdaViewTest, ChannelsMapThroughTheBandPlans) {
    struct Case {
        int kind;
        unsigned channel;
        uint32_t hz; // 0: no frequency
    };
    const Case cases[] = {{0, 0, 851012500},
                          {0, 719, 868987500},
                          {0, 720, 866000000},
                          {0, 958, 868975000},
                          {0, 961, 867425000},
                          {0, 800, 0},
                          {4, 600, 866012500},
                          {4, 599, 865975000},
                          {3, 477, 940975000},
                          {3, 478, 0},
                          {5, 380, 406000000},
                          {5, 759, 415475000},
                          {2, 0, 0}};
    for (const Case& c : cases) {
        // The base, step and first channel show in the kind 5 rows: channel 759 is 406000000 +
        // (759 - 380) * 25000 = 415475000. The 800 and 900 MHz rows follow their own fixed
        // numbers.
        const BandPlan plan = MakeBandPlan(c.kind, 406000000, 25000, 380);
        const std::optional<uint32_t> hz = plan.Frequency(c.channel);
        EXPECT_EQ(hz.value_or(0), c.hz) << c.kind << " " << c.channel;
    }
}

// For a Type II channel the limits are exact to the hertz: 225000000 leaves the 150 plan and
// 851012500 enters the 800 plan. Flag 0x80 turns 800 into the split plan, and system 6 takes EDACS
// at 851 MHz.
TEST_F(TdaViewTest, AChannelPicksItsPlanByTypeAndFrequency) {
    struct Case {
        uint32_t hz;
        uint8_t system;
        uint32_t flags;
        const char* plan;
    };
    const Case cases[] = {{224999999, 2, 0, "150"},          {225000000, 2, 0, "400"},
                          {851012499, 2, 0, "400"},          {851012500, 2, 0, "800"},
                          {851012500, 2, 0x80, "800 Split"}, {935012500, 2, 0, "900"},
                          {854000000, 1, 0, "800"},          {851000000, 6, 0, "EDACS"}};
    for (const Case& c : cases) {
        view->bank.m_bankFlags = c.flags;
        // Two neighbouring rows share 851012500 and differ only in their flags. Without this reset
        // the second would look like the channel already shown.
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

// Position 1 of the switch is Type II. Starting rewrites the band bits in the bank flags: 0x20 for
// 150, 0x40 for 400, none for 800. The limits are not those of SetChannelState: 300 MHz gives the
// 150 plan here, while 225 MHz gives 400 there.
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
    // The default of -1 would show up if the fallback had moved only the switch and not stored the
    // type.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("TrunkingDataAnalyzer", "SystemType", -1), 2);
}

TEST_F(TdaViewTest, RecordsCountOnlyWhileAnalysingAndEdacsOnlyWithItsMarker) {
    // The recorder's section is named for the rig; it takes what the pane accepts.
    CScanApp::GetScanApp()->WriteProfileInt("TDA_", "LogComma", 1);
    view->log.Start("TDA_");
    view->channel.frequency = 851012500;
    const scan_event_record motorola = Record(0x1234, 0x0308, 5);
    // While waiting, a record is neither counted nor logged, so the file at the end holds one
    // Motorola line although two such records were passed in.
    view->state = TDA_WAITING;
    view->OnTrunkData(motorola);
    EXPECT_EQ(view->counter_sum, 0u);
    EXPECT_EQ(view->messages_interval, 0u);

    view->state = TDA_ANALYSING;
    view->bank.m_trunkType = 2;
    view->OnTrunkData(motorola);
    // counter_sum adds up the records' own counters, while messages_interval counts accepted
    // words. A Motorola record is one word, so the first grows by 5 and the second by 1.
    EXPECT_EQ(view->counter_sum, 5u);
    EXPECT_EQ(view->messages_interval, 1u);

    view->bank.m_trunkType = 6;
    view->messages_interval = 0;
    // An EDACS record has two words, and each is checked by itself for binary 10 in its top two
    // bits. 0x8 and 0xB begin that way, 0xC and 0x4 do not, so each of these two records yields
    // one word.
    view->OnTrunkData(Record(0x80000001, 0xC0000001, 1)); // the second lacks the 1-0 marker
    view->OnTrunkData(Record(0x40000000, 0xBFFFFFFF, 1));
    EXPECT_EQ(view->messages_interval, 2u);
    EXPECT_EQ(view->counter_sum, 7u);

    view->bank.m_trunkType = 0;
    // With type 0 the record's counter is still added, but neither word is counted or logged,
    // although both have the marker.
    view->OnTrunkData(Record(0x80000001, 0x80000001, 1));
    EXPECT_EQ(view->messages_interval, 2u);
    EXPECT_EQ(view->counter_sum, 8u);

    view->log.Stop();
    std::ifstream file(CScanApp::GetScanApp()->MakeDocPath("TDA_ Log.csv"));
    std::vector<std::string> heads;
    // The search starts at index 2 to skip the kind and its comma, finds the comma after the
    // frequency, and then cuts at the next one. The third field is the time in a Motorola line and
    // the word in an EDACS line.
    for (std::string line; std::getline(file, line);)
        heads.push_back(line.substr(0, line.find(',', line.find(',', 2) + 1))); // kind, frequency, word
    EXPECT_EQ(heads, (std::vector<std::string>{"M,851012500,00/00/0000 00:00:00.000", "E,851012500,0000001",
                                               "E,851012500,FFFFFFF"}));
}

// The full rate is 300 words in 7 s, or 42.85714 a second. As counts are whole, six seconds of 43
// and one of 42 make up the 300. A second with 43 words reads 100.33 percent and one with 42 reads
// 98.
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
        // The count is set before the second starts to run. The tenth tick of 100 ms completes the
        // interval, and only then does load_percent take the new value.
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
    // The smoothed value trails the measured one, so only a wide band around 100 is checked.
    EXPECT_NEAR(view->load_smoothed, 100.0, 40.0);
    EXPECT_EQ(view->m_totalMessages.GetValue(), 300);
}

// Rows are ordered by the last column first: "1" puts Status on top. Within "2" the command
// decides, so 308 precedes 30A. A row with the same command, flag, ID and last column replaces the
// old one, even if its name or info differs.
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
    // Within the same last column the IDs sort as numbers: 30 comes before 200, where a comparison
    // as text would put 200 first.
    EXPECT_EQ(Column(view->m_ids, 0), (std::vector<std::string>{"100", "30", "200"}));
    EXPECT_EQ(Column(view->m_ids, 2), (std::vector<std::string>{"Unit", "Talk group again", "Talk group"}));
}

// Column 4 is the info text, 3 the ID and 5 the short sort value. A column grows only when a row's
// text needs more room, and here 35 pixels are enough for "00".
TEST_F(TdaViewTest, AColumnTooNarrowForItsTextGrowsAndOthersKeepTheirWidth) {
    const std::string info = " 4A2F (2C00+0005) and a good deal more";
    view->AddMessageRow("System ID", "30B", "0", "2C05", info, "00");
    EXPECT_GE(view->m_messages.GetColumnWidth(4), view->m_messages.GetStringWidth(info.c_str()));
    EXPECT_GE(view->m_messages.GetColumnWidth(3), view->m_messages.GetStringWidth("2C05"));
    EXPECT_EQ(view->m_messages.GetColumnWidth(5), 35) << "a short text leaves the set width";
}

// Kind 4 has six segments. The second begins at channel 600 with 866.0125 MHz, which agrees with
// the band plan test above.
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
    // From index 1 the first step back gives 0 and the second wraps to 5, the last of the six.
    EXPECT_EQ(view->segment_index, 5); // before the first comes the last
    // A rebuilt plan of one segment holds the index to it; EDACS has none to spin through.
    view->plan_kind = 3;
    view->SetBandPlan(3);
    // The index was still 5 from the split plan. SetBandPlan has to bring it back within the new
    // plan, or it would point past its only segment.
    EXPECT_EQ(view->segment_index, 0);
    Spin(-1);
    EXPECT_EQ(view->segment_index, 0);
    view->plan_kind = 2;
    view->SetBandPlan(2);
    Spin(-1);
    EXPECT_EQ(view->segment_index, 0);
}

// The tip lists the chosen forms in a fixed order and says "none" when there are none. Here the
// switches are set directly in the recorder's outputs, without Start.
TEST_F(TdaViewTest, LoggingTipNamesTheChosenFormatsAndTheFormPassesTheLint) {
    EXPECT_EQ(view->ToolTipText(IDC_TDA_LOG_SETTINGS), "Logging: none");
    view->log.m_outputs[kLogBinary].on = 255;
    EXPECT_EQ(view->ToolTipText(IDC_TDA_LOG_SETTINGS), "Logging: Binary");
    for (LogForm form : {kLogText, kLogComma, kLogDatabase})
        view->log.m_outputs[form].on = 255;
    view->log.m_outputs[kLogBinary].on = 0;
    EXPECT_EQ(view->ToolTipText(IDC_TDA_LOG_SETTINGS), "Logging: ASCII, Comma Delimited, Database");
    EXPECT_EQ(view->ToolTipText(1100), "Channel name.");

    const DialogTemplate* form = AfxFindDialogTemplate(IDD_TDA_VIEW);
    ASSERT_NE(form, nullptr);
    // Each problem is reported as a failure of its own, so one run shows the whole list.
    for (const std::string& problem : LintDialogTemplate(*form))
        ADD_FAILURE() << problem;

    // The pane analysing a Type II system.
    view->log.m_outputs = {};
    PowerOn();
    view->channel.frequency = 854000000;
    view->m_systemSwitch.SetPositionNoEvent(1);
    view->StartAnalysis();
    view->AddMessageRow("Group call", "308", "G", "1234", "851.0125", "2");
    // Date and time are plain literal text, so the picture does not change with the day of the
    // run.
    view->AddIdRow("1234", "G", "Talk group", "12/15/26", "12:00:00", "1");
    const CSize size = AfxDialogTemplateSize(*form, view);
    view->GetWidget()->resize(size.cx + 24, size.cy + 24);
    ExpectScreenshot(view->GetWidget(), "tda_view");
}

// At a radio window's usual size both lists show several rows: they share the height below
// the controls (the ID list once had one row left under a message list of fixed height).
TEST_F(TdaViewTest, BothListsShowSeveralRowsAtAUsualWindowSize) {
    // (At 150 pixels the pane is too short for both: they keep their rows and the pane scrolls.)
    for (const CSize size : {CSize(640, 150), CSize(640, 320), CSize(880, 620)}) {
        SCOPED_TRACE(size.cy);
        view->MoveWindow(0, 0, size.cx, size.cy);
        // The lists are measured only after the events of the resize have been handled.
        ProcessPendingEvents();
        CRect shown[2];
        for (int i = 0; i < 2; ++i) {
            CListCtrl* list = i == 0 ? &view->m_messages : &view->m_ids;
            list->GetWindowRect(&shown[i]);
            // The list's rectangle comes back in screen coordinates and must be turned into the
            // view's own before it can be compared with the pane's height.
            view->ScreenToClient(&shown[i]);
            EXPECT_GE(shown[i].Height(), 4 * list->GetWidget()->fontMetrics().height() + 16)
                << "a header and 3 rows";
            // At a height of 150 only the minimum list height and the order of the lists are
            // required, because there the lists may reach below the visible part.
            if (size.cy >= 320) {
                EXPECT_LE(shown[i].bottom, size.cy) << "inside the pane";
            }
        }
        EXPECT_LE(shown[0].bottom, shown[1].top) << "the message list above the ID list";
    }
}

TEST_F(TdaViewTest, TheFrameAndViewReachThePaneThroughTheirSeams) {
    // The frame and the view find the pane by its class and call it through its role.
    CRadioFrame frame;
    // The casts pick the overload for the analyzer's role, in the second call with a null pointer
    // too.
    frame.UsePane(static_cast<CTrunkAnalyzerPane*>(view));
    CTrunkAnalyzerPane* pane = frame.TrunkAnalyzerRole();
    // The role is read before the frame lets go of the pane. The pointer stays valid because the
    // view belongs to the host, and the later calls go through the interface alone.
    frame.UsePane(static_cast<CTrunkAnalyzerPane*>(nullptr));
    ASSERT_NE(pane, nullptr);
    PowerOn();
    const scan_vfo_record control = Channel(851012500, 2);
    pane->SetChannelState(nullptr, &control);
    EXPECT_EQ(view->channel.frequency, 851012500u);
    EXPECT_EQ(view->state, TDA_WAITING);
    // A channel alone brings the pane to TDA_WAITING. The test moves it on by hand, since records
    // do not count before that.
    view->state = TDA_ANALYSING;
    pane->OnTrunkData(Record(0x1234, 5, 3));
    // 811 is the scan marker, and its address is shown as the system ID. The counters 3 and 1 make
    // the sum of 4 below.
    pane->OnTrunkData(Record(0x4A2F, 811, 1));
    EXPECT_EQ(view->messages_interval, 2u);
    EXPECT_EQ(view->counter_sum, 4u);
    EXPECT_EQ(Column(view->m_messages, 0),
              (std::vector<std::string>{"Channel", "Talk Group", "Scan Marker"}));
    EXPECT_EQ(view->m_systemId.GetValue(), 0x4A2F);
    // Resume scanning: no channel, the analyzer stops.
    pane->SetChannelState(nullptr, nullptr);
    EXPECT_EQ(view->state, TDA_OFF);
}

// ---- Decoding ----

TEST_F(TdaViewTest, MotorolaWordsBecomeRows) {
    view->bank.m_trunkType = 2;
    view->plan_kind = 3; // 900: channels 0..477
    view->SetBandPlan(3);
    struct Case {
        const char* name;
        uint16_t address, command;
        std::vector<std::string> types; // message rows after the word, in list order
        std::size_t ids;
    };
    const Case cases[] = {
        {"a talk group on channel 5", 0x1234, 5, {"Channel", "Talk Group"}, 1},
        {"an I-Call below 0x1000", 0x0123, 0x400 | 6, {"Channel", "I-Call"}, 1},
        {"g = 1 at 0x1000 and above: the channel only", 0x1000, 0x400 | 7, {"Channel"}, 0},
        {"958 is a command", 0x1234, 958, {}, 0},
        {"a channel outside the plan", 0x1234, 700, {"Channel"}, 0},
        {"779 without 776", 0x2ABC, 779, {}, 0},
        {"a status word of another block", 0x0000, 960, {}, 0},
        {"a site number", 0x0000, 870, {"Site Number"}, 0},
    };
    for (const Case& c : cases) {
        // Without the reset, the rows of earlier cases would remain in both lists and spoil the
        // counts.
        view->ResetAnalysis();
        view->FormatRecord(c.address, c.command);
        EXPECT_EQ(Column(view->m_messages, 0), c.types) << c.name;
        EXPECT_EQ(std::size_t(view->m_ids.GetItemCount()), c.ids) << c.name;
    }
    view->ResetAnalysis();
    view->FormatRecord(0x1234, 700);
    EXPECT_EQ(Column(view->m_messages, 4), std::vector<std::string>{"unknown format"});
    view->FormatRecord(0x1234, 5);
    // The talk group's info is its address in decimal: 0x1234 is 4660.
    EXPECT_EQ(Column(view->m_messages, 4).back(), " 4660"); // the talk group row sorts last

    // A dual word: the system ID, and a 400 MHz band learns its base from the control channel.
    view->ResetAnalysis();
    view->plan_kind = 5;
    view->SetBandPlan(5);
    view->channel.frequency = 407000000;
    view->FormatRecord(0x4A2F, 776);
    // The second half carries the control channel's number in its low ten bits, here 420 or 0x1A4.
    // Channel 420 is at 407000000, so the first channel, 380, is 40 steps of 25000 below it, at
    // 406000000.
    view->FormatRecord(0x2800 | 420, 779);
    EXPECT_EQ(Column(view->m_messages, 4), std::vector<std::string>{" 4A2F (2800+01A4)"});
    EXPECT_EQ(view->m_systemId.GetValue(), 0x4A2F);
    EXPECT_EQ(view->plan.Frequency(420).value_or(0), 407000000u);
    EXPECT_EQ(view->plan.Frequency(380).value_or(0), 406000000u);

    // The status word moves the system switch and the type.
    view->m_systemSwitch.SetPositionNoEvent(1);
    view->FormatRecord(0x2000 | (3 << 5), 960);
    EXPECT_EQ(view->m_systemSwitch.GetPosition(), 0);
    EXPECT_EQ(view->bank.m_trunkType, 1);
    view->FormatRecord(0x3000, 960);
    EXPECT_EQ(view->m_systemSwitch.GetPosition(), 1);
    EXPECT_EQ(view->bank.m_trunkType, 2);
}

// The top three bits of the address choose the block, here 3. A map entry of 15 means the block
// belongs to the one below, so the search goes from 3 through 2 to block 1, whose size code is 4.
// The value is the address with that size's user bits set.
TEST_F(TdaViewTest, TypeOneIdsFollowTheFleetMapDownward) {
    uint8_t map[8] = {0, 4, 15, 15, 0, 0, 0, 0};
    const uint16_t address = (3u << 13) | (5u << 9) | (2u << 0);
    IdRecord id = MotorolaId(address, false, 1, map);
    EXPECT_EQ(id.size_code, 4);
    EXPECT_EQ(id.block, 1);
    EXPECT_EQ(id.value, uint32_t(address | TypeISizeCode(4).userMask));
    uint8_t allContinued[8] = {15, 15, 15, 15, 15, 15, 15, 15};
    // With 15 in all entries the search finds no size, even at block 0. The ID then falls back to
    // the plain address with size code 0, and flags still tells that it is a group.
    id = MotorolaId(address, true, 1, allContinued);
    EXPECT_EQ(id.size_code, 0);
    EXPECT_EQ(id.value, address);
    EXPECT_EQ(id.flags, 1);
    // Type II has no fleet map, so the same address and map give the plain address.
    id = MotorolaId(address, false, 2, map);
    EXPECT_EQ(id.value, address);
    EXPECT_EQ(id.size_code, 0);
}

// The frequency in the text depends on the control channel's band. At 935 MHz, 478 gives 935012500
// + 478 * 12500 = 940987500, while 479 is computed as 851012500 + 479 * 25000 = 862987500. Input
// offsets show both steps: 379 * 12500 and 379 * 25000.
TEST_F(TdaViewTest, MotorolaLogTexts) {
    struct Case {
        uint32_t hz;
        uint16_t address, command;
        const char* text;
    };
    const Case cases[] = {
        {900000000, 0x1234, 379, "   Input freq: 1234 0 17B 4737500 or 9475000\n"},
        {900000000, 0x1234, 380, " Unknown freq: 1234 0 17C 4750000 or 9500000\n"},
        {935012500, 0x1234, 0x400 | 478, "    Frequency: 940987500 - 1234 1 1DE\n"},
        {935012500, 0x1234, 479, "    Frequency: 862987500 - 1234 0 1DF\n"},
        {851012500, 0x1234, 961, "    Frequency: 867425000 - 1234 0 3C1\n"},
        {851012500, 0x0000, 958, "  Unknown cmd: 0000 0 3BE\n"},
        {851012500, 0x2ABC, 779, "  Unknown cmd: 2ABC 0 30B\n"},
        {851012500, 0x0000, 870, "      Site ID: 0006\n"},
    };
    for (const Case& c : cases) {
        // A new previous word for each case keeps a dual word from forming across cases. The call
        // stores its own command there, without the flag bit, and the next call uses it to
        // recognise a second half.
        MotorolaWord previous;
        EXPECT_EQ(MotorolaLogText(previous, c.address, c.command, c.hz), c.text);
        EXPECT_EQ(previous.command, c.command & 0x3FF);
    }
    MotorolaWord previous;
    EXPECT_EQ(MotorolaLogText(previous, 0x4A2F, 776, 851012500), "     Dual OSW: 4A2F 0\n");
    // 0x2BA4 splits into its upper part 0x2800 and its low ten bits 0x03A4. The system ID printed
    // is the address of the 776 word, taken from previous.
    EXPECT_EQ(MotorolaLogText(previous, 0x2BA4, 779, 851012500),
              "    System ID: 4A2F   Zone Info: 2BA4=(2800+03A4) 0 30B\n");
    // The first word packs the year from bit 9, the month from bit 5 and the day in the low five
    // bits. The 802 word has the hour in its high byte and the minute in the low one. The text
    // puts the day first.
    MotorolaLogText(previous, (26u << 9) | (12u << 5) | 15u, 776, 851012500);
    EXPECT_EQ(MotorolaLogText(previous, (13u << 8) | 45u, 802, 851012500), "    Date/Time: 15/12/26 13:45\n");
}

TEST_F(TdaViewTest, EdacsWordsBecomeRowsAndLogTexts) {
    view->channel.frequency = 851012500;
    view->channel.id.system = 6;
    // Builds a channel update: binary 10 on top, 7 and 3 as message codes, the channel number from
    // bit 15, the unit flag in bit 14 and the ID below. update(1, true, 0x123) is 0x8EC0C123.
    const auto update = [](unsigned lcn, bool unit, unsigned id) {
        return 0x80000000u | (7u << 25) | (3u << 22) | (lcn << 15) | (unit ? 1u << 14 : 0u) | id;
    };
    view->FormatEdacsWord(update(1, true, 0x123), 0);
    EXPECT_EQ(Column(view->m_messages, 0), std::vector<std::string>{"Channel"});
    EXPECT_EQ(Column(view->m_messages, 5), std::vector<std::string>{"20"});
    view->FormatEdacsWord(update(31, false, 0x1ABC), 1);
    EXPECT_EQ(Column(view->m_messages, 0), (std::vector<std::string>{"Channel", "Talk Group", "Channel"}));
    // The last column orders the rows: channel 1 has 20 and channel 31 has 50, with the talk
    // group's 40 between them. A unit update adds its channel row alone; a group update adds the
    // talk group as well.
    EXPECT_EQ(Column(view->m_messages, 5), (std::vector<std::string>{"20", "40", "50"}));
    view->FormatEdacsWord(update(1, true, 0x456), 0); // the same LCN again replaces its row
    EXPECT_EQ(view->m_messages.GetItemCount(), 3);
    EXPECT_EQ(Column(view->m_messages, 3)[0], "0456");
    // A site ID names the control channel's frequency; reserved words add nothing.
    const uint32_t site = 0x80000000u | (7u << 25) | (7u << 22) | (9u << 17) | (4u << 12) | 3u;
    view->FormatEdacsWord(site, 0);
    EXPECT_EQ(view->m_messages.GetItemCount(), 4);
    const uint32_t reserved = 0x80000000u | (7u << 25) | (7u << 22) | (12u << 17);
    view->FormatEdacsWord(reserved, 0);
    EXPECT_EQ(view->m_messages.GetItemCount(), 4);

    // Unlike the list, the log still writes a line for a reserved word, so nothing received is
    // lost from it.
    EXPECT_EQ(EdacsLogText(reserved), "8FD80000 Reserved message.\n");
    EXPECT_EQ(EdacsLogText(site), "8FD24003 Site ID R=0 Pri=0 Delay=1 CH=4 SITE=3.\n");
    EXPECT_EQ(EdacsLogText(update(1, true, 0x123)),
              "8EC0C123 Channel update msg tnk analog voice Ch=1 Type=unit normal 291\n");
    EXPECT_EQ(EdacsLogText(0x80000000u | (2u << 25)), "84000000 Normal voice group channel assignment.\n");
    // The ID is printed in decimal: 0xABC is 2748, as 0x123 was 291 in the channel update.
    EXPECT_EQ(EdacsLogText(0x80000000u | (1u << 17) | (3u << 12) | 0xABC),
              "80023ABC Channel assignment Type=0 Unit=0 unit Chan=3 ID=2748.\n");
}

} // namespace

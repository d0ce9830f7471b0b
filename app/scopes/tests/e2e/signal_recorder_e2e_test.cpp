// The signal data recorder on the sample configuration's simulated receivers: opened from the
// tool-window command on a ten-channel list, measuring pass after pass into the history list,
// the log and the activity chart, held for the operator's trigger in manual mode, and reloaded
// when the cycle count changes.
#include "../../../radio/tests/e2e/radio_window_fixture.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/ui/object_doc.h"
#include "logs/hist_view.h"
#include "mfc/refusal.h"
#include "scan_lists/scan_list_roster_view.h"
#include "scopes/SignalRecFrame.h"
#include "shell/resource.h"
#include "shell/tab_view_container.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"

#include <filesystem>
#include <fstream>

namespace {

constexpr uint32_t kFirstChannelHz = 145000000;
constexpr uint32_t kChannelStepHz = 25000;

class SignalRecorderTest : public RadioWindowTest {
protected:
    void TearDown() override {
        if (recorder && recorder->GetSafeHwnd()) recorder->DestroyWindow();
        recorder = nullptr;
        ProcessPendingEvents();
        std::error_code ignored;
        for (const std::string& path : written)
            std::filesystem::remove(path, ignored);
        RadioWindowTest::TearDown();
    }

    // A recorder file of `channels` channels 25 kHz apart from 145 MHz, in trigger `mode`,
    // remembered as the rig's recorder file.
    std::string WriteRecorderFile(Rig* rig, int channels, BYTE mode) {
        const std::string group = app.MakeDocPath(rig->FileStem() + " recorder test.qwg");
        const std::string path = app.MakeDocPath(rig->FileStem() + " recorder test.qwe");
        Group g;
        g.m_radioType = rig->radio->type;
        auto* bank = new Bank;
        for (int i = 0; i < channels; ++i) {
            auto* channel = new Chan;
            channel->parm.frequency = kFirstChannelHz + uint32_t(i) * kChannelStepHz;
            channel->parm.channel_number = uint16_t(i);
            channel->m_name = "Channel " + std::to_string(i + 1);
            bank->AddObject(channel);
        }
        g.AddObject(bank);
        EXPECT_EQ(WriteObjectFile(group, g), FILE_OK);
        Roster roster;
        auto* slot = new Slot;
        slot->m_enabled = 255;
        slot->m_typeCode = OBJECT_TYPE_GROUP;
        slot->m_path = group;
        roster.AddObject(slot, 1);
        SignalRecSettings settings;
        settings.mode = mode;
        settings.Write(*SignalRecSettings::Fetch(&roster));
        EXPECT_EQ(WriteObjectFile(path, roster), FILE_OK);
        written.push_back(group);
        written.push_back(path);
        app.WriteProfileStringA(rig->profileSection.c_str(), kSignalRecFileKey, path.c_str());
        return path;
    }

    // The recorder as the Tools command opens it, with the radio choice answered.
    CSignalRecFrame* OpenFromTools() {
        WhenShown<CGlobalRigSelect>([](CGlobalRigSelect& dialog) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        app.GetMainWnd()->SendMessage(WM_COMMAND, ID_SIGNAL_DATA_RECORDER);
        ProcessPendingEvents();
        auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
        recorder = main ? dynamic_cast<CSignalRecFrame*>(main->MDIGetActive()) : nullptr;
        return recorder;
    }

    // A window of the Tools menu's `command` on the first radio (SIMVHF-1), the active one after.
    CMDIChildWnd* OpenTool(UINT command) {
        auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
        if (!main) return nullptr;
        WhenShown<CGlobalRigSelect>([](CGlobalRigSelect& dialog) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        main->SendMessage(WM_COMMAND, command);
        return main->MDIGetActive();
    }

    static int Listed(CSignalRecFrame* frame) { return frame->m_pHistory->GetListCtrl().GetItemCount(); }

    static scan_engine Status(Rig* rig) {
        auto status = std::make_unique<scan_engine>();
        rig->EngineStatus(status.get());
        return *status;
    }

    CSignalRecFrame* recorder = nullptr;
    std::vector<std::string> written;
};

TEST_F(SignalRecorderTest, TheToolCommandRunsATenChannelListIntoTheListTheLogAndTheChart) {
    WriteRecorderFile(vhf, 10, SignalRecSettings::kContinuous);
    CSignalRecFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr) << "no recorder opened";
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().caption;
    ASSERT_EQ(frame->m_pRig, vhf);
    ASSERT_NE(frame->m_pPanel, nullptr);
    EXPECT_EQ(frame->m_pPanel->GetDocument()->GetTitle(), std::string("Signal Data Recorder - SIMVHF-1"));
    ASSERT_NE(frame->m_pTabs, nullptr);
    ASSERT_EQ(frame->m_pTabs->GetViewCount(), 3);
    EXPECT_EQ(frame->m_pTabs->GetCaption(0), CString("Activity"));
    EXPECT_EQ(frame->m_pTabs->GetCaption(1), CString("History"));
    EXPECT_EQ(frame->m_pTabs->GetCaption(2), CString("Scan List"));

    ASSERT_TRUE(RunUntil([&] { return frame->OwnsEngine(); }, 5000)) << "the engine did not start";
    EXPECT_EQ(frame->m_channelCount, 10);
    EXPECT_EQ(Status(vhf).kind, ENGINE_KIND_MEAS);

    // The comma-delimited log on, as the operator would choose it.
    CSignalRecLog& log = frame->m_log;
    log.m_outputs[kLogComma].on = 255;
    log.m_outputs[kLogComma].path = "recorder e2e.csv";
    log.Save();
    log.Start(vhf->name.c_str());
    const std::string csv = log.OutputPath(kLogComma);
    written.push_back(csv);

    ASSERT_TRUE(RunUntil([&] { return Listed(frame) >= 10; }, 20000)) << "no passes reached the history list";
    ASSERT_TRUE(RunUntil([&] { return frame->m_pPanel->m_passes.GetValue() >= 1; }, 5000));
    EXPECT_EQ(frame->m_pPanel->m_state.GetCaption(), CString("RUN"));
    EXPECT_EQ(frame->m_pPanel->m_channels.GetValue(), 10);
    log.OnTimer();
    log.Commit(1);
    std::ifstream lines(csv);
    std::string line;
    int logged = 0;
    while (std::getline(lines, line)) {
        ++logged;
        EXPECT_NE(line.find("\"SIMVHF-1\",145"), std::string::npos) << line;
    }
    EXPECT_GT(logged, 0) << "nothing reached the log";
    log.m_outputs[kLogComma].on = 0;
    log.Save();

    // A record without a frequency reaches neither the list nor the log.
    const int listed = Listed(frame);
    scan_history_record empty{};
    frame->m_pPanel->TakeHistoryRecord(empty);
    EXPECT_EQ(Listed(frame), listed);

    // The pointer over the first column reads its channel; left of it the displays blank.
    CSignalChartView* chart = frame->m_pChart;
    ASSERT_NE(chart, nullptr);
    frame->m_pTabs->SetActiveIndex(0);
    ProcessPendingEvents();
    EXPECT_EQ(chart->PointAt(chart->chartLeft + 1), 0);
    EXPECT_DOUBLE_EQ(frame->m_pPanel->m_frequency.GetValue(), 145.0);
    EXPECT_FALSE(frame->m_pPanel->m_frequency.GetBoolProperty(seven_segment_analog::kBlank));
    EXPECT_EQ(chart->PointAt(chart->chartLeft - chart->m_gap - 1), -1);
    EXPECT_TRUE(frame->m_pPanel->m_frequency.GetBoolProperty(seven_segment_analog::kBlank));
}

TEST_F(SignalRecorderTest, ManualModeHoldsForTheTriggerButtonAndTimedModeTriggersByItself) {
    WriteRecorderFile(vhf, 10, SignalRecSettings::kManual);
    CSignalRecFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return frame->OwnsEngine(); }, 5000));
    CSignalRecView* panel = frame->m_pPanel;
    ASSERT_TRUE(RunUntil([&] { return panel->m_state.GetCaption() == CString("TRIG"); }, 5000))
        << "a manual recorder did not wait for its trigger";
    EXPECT_TRUE(panel->m_manualLed.GetActive());
    // The timer never triggers a manual recorder.
    for (int tick = 0; tick < 3; ++tick)
        frame->OnTriggerTimer();
    EXPECT_EQ(frame->m_firstTrigger, 0u);

    panel->SendMessage(WM_COMMAND, MAKEWPARAM(ID_SIGNAL_REC_TRIGGER, BN_CLICKED), 0);
    EXPECT_NE(frame->m_firstTrigger, 0u);
    EXPECT_FALSE(panel->m_manualLed.GetActive());
    // The first pass only times the list (the engine reports a channel once it knows how long
    // a pass takes); the next trigger's pass reaches the history list.
    ASSERT_TRUE(RunUntil([&] { return Status(vhf).channel_index == 9 && Status(vhf).hold != 0; }, 10000))
        << "the trigger ran no pass";
    frame->OnTriggerNow();
    ASSERT_TRUE(RunUntil([&] { return Listed(frame) >= 9; }, 20000)) << "the second pass reached no list";
    ASSERT_TRUE(RunUntil([&] { return panel->m_state.GetCaption() == CString("TRIG"); }, 10000))
        << "the recorder did not hold again after its pass";

    // Every second now: the timer triggers once the interval has passed.
    SignalRecSettings settings = panel->Settings();
    settings.mode = SignalRecSettings::kSeconds;
    settings.seconds = 1;
    panel->StoreSettings(settings);
    const uint32_t first = frame->m_lastTrigger;
    ASSERT_TRUE(RunUntil([&] { return frame->m_lastTrigger > first; }, 5000)) << "the timer never triggered";
}

TEST_F(SignalRecorderTest, AChangedCycleCountReloadsTheRunningProgram) {
    WriteRecorderFile(vhf, 10, SignalRecSettings::kContinuous);
    CSignalRecFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return frame->OwnsEngine(); }, 5000));
    const BYTE tag = Status(vhf).program_tag;
    // The reload stamps the program with the tick's low byte: let it move on first.
    ASSERT_TRUE(RunUntil([&] { return BYTE(scan_timer_read()) != tag; }, 1000));
    frame->m_pPanel->CyclesSpun(+1);
    EXPECT_EQ(frame->m_pPanel->Settings().cycles, 2);
    EXPECT_EQ(frame->m_pPanel->m_cycles.GetValue(), 2);
    EXPECT_TRUE(frame->OwnsEngine());
    EXPECT_NE(Status(vhf).program_tag, tag) << "the program was not reloaded";
    EXPECT_EQ(frame->m_reload, 0);
}

// An interval outside 1 to 999 is refused with its reason, and the field shows the old value.
TEST_F(SignalRecorderTest, AnIntervalOutsideItsRangeIsRefusedWithItsReason) {
    WriteRecorderFile(vhf, 3, SignalRecSettings::kManual);
    CSignalRecFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    CSignalRecView* panel = frame->m_pPanel;
    CWnd* seconds = panel->GetDlgItem(int(IDC_SR_SECONDS));
    ASSERT_NE(seconds, nullptr);
    const struct {
        const char* typed;
        unsigned taken; // 0: refused
    } cases[] = {{"0", 0}, {"1000", 0}, {"12x", 0}, {"", 0}, {"30", 30}, {"-5", 0}};
    unsigned kept = panel->Settings().seconds;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        dialogs.Clear();
        seconds->SetWindowText(c.typed);
        panel->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SR_SECONDS, EN_KILLFOCUS), LPARAM(seconds->m_hWnd));
        if (c.taken) kept = c.taken;
        EXPECT_EQ(panel->Settings().seconds, kept);
        EXPECT_EQ(std::string(seconds->GetWindowText()), c.taken ? c.typed : std::to_string(kept));
        EXPECT_EQ(dialogs.MessageBeeps().size(), c.taken ? 0u : 1u);
        if (!c.taken) {
            EXPECT_EQ(MainStatusMessage(), CSignalRecView::kIntervalRefused);
        }
    }
}

// The scan-list tab is reached through the tabs the frame still has: once closed, nothing
// calls into it.
TEST_F(SignalRecorderTest, AClosedScanListTabIsNoLongerReached) {
    WriteRecorderFile(vhf, 3, SignalRecSettings::kManual);
    CSignalRecFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->ScanListRole(), nullptr);
    ASSERT_TRUE(frame->m_pTabs->RemoveView(frame->m_pScanListView, TRUE));
    ProcessPendingEvents();
    EXPECT_EQ(frame->ScanListRole(), nullptr);
}

TEST_F(SignalRecorderTest, AnEmptyListIsToldAndGivesTheRigBack) {
    const std::string path = app.MakeDocPath(vhf->FileStem() + " recorder empty.qwe");
    Roster roster;
    roster.AddObject(new Slot, 1);
    ASSERT_EQ(WriteObjectFile(path, roster), FILE_OK);
    written.push_back(path);
    app.WriteProfileStringA(vhf->profileSection.c_str(), kSignalRecFileKey, path.c_str());
    CSignalRecFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !dialogs.Boxes().empty(); }, 5000));
    EXPECT_EQ(dialogs.Boxes().front().caption, "Empty Scan List");
    EXPECT_FALSE(vhf->IsEngineOpen());
    EXPECT_NE(vhf->activeWindow, frame);
    // The settings block was made with its defaults.
    const SignalRecSettings settings = frame->m_pPanel->Settings();
    EXPECT_EQ(settings.seconds, 15);
    EXPECT_EQ(settings.cycles, 1);
    // A recorder that does not record has nothing to trigger: its Trigger button says why.
    const unsigned refusals = RefusalsShown();
    frame->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(ID_SIGNAL_REC_TRIGGER, BN_CLICKED), 0);
    EXPECT_EQ(RefusalsShown(), refusals + 1);
    EXPECT_EQ(LastRefusal(), "Refused: SIMVHF-1 is not running in this window");
    EXPECT_EQ(frame->m_firstTrigger, 0u);
}

// A list whose group cannot be read is not an empty list: the box names the file and why.
TEST_F(SignalRecorderTest, ADamagedGroupIsNamedWithItsReasonAndGivesTheRigBack) {
    WriteRecorderFile(vhf, 3, SignalRecSettings::kContinuous);
    const std::string group = app.MakeDocPath(vhf->FileStem() + " recorder test.qwg");
    {
        std::ofstream out(group, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 4096; ++i)
            out.put(char((i * 131 + 7) & 0xFF));
    }
    CSignalRecFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !dialogs.Boxes().empty(); }, 5000));
    const auto boxes = dialogs.Boxes();
    for (const auto& box : boxes)
        EXPECT_NE(box.caption, "Empty Scan List") << box.text;
    EXPECT_EQ(boxes.back().caption, "Scan List Not Usable");
    EXPECT_NE(boxes.back().text.find(group + "): "), std::string::npos) << boxes.back().text;
    EXPECT_FALSE(vhf->IsEngineOpen());
    EXPECT_NE(vhf->activeWindow, frame);
}

TEST_F(SignalRecorderTest, OnAFreshProfileTheListFilledOnItsTabStartsWithStart) {
    app.WriteProfileStringA(vhf->profileSection.c_str(), kSignalRecFileKey, nullptr);
    CSignalRecFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !dialogs.Boxes().empty(); }, 5000));
    EXPECT_EQ(dialogs.Boxes().front().caption, "Empty Scan List");
    written.push_back(frame->RosterDocument()->GetPathName());

    // A group of blank memories (as an upload from an empty radio leaves) is an empty list too.
    const std::string blank = app.MakeDocPath(vhf->FileStem() + " recorder blank.qwg");
    Group blankGroup;
    auto* bank = new Bank;
    bank->AddObject(new Chan);
    blankGroup.AddObject(bank);
    ASSERT_EQ(WriteObjectFile(blank, blankGroup), FILE_OK);
    written.push_back(blank);
    auto* scanList = dynamic_cast<CScanListRosterView*>(frame->m_pScanListView);
    ASSERT_NE(scanList, nullptr);
    ASSERT_TRUE(scanList->Grid().ReplaceEntry(0, blank));
    frame->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(ID_SIGNAL_REC_START, BN_CLICKED), 0);
    ASSERT_TRUE(RunUntil([&] { return dialogs.Boxes().size() == 2; }, 5000)) << "Start said nothing";
    EXPECT_EQ(dialogs.Boxes().back().caption, "Empty Scan List");
    EXPECT_FALSE(vhf->IsEngineOpen());

    const std::string group = app.MakeDocPath(vhf->FileStem() + " recorder test.qwg");
    WriteRecorderFile(vhf, 3, SignalRecSettings::kContinuous);
    ASSERT_TRUE(scanList->Grid().ReplaceEntry(0, group));
    frame->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(ID_SIGNAL_REC_START, BN_CLICKED), 0);
    ASSERT_TRUE(RunUntil([&] { return frame->OwnsEngine(); }, 5000)) << "Start did not start the recorder";
    EXPECT_EQ(frame->m_channelCount, 3);
    EXPECT_EQ(dialogs.Boxes().size(), 2u);
}

// The operator may close the recorder while its Start is still under way: while the radio a
// scope had open is let go (that wait serves the program's messages, the close among them), or
// under the box telling that the list is empty. The close comes once the Start is over: no box
// is shown for a window that is gone, and the scope has its radio back.
TEST_F(SignalRecorderTest, ClosingTheRecorderWhileItsStartIsUnderWayEndsThatStart) {
    struct Case {
        const char* when;
        int channels;              // of the recorder's list; 0: a new, empty list
        const char* closeUnderBox; // the box under which the operator closes it; null: at once
    };
    const Case cases[] = {
        {"while the scope's radio is let go", 10, nullptr},
        {"under the empty-list box", 0, "Empty Scan List"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.when);
        CMDIChildWnd* scope = OpenTool(ID_SPECTRUM_ANALYZER);
        ASSERT_NE(scope, nullptr);
        ProcessPendingEvents();
        const auto scopeAlive = scope->LifeToken();
        ASSERT_TRUE(RunUntil([&] { return vhf->IsOpenFor(scope); }, 5000))
            << "the scope did not take the radio";

        if (test.channels)
            WriteRecorderFile(vhf, test.channels, SignalRecSettings::kContinuous);
        else
            app.WriteProfileStringA(vhf->profileSection.c_str(), kSignalRecFileKey,
                                    app.MakeDocPath("no recorder list.qwe").c_str());
        CMDIChildWnd* recorderFrame = nullptr;
        std::vector<std::string> boxesAfterClose;
        std::shared_ptr<const bool> recorderAlive;
        const MessageBoxHook before =
            SetMessageBoxHook([&](HWND, const std::string& text, const std::string& caption, UINT) {
                if (recorderAlive && !*recorderAlive) boxesAfterClose.push_back(caption);
                if (text.rfind("Save changes", 0) == 0) return IDNO;
                if (test.closeUnderBox && caption == test.closeUnderBox && recorderFrame && *recorderAlive)
                    recorderFrame->SendMessage(WM_CLOSE);
                return IDOK;
            });
        recorderFrame = dynamic_cast<CSignalRecFrame*>(OpenTool(ID_SIGNAL_DATA_RECORDER));
        ASSERT_NE(recorderFrame, nullptr) << "no recorder opened";
        recorderAlive = recorderFrame->LifeToken();
        // Its Start is posted as it opens: a close the operator gives at once comes behind it.
        if (!test.closeUnderBox) recorderFrame->PostMessage(WM_CLOSE);
        const bool closed = RunUntil([&] { return !*recorderAlive; }, 10000);
        SetMessageBoxHook(before);
        EXPECT_TRUE(closed) << "the recorder was not closed";
        EXPECT_TRUE(boxesAfterClose.empty())
            << "a box for a window that is gone: " << boxesAfterClose.front();
        EXPECT_TRUE(RunUntil([&] { return vhf->IsOpenFor(scope); }, 5000))
            << "the scope did not get its radio back";
        if (*scopeAlive && scope->GetSafeHwnd()) scope->DestroyWindow();
        ProcessPendingEvents();
    }
}

// A scope the recorder gives its radio back to opens the radio again as it resumes, and that
// opening waits on the radio while serving the program's messages: the operator may close the
// scope meanwhile. Its resume ends there, and the radio opened for it is let go again.
TEST_F(SignalRecorderTest, AScopeClosedWhileItsResumeOpensTheRadioLeavesTheRadioClosed) {
    for (UINT kind : {ID_SPECTRUM_ANALYZER, ID_BAND_SCOPE, ID_OCCUPANCY_SCOPE, ID_INTERFERENCE_ANALYZER}) {
        SCOPED_TRACE(kind);
        CMDIChildWnd* scope = OpenTool(kind);
        ASSERT_NE(scope, nullptr);
        const auto scopeAlive = scope->LifeToken();
        ASSERT_TRUE(RunUntil([&] { return vhf->IsOpenFor(scope); }, 5000))
            << "the scope did not take the radio";
        // What a recorder that takes the radio and gives it back does: the scope pauses, the
        // radio is let go, and the scope is told to resume.
        scope->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING);
        vhf->CloseDevice();
        scope->PostMessage(WM_COMMAND, ID_RESUME_SCANNING);
        scope->PostMessage(WM_CLOSE);
        const MessageBoxHook before =
            SetMessageBoxHook([](HWND, const std::string& text, const std::string&, UINT) {
                return text.rfind("Save changes", 0) == 0 ? IDNO : IDOK;
            });
        const bool closed = RunUntil([&] { return !*scopeAlive; }, 10000);
        SetMessageBoxHook(before);
        ASSERT_TRUE(closed) << "the scope was not closed";
        ProcessPendingEvents();
        EXPECT_FALSE(vhf->IsOpen()) << "the radio stays open for a window that is gone";
        if (vhf->IsOpen()) vhf->CloseDevice();
    }
}

TEST_F(SignalRecorderTest, PanelLintAndTheRecorderPicture) {
    for (const std::string& problem : LintDialogTemplate(SignalRecViewTemplate()))
        ADD_FAILURE() << problem;
    WriteRecorderFile(vhf, 10, SignalRecSettings::kManual);
    CSignalRecFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    for (const std::string& problem : LintDialogWindow(*frame->m_pPanel))
        ADD_FAILURE() << problem;
    frame->MoveWindow(0, 0, 980, 460);
    ASSERT_TRUE(RunUntil([&] { return frame->m_pPanel->m_state.GetCaption() == CString("TRIG"); }, 5000));
    frame->m_pTabs->SetActiveIndex(0);
    ProcessPendingEvents();
    // Fixed read-outs, so that the picture does not follow the clock or the simulated signals.
    CSignalRecView* panel = frame->m_pPanel;
    panel->KillTimer(1);
    panel->m_passTime.SetSeconds(12 * 3600 + 34 * 60 + 56);
    panel->m_sinceTrigger.SetSeconds(0);
    panel->m_passes.SetValue(0);
    panel->m_rate.SetValue(0);
    panel->m_passSeconds.SetValue(0);
    panel->m_frequency.SetValue(145.025);
    panel->m_level.SetValue(-90);
    ProcessPendingEvents();
    ExpectScreenshot(frame->GetWidget(), "signal_recorder");
}

} // namespace

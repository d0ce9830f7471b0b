// The DMA scanner panel in a radio window on an emulated GSS scanner (a BCD996T): the program
// starts on the sample configuration with the scanner added, the window opens on a roster
// naming a profile, the model's panel shows the scanner's quick keys, its keys reach the scanner
// as the scanner's own key presses, a quick key click programs the scanner's quick keys, and
// hold, lock-out and hits go through the window's DMA profile list; the profile window reads
// the scanner while the radio window runs, which logs the next call as before.
#include "../../../shell/tests/ui_environment.h"

#include "logs/enhancedlogview.h"
#include "profile_editor/drm_frame.h"
#include "profile_editor/drm_tree_view.h"
#include "profile_editor/profile_editor_module.h"
#include "scan_lists/scan_list_dma_view.h"
#include "scan_lists/tests/dma_scan_list_files.h"
#include "transfer/transfer_module.h"
#include "trunking/trunk_tracker_dma_view.h"
#include "web_database/web_database_module.h"

#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/file_dialog.h"
#include "mfc/refusal.h"
#include "radio/RadioFrame.h"
#include "radio/re_dial_wait.h"
#include "radio/tests/e2e/serial_adapter.h"
#include "radio/vfo_view.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "shell/tab_view_container.h"
#include "testing/sample_program_fixture.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/queued_input.h"
#include "testing/ui/status_message.h"
#include "testing/uniden_gss_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRigName = "BCD996T-1";
constexpr int kType = 104;
// A second scanner behind a serial adapter, whose cable is pulled: a model of the same panel
// (the profile window's transfer finds one radio of the first's model).
constexpr const char* kAdapterRigName = "BCT15-2";
constexpr int kAdapterType = 106;

class DmaScannerProgram : public ::testing::Environment {
public:
    void SetUp() override {
        scanner = std::make_unique<UnidenGssEmulator>(kType);
        // The profile window, from which the operator programs the scanner, and the transfer
        // that programs it.
        InstallTransferWindows();
        InstallProfileEditorWindows();
        InstallWebDatabaseWindows();
        adapter = std::make_unique<SerialAdapter<UnidenGssEmulator>>(
            "Scanner_BCT15", [] { return std::make_unique<UnidenGssEmulator>(kAdapterType); });
        adapter->PlugIn();
        started = program.Start({{kRigName, kType, "COM7", scanner->PortPath(), "65535"}, // 115200
                                 {kAdapterRigName, kAdapterType, "COM8", adapter->Name(), "65535"}});
    }
    void TearDown() override {
        program.Stop();
        scanner.reset();
        adapter.reset();
    }
    static inline SampleProgram program;
    static inline std::unique_ptr<UnidenGssEmulator> scanner;
    static inline std::unique_ptr<SerialAdapter<UnidenGssEmulator>> adapter;
    static inline bool started = false;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new DmaScannerProgram);

class DmaWindowE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DmaScannerProgram::started);
        rig = FindRigByName(kRigName);
        ASSERT_NE(rig, nullptr);
        // The scanner as the program first met it, whatever an earlier test or round left:
        // every quick key in use and enabled, no call on the air.
        scanner().SetSetting("QSL", std::vector<std::string>(10, "1111111111"));
        scanner().SetScanChannels({});
        scanner().SetSignal(154100000, 0);
        Open();
    }
    void TearDown() override {
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
        app().chosenRigs.fill(nullptr);
    }
    CVeltrimApp& app() { return *DmaScannerProgram::program.app; }
    UnidenGssEmulator& scanner() { return *DmaScannerProgram::scanner; }

    // A profile of one conventional and one trunked system, and the roster naming it.
    std::string WriteScanList(const char* rigName = kRigName) {
        CScanApp* scanApp = CScanApp::GetScanApp();
        const std::string profilePath =
            scanApp->MakeDocPath(rigName == kRigName ? "Panel.qxr" : std::string(rigName) + ".qxr");
        Root profile;
        profile.m_radioType = rigName == kRigName ? kType : kAdapterType;
        auto* fire = new System;
        fire->m_name = "County Fire";
        auto* site = new Site;
        site->m_name = "Main";
        auto* channel = new Freq;
        channel->m_name = "Dispatch";
        channel->m_frequency = 154100000;
        site->AddObject(channel);
        fire->AddObject(site);
        profile.AddObject(fire);
        auto* metro = new System;
        metro->m_name = "Metro";
        metro->m_systemKind = 2;
        auto* pool = new Pool;
        pool->m_name = "Fire Ops";
        auto* talk = new Talk;
        talk->m_name = "Dispatch";
        talk->m_id.value = 4660;
        talk->m_id.valid = 2;
        pool->AddObject(talk);
        metro->AddObject(pool);
        profile.AddObject(metro);
        return WriteProfileScanList(profile, profilePath, rigName);
    }
    void Open() { Open(WriteScanList()); }
    void Open(const std::string& path) {
        app().chosenRigs.fill(nullptr);
        app().chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app().DocTemplate(IDR_RADIO_CONTROL);
        ASSERT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate->OpenDocumentFile(path.c_str(), TRUE);
        ASSERT_TRUE(doc && !doc->GetViews().empty());
        frame = dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CTrunkTrackerDMAView*>(frame->GetRadioView());
        ASSERT_NE(view, nullptr) << "the radio window shows no DMA panel";
        list = dynamic_cast<CScanListDMAView*>(frame->ScanListRole());
        ASSERT_NE(list, nullptr);
    }
    // Presses a key of the panel and waits for the scanner to hear `command`.
    bool Press(UINT id, const std::string& command) {
        const std::size_t from = scanner().Commands().size();
        view->SendMessage(WM_COMMAND, id, 0);
        return RunUntil(
            [&] {
                const std::vector<std::string> heard = scanner().Commands();
                return std::find(heard.begin() + long(std::min(from, heard.size())), heard.end(), command) !=
                       heard.end();
            },
            10000);
    }
    Object* ProfileObject(const char* system, const char* group, const char* item) {
        std::string s = system, g = group, i = item;
        return list->FindProfileObject(i, g, s);
    }

    Rig* rig = nullptr;
    CRadioFrame* frame = nullptr;
    CTrunkTrackerDMAView* view = nullptr;
    CScanListDMAView* list = nullptr;
};

TEST_F(DmaWindowE2eTest, ThePanelShowsTheScannersQuickKeysAndItsKeysReachTheScanner) {
    EXPECT_STREQ(view->GetRuntimeClass()->m_lpszClassName, "CBCD996TView");
    // The scanner's quick keys 1 to 3 are in use and enabled.
    ASSERT_TRUE(RunUntil([&] { return (view->m_quickKeyPresent[0] & 0x000E) == 0x000E; }, 10000))
        << "the quick keys never showed";
    // The matrix shows exactly the keys the scanner reports.
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column)
            EXPECT_EQ(view->m_quickKeyMatrix.GetIndicatorActive(row, column) != FALSE,
                      ((view->m_quickKeyPresent[std::size_t(row)] >> column) & 1) != 0)
                << row << "," << column;

    const std::pair<UINT, const char*> keys[] = {{IDC_DMA_HOLD, "KEY,H,P"},
                                                 {IDC_DMA_STEP_UP, "KEY,>,P"},
                                                 {IDC_DMA_CLOSE_CALL, "KEY,Q,P"},
                                                 {IDC_DMA_SCAN, "KEY,S,P"}};
    for (const auto& [id, command] : keys)
        EXPECT_TRUE(Press(id, command)) << command << ": " << ::testing::PrintToString(scanner().Commands());

    // A click on enabled key 1 programs the scanner's quick keys with it disabled; the panel
    // follows once the scanner reports it.
    ASSERT_TRUE(RunUntil([&] { return (view->m_quickKeyOn[0] & 0x0002) != 0; }, 10000))
        << "key 1 never showed enabled";
    const std::size_t from = scanner().Commands().size();
    EventArgs cell{EventValue((long long)0), EventValue((long long)1)};
    EXPECT_TRUE(view->OnControlEvent(IDC_DMA_QUICK_KEYS, led_matrix::kEventCellClick, cell));
    EXPECT_TRUE(RunUntil(
        [&] {
            const std::vector<std::string> heard = scanner().Commands();
            for (std::size_t i = from; i < heard.size(); ++i)
                if (heard[i].rfind("QSL,", 0) == 0) return true;
            return false;
        },
        10000))
        << ::testing::PrintToString(scanner().Commands());
    EXPECT_TRUE(RunUntil([&] { return (view->m_quickKeyOn[0] & 0x0002) == 0; }, 10000));
}

TEST_F(DmaWindowE2eTest, HoldLockOutAndHitsGoThroughTheProfileList) {
    ASSERT_TRUE(RunUntil([&] { return list->Profile() != nullptr; }));
    auto* channel = dynamic_cast<Freq*>(ProfileObject("County Fire", "Main", "Dispatch"));
    auto* talk = dynamic_cast<Talk*>(ProfileObject("Metro", "Fire Ops", "Dispatch"));
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(talk, nullptr);

    // The names the scanner showed last designate the conventional channel.
    view->m_systemName = "County Fire";
    view->m_siteName = "Main";
    view->m_groupName = "Dispatch";
    view->SendMessage(WM_COMMAND, IDC_DMA_LOCKOUT, 0);
    EXPECT_EQ(channel->m_lockedOut, 255);
    view->SendMessage(WM_COMMAND, IDC_DMA_LOCKOUT, 0);
    EXPECT_EQ(channel->m_lockedOut, 0);
    const uint8_t attenuation = channel->m_attenuation;
    view->SendMessage(WM_COMMAND, IDC_DMA_HOLD_OBJECT, 0);
    EXPECT_NE(channel->m_attenuation, attenuation);

    // Names the profile lacks: a beep and the reason, nothing changes.
    DialogRecorder recorder;
    view->m_groupName = "Nowhere";
    view->SendMessage(WM_COMMAND, IDC_DMA_LOCKOUT, 0);
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
    EXPECT_EQ(MainStatusMessage(), "Lock-out refused: the current channel is not in the DMA profile");

    // Hits of the talk group: each counted, the newest 20 kept.
    for (uint32_t i = 1; i <= 21; ++i) {
        scan_history_record hit{};
        hit.frequency = 851012500;
        hit.start_time = 1000 + i;
        hit.air_ms = 100;
        hit.id = {4660, 0, 0, 0, 0, 0, 2, 0};
        std::memcpy(hit.info_text, "Metro", 5);
        std::memcpy(hit.text_1, "Fire Ops", 8);
        std::memcpy(hit.text_2, "Dispatch        ", 16);
        view->LogHit(&hit, nullptr, nullptr);
        EXPECT_EQ(hit.flags & kDmaHitNotInProfile, 0u) << i;
    }
    EXPECT_EQ(talk->m_hits, 21u);
    EXPECT_EQ(talk->m_airTime, 2100u);
    std::vector<Log*> logs;
    for (Object* o : talk->List(talk->ListFor(OBJECT_TYPE_LOG)))
        if (o->Type() == OBJECT_TYPE_LOG) logs.push_back(static_cast<Log*>(o));
    ASSERT_EQ(logs.size(), kKeptLogs);
    EXPECT_EQ(logs.front()->m_startTime, 1021);
    EXPECT_EQ(logs.back()->m_startTime, 1002);
    EXPECT_EQ(logs.front()->m_info, "Metro, Fire Ops, Dispatch");
    EXPECT_EQ(logs.front()->m_radioType, kType);
}

TEST_F(DmaWindowE2eTest, TheVfoTabsButtonsSayWhyTheScannerCannotHoldAVfo) {
    ASSERT_TRUE(RunUntil([&] { return rig->IsEngineOpen() != FALSE; }, 10000));
    auto* pane = dynamic_cast<CVFOView*>(frame->VfoRole());
    ASSERT_NE(pane, nullptr);
    CTabViewContainer& tabs = frame->GetTabContainer();
    for (int i = 0; i < tabs.GetViewCount(); ++i)
        if (tabs.GetView(i) == pane) tabs.SetActiveIndex(i);
    AfxGetMainWnd()->MoveWindow(0, 0, 1400, 1000, TRUE);
    frame->MoveWindow(0, 0, 1200, 900, TRUE);
    ProcessPendingEvents();
    view->m_vfo[1].frequency = 154100000;
    const BYTE active = view->m_activeVfo;

    // The scanner tunes by its profile: the click is refused aloud and no VFO is held or stepped.
    const struct {
        QWidget* button;
        const char* command;
    } clicks[] = {{pane->m_buttons[0].GetWidget(), "VFO 1"}, {pane->m_start.GetWidget(), "VFO scan"}};
    for (const auto& click : clicks) {
        ASSERT_NE(click.button, nullptr) << click.command;
        const unsigned refusals = RefusalsShown();
        QueueClick(click.button);
        ASSERT_TRUE(RunUntil([&] { return RefusalsShown() > refusals; }, 10000))
            << click.command << " said nothing";
        EXPECT_EQ(LastRefusal(), std::string(click.command) + " refused: " + kRigName +
                                     " tunes by its own channels and cannot hold a VFO");
        EXPECT_EQ(view->m_activeVfo, active) << click.command;
        EXPECT_EQ(pane->vfoScanning, 0) << click.command;
    }
}

TEST_F(DmaWindowE2eTest, WithoutAProfileTheDisplaySaysHowToLoadOne) {
    // The operator cancels the profile choice of a window whose scan list names no profile.
    frame->DestroyWindow();
    ProcessPendingEvents();
    Roster empty;
    const std::string path = CScanApp::GetScanApp()->MakeDocPath(std::string(kRigName) + ".qws");
    ASSERT_EQ(WriteObjectFile(path, empty), FILE_OK);
    WhenShown<CFileDialog>([](CFileDialog& dialog) { dialog.EndDialog(IDCANCEL); });
    Open(path);
    ASSERT_EQ(list->Profile(), nullptr);
    const auto line = [&](UINT id) {
        auto* label = dynamic_cast<CiLabelX*>(view->GetDlgItem(int(id)));
        return label ? std::string(label->GetCaption().c_str()) : std::string();
    };
    EXPECT_TRUE(RunUntil([&] { return line(IDC_DMA_LINE1) == "No DMA profile is loaded."; }, 5000))
        << line(IDC_DMA_LINE1);
    EXPECT_EQ(line(IDC_DMA_LINE2), "To load one, press List");
    EXPECT_EQ(line(IDC_DMA_LINE3), "or choose Select Scan List.");
}

TEST_F(DmaWindowE2eTest, TheProfileWindowProgramsTheScannerWhileItsRadioWindowMonitorsIt) {
    const auto heardSince = [&](std::size_t from, const char* word) {
        const std::vector<std::string> heard = scanner().Commands();
        for (std::size_t i = from; i < heard.size(); ++i)
            if (heard[i].rfind(word, 0) == 0) return true;
        return false;
    };
    auto* history = dynamic_cast<CEnhancedLogView*>(frame->HistoryRole());
    ASSERT_NE(history, nullptr);
    const auto logged = [&] { return history->GetReportCtrl().GetRecords()->GetCount(); };
    // A call on the scanner's channel, as often as the scan comes back to it.
    scanner().SetScanChannels({154100000, 154200000});
    scanner().SetCallMs(2000);
    scanner().SetSignal(154100000, 150);
    int before = logged();
    ASSERT_TRUE(RunUntil([&] { return rig->IsEngineOpen() && logged() > before; }, 20000))
        << "the radio window logged no call before the transfer";

    CMultiDocTemplate* editor = app().DocTemplate(IDR_DMA_PROFILE);
    ASSERT_NE(editor, nullptr);
    CDocument* document = editor->OpenDocumentFile(CScanApp::GetScanApp()->MakeDocPath("Panel.qxr").c_str());
    ASSERT_TRUE(document && !document->GetViews().empty());
    auto* tree = dynamic_cast<CDRMTreeView*>(document->GetViews().front());
    ASSERT_TRUE(tree && tree->m_frame);
    CDRMFrame* profile = tree->m_frame;

    // The profile's model has one radio here: no chooser.
    bool chooser = false;
    WhenShown<CGlobalRigSelect>([&chooser](CGlobalRigSelect& dialog) {
        chooser = true;
        dialog.EndDialog(IDCANCEL);
    });
    DialogRecorder boxes;
    const std::size_t from = scanner().Commands().size();
    profile->SendMessage(WM_COMMAND, ID_TRANSFER_RADIO_TO_PC, 0);
    EXPECT_FALSE(chooser) << "the chooser offered radios of another model";
    std::vector<std::string> shown;
    for (const auto& box : boxes.Boxes())
        shown.push_back(box.caption + ": " + box.text);
    EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
    std::vector<std::string> names;
    for (Object* child : profile->ProfileDocument()->GetProfile()->List())
        if (child->Type() == OBJECT_TYPE_SYSTEM) names.push_back(child->m_name);
    EXPECT_EQ(names, (std::vector<std::string>{"County Fire", "City Police", "Airport"}));

    // The session was the scanner's alone: nothing of the radio window's polling between its
    // first and last line.
    const std::vector<std::string> heard = scanner().Commands();
    std::size_t first = heard.size(), last = heard.size();
    for (std::size_t i = from; i < heard.size(); ++i) {
        if (heard[i] == "PRG" && first == heard.size()) first = i;
        if (heard[i] == "EPG") last = i;
    }
    ASSERT_LT(first, heard.size()) << ::testing::PrintToString(heard);
    ASSERT_LT(last, heard.size()) << ::testing::PrintToString(heard);
    for (std::size_t i = first; i < last; ++i)
        for (const char* poll : {"GLG", "STS", "GID", "PWR"})
            EXPECT_NE(heard[i].rfind(poll, 0), 0u) << heard[i] << " inside the session";

    // The radio window follows the scanner again and logs its next call.
    const std::size_t after = scanner().Commands().size();
    EXPECT_TRUE(RunUntil([&] { return heardSince(after, "GLG"); }, 10000)) << "the radio window stays deaf";
    before = logged();
    EXPECT_TRUE(RunUntil([&] { return logged() > before; }, 20000)) << "no call logged after the transfer";
    profile->DestroyWindow();
    ProcessPendingEvents();
}

// A pulled cable: the panel's frequency stays what the scanner last reported, through the
// redial wait and once the scanner is not answering after it; a scanner pulled between calls
// reported none, and the panel shows none (not the window's own VFO, which it never sent).
TEST_F(DmaWindowE2eTest, AfterALossThePanelShowsOnlyAFrequencyTheScannerReported) {
    struct Case {
        const char* name;
        std::uint8_t level; // the signal on the scanned channel
        double shown;       // MHz, after the loss
    };
    const Case cases[] = {{"between calls", 0, 0.0}, {"on a call", 150, 154.1}};
    SerialAdapter<UnidenGssEmulator>& adapter = *DmaScannerProgram::adapter;
    rig = FindRigByName(kAdapterRigName);
    ASSERT_NE(rig, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!adapter.Plugged()) adapter.PlugIn();
        adapter.Plugged()->SetScanChannels({154100000, 154200000});
        adapter.Plugged()->SetCallMs(600000);
        adapter.Plugged()->SetSignal(154100000, c.level);
        frame->DestroyWindow(); // the window before: the first scanner's, or the last case's
        ProcessPendingEvents();
        ASSERT_NO_FATAL_FAILURE(Open(WriteScanList(kAdapterRigName)));
        EXPECT_STREQ(view->GetRuntimeClass()->m_lpszClassName, "CBCD996TView");
        ASSERT_TRUE(RunUntil(
            [&] {
                // Scanning between calls; stopped on the call.
                return rig->IsEngineOpenFor(frame) && (view->m_scanning || c.level) &&
                       view->m_device.current_vfo.frequency == (c.level ? 154100000u : 0u);
            },
            20000))
            << "the scanner scans: " << view->m_device.current_vfo.frequency;
        ASSERT_NE(view->m_vfo[view->m_activeVfo].frequency, 154100000u) << "the VFO differs from the call";

        double duringTheWait = -1;
        WhenShown<CReDialWait>([&](CReDialWait& wait) {
            duringTheWait = view->m_mainDisplay.GetValue();
            for (int i = 0; i < kReDialTicks; ++i)
                wait.SendMessage(WM_TIMER, kReDialTimer, 0);
        });
        DialogRecorder boxes;
        adapter.Pull();
        ASSERT_TRUE(RunUntil([&] { return duringTheWait >= 0 && frame->m_notAnswering; }, 20000))
            << "no redial wait, or the scanner answered after it";
        EXPECT_NEAR(duringTheWait, c.shown, 1e-9) << "under \"Link lost\"";
        EXPECT_EQ(view->m_shownCaption, CString("Not answering"));
        EXPECT_NEAR(view->m_mainDisplay.GetValue(), c.shown, 1e-9) << "under \"Not answering\"";
    }
}

} // namespace

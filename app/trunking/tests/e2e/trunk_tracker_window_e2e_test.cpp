// The trunk-tracker panels in radio windows on emulated scanners (BC785D, BC895XLT, BC245XLT,
// BC780XLT, PRO-2052, BCT8): the program starts on a configuration whose port map names each
// emulator's pseudo-terminal, a radio window opens on a scan list of the scanner's group, the
// model's panel shows, follows the scanner's state, and its keys reach the scanner; after the
// window's Upload Memory it logs the scanner's calls again.
#include "../../../shell/tests/ui_environment.h"

#include "logs/enhancedlogview.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_module.h"
#include "trunking/trunk_tracker_view.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/scan_tags.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/refusal.h"
#include "radio/RadioFrame.h"
#include "radio/mini_status.h"
#include "radio/re_dial_wait.h"
#include "radio/tests/e2e/serial_adapter.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/sample_program_fixture.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/queued_input.h"
#include "testing/uniden_tt_emulator.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// The trunk trackers on the configuration: the rig's name, its radio type, the model text and
// driver kind its emulator answers with, the panel the radio window chooses for it, and the key
// its scan button presses.
struct Model {
    const char* rig;
    int type;
    const char* text;
    int kind;
    const char* view;
    const char* scanKey;
};
const Model kModels[] = {{"BC785D-1", 70, "BC785D", 5, "CTrunkTrackerView", "KEY01"},
                         {"BC895-1", 17, "BC895XLT", 0, "CBC895View", "KEY00"},
                         {"BC245-1", 35, "BC245XLT", 1, "CBC780View", "KEY00"},
                         {"BC780-1", 45, "BC780XLT", 2, "CBC780View", "KEY00"},
                         {"PRO2052-1", 43, "PRO-2052", 3, "CBC2052View", "KEY00"},
                         {"BCT8-1", 99, "BCT8", 10, "CBCT8View", "KEY01"}};
// A BC785D behind a serial adapter, whose cable is pulled.
const Model kAdapterModel{"BC785D-9", 70, "BC785D", 5, "CTrunkTrackerView", "KEY01"};

std::unique_ptr<UnidenTtEmulator> MakeScanner(const Model& model) {
    auto scanner = std::make_unique<UnidenTtEmulator>(model.text, model.kind);
    UnidenTtEmulator::Memory memory;
    memory.frequency = 851012500;
    scanner->SetMemory(5, memory);
    return scanner;
}

// The program on a configuration of the trunk trackers, each on its emulator's pseudo-terminal.
class TrunkTrackerProgram : public ::testing::Environment {
public:
    void SetUp() override {
        // The radio windows' uploads.
        InstallTransferWindows();
        std::vector<AddedRadio> radios;
        int port = 7;
        for (const Model& model : kModels) {
            auto scanner = MakeScanner(model);
            radios.push_back(
                {model.rig, model.type, "COM" + std::to_string(port++), scanner->PortPath(), "9600"});
            scanners[model.rig] = std::move(scanner);
        }
        adapter = std::make_unique<SerialAdapter<UnidenTtEmulator>>(
            "Scanner_BC785D", [] { return MakeScanner(kAdapterModel); });
        adapter->PlugIn();
        radios.push_back(
            {kAdapterModel.rig, kAdapterModel.type, "COM" + std::to_string(port++), adapter->Name(), "9600"});
        started = sample.Start(radios);
        app = sample.app.get();
    }
    void TearDown() override {
        sample.Stop();
        app = nullptr;
        scanners.clear();
        adapter.reset();
    }
    static inline SampleProgram sample;
    static inline std::map<std::string, std::unique_ptr<UnidenTtEmulator>> scanners;
    static inline std::unique_ptr<SerialAdapter<UnidenTtEmulator>> adapter;
    static inline CVeltrimApp* app = nullptr;
    static inline bool started = false;
};

::testing::Environment* const program = ::testing::AddGlobalTestEnvironment(new TrunkTrackerProgram);

// Runs the event loop until `done` or the time-out.
// The shared wait (it sleeps between events rather than spinning), with this file's time-out.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    return RunUntil(done, timeoutMs);
}

class TrunkTrackerWindow : public ::testing::Test {
protected:
    explicit TrunkTrackerWindow(const Model& shown) : model(shown) {}
    void SetUp() override {
        ASSERT_TRUE(TrunkTrackerProgram::started);
        rig = FindRigByName(model.rig);
        ASSERT_NE(rig, nullptr);
        // The window remembers its mini status window open: each test starts from a window
        // last closed without it, whatever an earlier test or round left.
        CScanApp::GetScanApp()->WriteProfileInt(rig->profileSection.c_str(), "MiniStatus", 0);
    }
    void TearDown() override {
        // A call a failed check left held would hold the next test's scanner.
        scanner().ReleaseCalls();
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
        app.chosenRigs.fill(nullptr);
    }

    // The scanner's group, bank A holding channel 5, as the window's scan list.
    std::string ScanList() {
        CScanApp* scanApp = CScanApp::GetScanApp();
        const std::string groupPath = scanApp->MakeDocPath(std::string(model.rig) + "_Group.qwg");
        std::unique_ptr<Group> group(rig->radio->ConstructEmptyGroup(1));
        group->m_radioType = model.type;
        if (!group->Banks().empty())
            if (auto* bank = dynamic_cast<Bank*>(group->Banks().front())) {
                bank->m_name = "Fire";
                for (Object* entry : bank->Channels())
                    if (auto* channel = dynamic_cast<Chan*>(entry);
                        channel && channel->ChannelNumber() == 5) {
                        channel->parm.frequency = 851012500;
                        channel->m_name = "Dispatch";
                    }
            }
        EXPECT_EQ(WriteObjectFile(groupPath, *group), FILE_OK);
        Roster roster;
        auto* slot = new Slot;
        slot->m_path = groupPath;
        slot->m_typeCode = OBJECT_TYPE_GROUP;
        slot->m_enabled = 255;
        roster.AddObject(slot);
        const std::string path = scanApp->MakeDocPath(std::string(model.rig) + ".qws");
        EXPECT_EQ(WriteObjectFile(path, roster), FILE_OK);
        EXPECT_EQ(rig->CheckScanList(int(IDR_RADIO_CONTROL), path), 0);
        return path;
    }

    CRadioFrame* Open() {
        const std::string path = ScanList();
        app.chosenRigs.fill(nullptr);
        app.chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app.DocTemplate(IDR_RADIO_CONTROL);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(path.c_str(), TRUE) : nullptr;
        if (!doc || doc->GetViews().empty()) return nullptr;
        frame = dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
        return frame;
    }

    // Presses a key of the panel and waits for the scanner to hear `command`.
    bool Press(UINT id, const std::string& command) {
        const std::size_t from = scanner().Commands().size();
        frame->GetRadioView()->SendMessage(WM_COMMAND, id, 0);
        return PumpUntil([&] {
            const std::vector<std::string> heard = scanner().Commands();
            for (std::size_t i = from; i < heard.size(); ++i)
                if (heard[i] == command) return true;
            return false;
        });
    }

    UnidenTtEmulator& scanner() {
        if (model.rig == kAdapterModel.rig) return *TrunkTrackerProgram::adapter->Plugged();
        return *TrunkTrackerProgram::scanners.at(model.rig);
    }

    // Whether one of the panel's lamps is lit.
    bool Lit(UINT id) {
        CWnd* view = frame ? frame->GetRadioView() : nullptr;
        auto* lamp = view ? dynamic_cast<CInstrumentCtrl*>(view->GetDlgItem(int(id))) : nullptr;
        return lamp && lamp->GetBoolProperty(led_rectangle::kActive);
    }

    // The caption of one of the panel's labels.
    std::string Caption(UINT id) {
        CWnd* view = frame ? frame->GetRadioView() : nullptr;
        auto* control = view ? dynamic_cast<CInstrumentCtrl*>(view->GetDlgItem(int(id))) : nullptr;
        return control ? std::string(control->GetCaption().c_str()) : std::string();
    }

    // A trunked call on memory 5, held on the air until the panel has shown the scanner's trunk
    // ID search on enough of its refreshes, then left to end by itself. `during` runs while
    // the panel still shows the call; the channel tags the panel showed meanwhile are returned.
    std::string TrunkedCall(const std::function<void()>& during = [] {}) {
        scanner().Transmit(851012500, "012345", 1500, UnidenTtEmulator::kHeld);
        std::string tags;
        EXPECT_TRUE(PumpUntil(
            [&] {
                if (Caption(IDC_TT_STATUS_LINE).rfind("Trunk ID Search", 0) != 0) return false;
                tags += Caption(IDC_TT_CHANNEL_TAG) + ";";
                return tags.size() > 20;
            },
            15000))
            << Caption(IDC_TT_STATUS_LINE);
        during();
        scanner().ReleaseCalls();
        return tags;
    }

    const Model& model;

    CVeltrimApp& app = *TrunkTrackerProgram::app;
    DialogRecorder dialogs;
    Rig* rig = nullptr;
    CRadioFrame* frame = nullptr;
};

// The BC785D's window, driven key by key.
class TrunkTrackerWindowTest : public TrunkTrackerWindow {
protected:
    TrunkTrackerWindowTest() : TrunkTrackerWindow(kModels[0]) {}
};

TEST_F(TrunkTrackerWindowTest, TheWindowShowsThePanelAndItsKeysReachTheScanner) {
    EXPECT_NE(rig->browseOnly, 0);
    ASSERT_TRUE(Open());
    auto* view = dynamic_cast<CTrunkTrackerView*>(frame->GetRadioView());
    ASSERT_NE(view, nullptr) << frame->GetRadioView()->GetRuntimeClass()->m_lpszClassName;
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpen() != FALSE; }));

    // Keys: scan, manual, the lock-out of a channel without a scan-list entry.
    EXPECT_TRUE(Press(IDC_TT_KEY_28462, "KEY01"));
    EXPECT_TRUE(Press(IDC_TT_KEY_PASS4, "KEY00"));
    EXPECT_TRUE(Press(IDC_TT_KEY_28464, "KEY09"));
    // A bank button selects the banks that are on.
    const std::size_t from = scanner().Commands().size();
    view->SendMessage(WM_COMMAND, IDC_TT_BANK1, 0);
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<std::string> heard = scanner().Commands();
        for (std::size_t i = from; i < heard.size(); ++i)
            if (heard[i].rfind("SB", 0) == 0) return true;
        return false;
    }));
    // The priority switch goes out as its remote command.
    auto* priority = dynamic_cast<CInstrumentCtrl*>(view->GetDlgItem(IDC_TT_PRIORITY_SWITCH));
    ASSERT_NE(priority, nullptr);
    priority->InvokeMethod(switch_slider::kSetPositionNoEvent, {(long long)1});
    EventArgs none;
    const std::size_t beforeSwitch = scanner().Commands().size();
    view->OnControlEvent(IDC_TT_PRIORITY_SWITCH, switch_slider::kEventPositionChange, none);
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<std::string> heard = scanner().Commands();
        for (std::size_t i = beforeSwitch; i < heard.size(); ++i)
            if (heard[i] == "PRN") return true;
        return false;
    }));

    // A trunked call: the panel shows the scanner's trunk ID search, and no channel number
    // while it lasts (the scanner follows a talk group, not a memory channel).
    EXPECT_TRUE(Press(IDC_TT_KEY_28462, "KEY01"));
    const std::string tags = TrunkedCall();
    EXPECT_EQ(tags.find('C'), std::string::npos) << tags;
    EXPECT_TRUE(PumpUntil([&] { return Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }, 10000))
        << Caption(IDC_TT_STATUS_LINE);
}

// While the radio is not answering (its engine's last start failed) a key the scanner cannot
// hear says so; once it answers, the same click reaches it.
TEST_F(TrunkTrackerWindowTest, AKeyWhileTheRadioIsNotAnsweringSaysSo) {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpen() != FALSE; }));
    AfxGetMainWnd()->MoveWindow(0, 0, 1400, 1000, TRUE);
    frame->MoveWindow(0, 0, 1200, 900, TRUE);
    ProcessPendingEvents();
    CWnd* scan = frame->GetRadioView()->GetDlgItem(int(IDC_TT_KEY_28462));
    ASSERT_TRUE(scan && scan->GetWidget());
    const auto heardScan = [&](std::size_t from) {
        const std::vector<std::string> heard = scanner().Commands();
        return std::find(heard.begin() + std::ptrdiff_t(std::min(from, heard.size())), heard.end(),
                         "KEY01") != heard.end();
    };
    // The driver keys the scan itself while its first mode query goes unanswered (a loaded
    // machine): the window's key is judged once the driver has passed that, at its model query.
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<std::string> heard = scanner().Commands();
        return std::find(heard.begin(), heard.end(), "SI") != heard.end();
    })) << ::testing::PrintToString(scanner().Commands());

    frame->m_notAnswering = true;
    const unsigned refusals = RefusalsShown();
    std::size_t from = scanner().Commands().size();
    QueueClick(scan->GetWidget());
    ASSERT_TRUE(PumpUntil([&] { return RefusalsShown() > refusals; }));
    EXPECT_EQ(LastRefusal(), std::string(model.rig) + " is not answering: Resume Scanning tries it again");
    EXPECT_FALSE(heardScan(from)) << ::testing::PrintToString(scanner().Commands());

    frame->m_notAnswering = false;
    from = scanner().Commands().size();
    QueueClick(scan->GetWidget());
    EXPECT_TRUE(PumpUntil([&] { return heardScan(from); }));
}

TEST_F(TrunkTrackerWindowTest, AfterUploadMemoryTheWindowFollowsTheNextCall) {
    ASSERT_TRUE(Open());
    auto* view = dynamic_cast<CTrunkTrackerView*>(frame->GetRadioView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpen() != FALSE; }));
    const auto tag = [&] { return Caption(IDC_TT_CHANNEL_TAG); };
    // The rows of the History tab, and the hits the scan list's channel on memory 5 counts.
    const auto historyRows = [&] {
        auto* history = dynamic_cast<CEnhancedLogView*>(frame->HistoryRole());
        return history ? history->GetReportCtrl().GetRecords()->GetCount() : -1;
    };
    const auto channelHits = [&] {
        uint32_t hits = 0;
        Roster* roster = frame->RadioRoster();
        for (Object* entry : roster ? roster->List() : std::vector<Object*>{})
            if (auto* slot = dynamic_cast<Slot*>(entry); slot && slot->m_object)
                WalkObjects(slot->m_object, [&](Object* object) {
                    if (auto* channel = dynamic_cast<Chan*>(object);
                        channel && channel->parm.frequency == 851012500)
                        hits += channel->m_hits;
                });
        return hits;
    };
    // The window shows a call on memory 5 while it scans, and logs it as a hit on the scan
    // list's channel.
    const auto followsACall = [&] {
        auto engine = std::make_unique<scan_engine>();
        if (!PumpUntil([&] { return rig->EngineStatus(engine.get()) == 0 && engine->deferred[0].op == 0; }) ||
            !PumpUntil([&] { return Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }, 10000))
            return false;
        const int rows = historyRows();
        const uint32_t hits = channelHits();
        // On the air until the window has shown it, and long enough for a scan pass over the
        // list the upload read.
        scanner().Transmit(851012500, "", 6000, UnidenTtEmulator::kHeld);
        const bool seen = PumpUntil([&] { return tag() == "C005"; }, 15000);
        scanner().ReleaseCalls();
        const bool shown = seen && PumpUntil([&] { return tag().empty(); }, 15000);
        const bool logged = PumpUntil([&] { return historyRows() > rows && channelHits() > hits; }, 5000);
        EXPECT_TRUE(logged) << "History rows " << rows << " -> " << historyRows() << ", channel hits " << hits
                            << " -> " << channelHits();
        return shown && logged;
    };
    ASSERT_TRUE(Press(IDC_TT_KEY_28462, "KEY01"));
    ASSERT_TRUE(followsACall()) << "the window did not follow a call before the upload";

    // Upload Memory of bank A, as the window's command runs it.
    WhenShown<CBankSelect>([](CBankSelect& select) {
        for (int i = 1; i < 20; ++i)
            select.CheckDlgButton(int(IDC_BANK_FIRST) + i, BST_UNCHECKED);
        select.CheckDlgButton(int(IDC_BANK_FIRST), BST_CHECKED);
        select.OnOK();
    });
    frame->SendMessage(WM_COMMAND, 28550, 0);
    // The only boxes: the question before the group is replaced, and the closing count.
    for (const auto& box : dialogs.Boxes())
        EXPECT_TRUE(box.caption == "Group Replacement" || box.caption == "Transfer Complete")
            << box.caption << ": " << box.text;

    // The window follows its scanner again, without a key pressed.
    EXPECT_TRUE(followsACall()) << "the window stopped following its scanner: " << tag();
}

// An upload is watched in the window it is for: while it runs, the panel reads the scanner as
// held (not "Scanning..." from the mode the scanner had before), and the window stays the
// active one in front, not another radio's window opened before it.
TEST_F(TrunkTrackerWindowTest, DuringAnUploadThePanelReadsHeldAndItsWindowStaysInFront) {
    // Another radio's window, opened first.
    Rig* other = FindRigByName("BC895-1");
    ASSERT_NE(other, nullptr);
    Roster empty;
    const std::string otherList = CScanApp::GetScanApp()->MakeDocPath("BC895-1_other.qws");
    ASSERT_EQ(WriteObjectFile(otherList, empty), FILE_OK);
    app.chosenRigs.fill(nullptr);
    app.chosenRigs[0] = other;
    CDocument* otherDoc = app.DocTemplate(IDR_RADIO_CONTROL)->OpenDocumentFile(otherList.c_str(), TRUE);
    ASSERT_NE(otherDoc, nullptr);
    CFrameWnd* otherFrame = otherDoc->GetViews().front()->GetParentFrame();

    ASSERT_TRUE(Open());
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpen() != FALSE; }));
    ASSERT_TRUE(Press(IDC_TT_KEY_28462, "KEY01"));
    ASSERT_TRUE(PumpUntil([&] { return Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return Lit(IDC_TT_FLAG30_OFF_LED) && !Lit(IDC_TT_PAUSED_LED); }, 10000))
        << "SRCH lit and PAUSE out while the scanner scans";
    // The mini status window beside the panel reads the scan as the panel does.
    frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    ASSERT_NE(frame->MiniStatusRole(), nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return frame->MiniStatusRole()->Bar().m_scanning.GetActive() != FALSE; }, 10000))
        << "the mini window's SCAN out while the scanner scans";
    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    ASSERT_NE(main, nullptr);
    frame->MDIActivate();
    frame->SetFocus();
    ProcessPendingEvents();
    ASSERT_EQ(main->MDIGetActive(), frame);

    // What the operator sees while the transfer runs, looked at every few milliseconds.
    struct Seen {
        std::set<std::string> lines;
        bool searchLit = false, pauseOut = false, miniScanLit = false;
        bool otherActive = false;
        int looks = 0, progressLooks = 0;
    };
    auto seen = std::make_shared<Seen>();
    auto look = std::make_shared<QTimer>();
    look->setInterval(5);
    auto* otherChild = dynamic_cast<CMDIChildWnd*>(otherFrame);
    ASSERT_NE(otherChild, nullptr);
    QObject::connect(look.get(), &QTimer::timeout, [this, main, seen, otherChild] {
        if (!frame->m_busy) return;
        // The main frame hands the active place to the other window (as the boxes and the
        // progress window come and go on a desktop): the window of the transfer takes it back.
        ++seen->looks;
        seen->lines.insert(Caption(IDC_TT_STATUS_LINE));
        seen->searchLit |= Lit(IDC_TT_FLAG30_OFF_LED);
        seen->pauseOut |= !Lit(IDC_TT_PAUSED_LED);
        if (CMiniStatusPane* mini = frame->MiniStatusRole())
            seen->miniScanLit |= mini->Bar().m_scanning.GetActive();
        bool progressShown = false;
        for (QWidget* widget : QApplication::topLevelWidgets())
            progressShown |= widget->isVisible() && dynamic_cast<CTransfer*>(CWnd::FromWidget(widget));
        if (!progressShown) return;
        if (seen->progressLooks++ == 0) otherChild->MDIActivate();
        if (seen->progressLooks > 10 && main->MDIGetActive() != frame) seen->otherActive = true;
    });
    look->start();
    WhenShown<CBankSelect>([](CBankSelect& select) {
        for (int i = 1; i < 20; ++i)
            select.CheckDlgButton(int(IDC_BANK_FIRST) + i, BST_UNCHECKED);
        select.CheckDlgButton(int(IDC_BANK_FIRST), BST_CHECKED);
        select.CheckDlgButton(IDC_BANK_SETTINGS, BST_UNCHECKED);
        select.OnOK();
    });
    frame->SendMessage(WM_COMMAND, 28550, 0);
    look->stop();
    EXPECT_GT(seen->progressLooks, 10);
    EXPECT_EQ(seen->lines.count("Scanning..."), 0u) << "the panel read the held scanner as scanning";
    EXPECT_FALSE(seen->searchLit) << "SRCH lit over a held scanner";
    EXPECT_FALSE(seen->pauseOut) << "PAUSE out over a held scanner";
    EXPECT_FALSE(seen->miniScanLit) << "the mini window's SCAN lit over a held scanner";
    EXPECT_FALSE(seen->otherActive) << "another window came to the front during the upload";
    EXPECT_EQ(main->MDIGetActive(), frame);
    otherFrame->DestroyWindow();
    ProcessPendingEvents();
}

// An upload started during a trunked call holds the scanner: the lamp of the call's ID format goes
// out while it runs (the poll that would put it out reads nothing new meanwhile).
TEST_F(TrunkTrackerWindowTest, DuringAnUploadTheLastCallsIdFormatLampIsOut) {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpen() != FALSE; }));
    ASSERT_TRUE(Press(IDC_TT_KEY_28462, "KEY01"));
    ASSERT_TRUE(PumpUntil([&] { return Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }, 10000));
    constexpr UINT kFormatLamps[] = {IDC_TT_TYPE1_LED, IDC_TT_TYPE2_LED, IDC_TT_LTR_LED,
                                     IDC_TT_EDACS_LED, IDC_TT_CTCSS_LED, IDC_TT_DCS_LED};
    const auto anyFormatLit = [this, &kFormatLamps] {
        return std::any_of(std::begin(kFormatLamps), std::end(kFormatLamps),
                           [this](UINT id) { return Lit(id); });
    };
    scanner().Transmit(851012500, "12-345", 1500, UnidenTtEmulator::kHeld);
    ASSERT_TRUE(PumpUntil(anyFormatLit, 15000)) << "the call's ID format was never shown";

    struct Seen {
        int looks = 0;
        bool formatLit = false;
    };
    auto seen = std::make_shared<Seen>();
    auto look = std::make_shared<QTimer>();
    look->setInterval(5);
    QObject::connect(look.get(), &QTimer::timeout, [this, seen, anyFormatLit] {
        if (!frame->m_busy) return;
        ++seen->looks;
        seen->formatLit |= anyFormatLit();
    });
    look->start();
    WhenShown<CBankSelect>([](CBankSelect& select) {
        for (int i = 1; i < 20; ++i)
            select.CheckDlgButton(int(IDC_BANK_FIRST) + i, BST_UNCHECKED);
        select.CheckDlgButton(int(IDC_BANK_FIRST), BST_CHECKED);
        select.CheckDlgButton(IDC_BANK_SETTINGS, BST_UNCHECKED);
        select.OnOK();
    });
    frame->SendMessage(WM_COMMAND, 28550, 0);
    look->stop();
    EXPECT_GT(seen->looks, 10);
    EXPECT_FALSE(seen->formatLit) << "the last call's ID format lamp lit over a held scanner";
    scanner().ReleaseCalls();
}

// The BC785D whose cable is pulled.
class TrunkTrackerCableTest : public TrunkTrackerWindow {
protected:
    TrunkTrackerCableTest() : TrunkTrackerWindow(kAdapterModel) {}
};

// The cable pulled and back within the redial wait: once the window follows the scanner again, a
// bank press reaches it, and the bank lamps and buttons show the scanner's answer.
TEST_F(TrunkTrackerCableTest, AfterAReconnectABankPressIsAnsweredByTheLampsAndButtons) {
    SerialAdapter<UnidenTtEmulator>& adapter = *TrunkTrackerProgram::adapter;
    ASSERT_TRUE(Open());
    auto* view = dynamic_cast<CTrunkTrackerView*>(frame->GetRadioView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpenFor(frame) != FALSE; }));
    ASSERT_TRUE(Press(IDC_TT_KEY_28462, "KEY01"));
    ASSERT_TRUE(PumpUntil([&] { return Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }, 10000));
    constexpr int kBank = 1; // bank 2
    const auto lamp = [&] { return view->m_bankLeds1.GetIndicatorActive(0, kBank) != FALSE; };
    const auto button = [&] { return view->m_bankButtons[std::size_t(kBank)].GetCheck() == BST_CHECKED; };

    bool waited = false;
    WhenShown<CReDialWait>([&](CReDialWait& wait) {
        waited = true;
        adapter.PlugIn();
        for (int i = 0; i < kReDialTicks; ++i)
            wait.SendMessage(WM_TIMER, kReDialTimer, 0);
    });
    adapter.Pull();
    ASSERT_TRUE(PumpUntil([&] { return waited; }, 15000)) << "no redial wait";
    ASSERT_TRUE(PumpUntil(
        [&] { return rig->IsEngineOpenFor(frame) && Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }, 15000))
        << "the window does not follow the scanner again: " << Caption(IDC_TT_STATUS_LINE);
    ASSERT_TRUE(PumpUntil([&] { return lamp() == button(); }, 10000)) << "bank 2's lamp and button disagree";

    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        const bool before = lamp();
        const std::size_t from = scanner().Commands().size();
        view->SendMessage(WM_COMMAND, IDC_TT_BANK1 + kBank, 0);
        EXPECT_TRUE(PumpUntil([&] {
            const std::vector<std::string> heard = scanner().Commands();
            for (std::size_t i = from; i < heard.size(); ++i)
                if (heard[i].rfind("SB", 0) == 0) return true;
            return false;
        })) << "the press never reached the scanner";
        EXPECT_TRUE(PumpUntil([&] { return lamp() != before && button() != before; }, 10000))
            << "the press shows nothing: lamp " << lamp() << ", button " << button();
    }
}

// The cable pulled during a trunked call and left out: the window reads Not answering, and the
// lamp of the call's ID format goes out with the call's other lamps; it is not what the scanner
// does now.
TEST_F(TrunkTrackerCableTest, TheIdFormatLampGoesOutWhenTheRadioIsNotAnswering) {
    SerialAdapter<UnidenTtEmulator>& adapter = *TrunkTrackerProgram::adapter;
    ASSERT_TRUE(Open());
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpenFor(frame) != FALSE; }));
    ASSERT_TRUE(Press(IDC_TT_KEY_28462, "KEY01"));
    ASSERT_TRUE(PumpUntil([&] { return Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }, 10000));
    constexpr UINT kFormatLamps[] = {IDC_TT_TYPE1_LED, IDC_TT_TYPE2_LED, IDC_TT_LTR_LED,
                                     IDC_TT_EDACS_LED, IDC_TT_CTCSS_LED, IDC_TT_DCS_LED};
    const auto anyFormatLit = [&] {
        return std::any_of(std::begin(kFormatLamps), std::end(kFormatLamps),
                           [&](UINT id) { return Lit(id); });
    };
    scanner().Transmit(851012500, "12-345", 1500, UnidenTtEmulator::kHeld);
    ASSERT_TRUE(PumpUntil(anyFormatLit, 15000)) << "the call's ID format was never shown";

    bool waited = false;
    WhenShown<CReDialWait>([&](CReDialWait& wait) {
        waited = true;
        for (int i = 0; i < kReDialTicks; ++i)
            wait.SendMessage(WM_TIMER, kReDialTimer, 0);
    });
    adapter.Pull();
    ASSERT_TRUE(PumpUntil([&] { return waited; }, 15000)) << "no redial wait";
    ASSERT_TRUE(PumpUntil([&] { return frame->m_notAnswering; }, 15000)) << "the restart did not fail";
    ProcessPendingEvents();
    EXPECT_EQ(Caption(IDC_TT_STATUS_LINE), "Not answering");
    for (UINT id : kFormatLamps)
        EXPECT_FALSE(Lit(id)) << "the ID format lamp " << id << " is lit under Not answering";
    adapter.PlugIn();
    scanner().ReleaseCalls();
}

// Each model's window: its own panel, and the scan key reaching the scanner.
class TrunkTrackerModelTest : public TrunkTrackerWindow, public ::testing::WithParamInterface<Model> {
protected:
    TrunkTrackerModelTest() : TrunkTrackerWindow(GetParam()) {}
};

TEST_P(TrunkTrackerModelTest, ThePanelFollowsTheScannerFromScanToAChannelAndATrunkedCall) {
    ASSERT_TRUE(Open());
    EXPECT_STREQ(frame->GetRadioView()->GetRuntimeClass()->m_lpszClassName, model.view);
    auto* view = dynamic_cast<CTrunkTrackerView*>(frame->GetRadioView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpen() != FALSE; }));
    // The panel's own key opens the mini status window, which then shows the panel's lines.
    view->SendMessage(WM_COMMAND, IDC_TT_MINI_STATUS, 0);
    auto* mini = dynamic_cast<CMiniStatus*>(frame->MiniStatusRole());
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(Press(IDC_TT_KEY_28462, model.scanKey));

    const UINT lines[] = {IDC_TT_LINE1, IDC_TT_LINE2, IDC_TT_LINE3, IDC_TT_STATUS_LINE};
    auto mirrored = [&] {
        for (std::size_t i = 0; i < std::size(lines); ++i)
            if (!mini->Bar().m_labels[i].m_hWnd ||
                std::string(mini->Bar().m_labels[i].GetCaption().c_str()) != Caption(lines[i]))
                return false;
        return true;
    };
    // The scanner has taken every key (a scan key arriving during a call would end it).
    auto engine = std::make_unique<scan_engine>();
    EXPECT_TRUE(
        PumpUntil([&] { return rig->EngineStatus(engine.get()) == 0 && engine->deferred[0].op == 0; }));
    // Scanning: no channel shown.
    EXPECT_TRUE(PumpUntil([&] { return Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }))
        << Caption(IDC_TT_STATUS_LINE);
    EXPECT_EQ(Caption(IDC_TT_CHANNEL_TAG), "");

    // A conventional call on memory 5 of bank A, held until the panel shows it: the scanner's
    // channel, the scan list's names.
    scanner().Transmit(851012500, "", 3000, UnidenTtEmulator::kHeld);
    std::string shown;
    EXPECT_TRUE(PumpUntil(
        [&] {
            const std::string now = Caption(IDC_TT_STATUS_LINE) + "|" + Caption(IDC_TT_CHANNEL_TAG) + ";";
            if (shown.size() < now.size() || shown.compare(shown.size() - now.size(), now.size(), now) != 0)
                shown += now;
            return Caption(IDC_TT_CHANNEL_TAG) == "C005";
        },
        15000))
        << shown;
    EXPECT_EQ(Caption(IDC_TT_STATUS_LINE), "Scan Pause");
    EXPECT_EQ(Caption(IDC_TT_LINE1), "DISPATCH        ");
    EXPECT_EQ(Caption(IDC_TT_LINE3), "FIRE            ");
    EXPECT_TRUE(mirrored());
    scanner().ReleaseCalls();
    EXPECT_TRUE(PumpUntil([&] { return Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }, 10000))
        << Caption(IDC_TT_STATUS_LINE);

    // A trunked call: the scanner's trunk ID search, and no channel number while it lasts (the
    // scanner follows a talk group, not a memory channel).
    bool mirroredDuringCall = false;
    const std::string tags = TrunkedCall([&] { mirroredDuringCall = mirrored(); });
    EXPECT_EQ(tags.find('C'), std::string::npos) << tags;
    EXPECT_TRUE(mirroredDuringCall);
    // The call ends, the scan goes on.
    EXPECT_TRUE(PumpUntil([&] { return Caption(IDC_TT_STATUS_LINE) == "Scanning..."; }, 10000))
        << Caption(IDC_TT_STATUS_LINE);
}

INSTANTIATE_TEST_SUITE_P(Models, TrunkTrackerModelTest, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) {
                             std::string name = info.param.text;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

} // namespace

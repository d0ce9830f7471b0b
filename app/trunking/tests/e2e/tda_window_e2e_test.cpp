// The trunking data analyzer in the radio window of an OptoCom (radio type 41) on its emulated
// CI-V line: the program starts on the sample configuration with the board added, the window
// shows the analyzer's tab, the radio tuned to the control channel and the analyzer switched on
// take it to analysing, and the board's Motorola and then EDACS control-channel streams fill its
// lists and its comma-delimited recording.
#include "../../../shell/tests/ui_environment.h"

#include "trunking/tda_view.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/civ_bus_emulator.h"
#include "testing/optoscan_stream_encoder.h"
#include "testing/sample_program_fixture.h"

#include "engine/device_wait_dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRigName = "OPTOCOM-1";
constexpr int kType = 41;
constexpr uint8_t kBoard = 0x80;
constexpr uint32_t kControl = 851012500;

class OptoComProgram : public ::testing::Environment {
public:
    void SetUp() override {
        board = std::make_unique<CivBusEmulator>(kType);
        board->SetWireBaud(9600);
        started = program.Start({{kRigName, kType, "COM7", board->PortPath(), "9600"}});
    }
    void TearDown() override {
        program.Stop();
        board.reset();
    }
    static inline SampleProgram program;
    static inline std::unique_ptr<CivBusEmulator> board;
    static inline bool started = false;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new OptoComProgram);

// The shared wait (it sleeps between events rather than spinning), with this file's time-out.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    return RunUntil(done, timeoutMs);
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::string> Column(CListCtrl& list, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetItemText(i, column).c_str());
    return out;
}

class TdaWindowE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OptoComProgram::started);
        rig = FindRigByName(kRigName);
        ASSERT_NE(rig, nullptr);
        // The analyzer remembers its power switch: each test starts with it off, as the first
        // did, whatever an earlier test or round left (switched on as the window opens, it would
        // watch whichever channel the view's first write left the radio on).
        CScanApp::GetScanApp()->WriteProfileInt("TrunkingDataAnalyzer", "PowerSwitch", 0);
    }
    void TearDown() override {
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
        app().chosenRigs.fill(nullptr);
    }
    CVeltrimApp& app() { return *OptoComProgram::program.app; }
    CivBusEmulator& board() { return *OptoComProgram::board; }

    // A group of one bank holding the control channel, as the window's scan list.
    std::string ScanList() {
        CScanApp* scanApp = CScanApp::GetScanApp();
        const std::string groupPath = scanApp->MakeDocPath("OptoCom_Group.qwg");
        std::unique_ptr<Group> group(rig->radio->ConstructEmptyGroup(1));
        group->m_radioType = kType;
        auto* bank = new Bank;
        bank->m_bankNumber = 1;
        bank->m_name = "Trunked";
        group->AddObject(bank, 1);
        auto* channel = new Chan;
        channel->parm.channel_number = 1;
        channel->parm.frequency = kControl;
        channel->m_name = "Control";
        bank->AddObject(channel, 1);
        EXPECT_EQ(WriteObjectFile(groupPath, *group), FILE_OK);
        Roster roster;
        auto* slot = new Slot;
        slot->m_path = groupPath;
        slot->m_typeCode = OBJECT_TYPE_GROUP;
        slot->m_enabled = 255;
        roster.AddObject(slot);
        const std::string path = scanApp->MakeDocPath("OptoCom.qws");
        EXPECT_EQ(WriteObjectFile(path, roster), FILE_OK);
        return path;
    }

    CTDAView* Open() {
        const std::string path = ScanList();
        app().chosenRigs.fill(nullptr);
        app().chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app().DocTemplate(IDR_RADIO_CONTROL);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(path.c_str(), TRUE) : nullptr;
        if (!doc || doc->GetViews().empty()) return nullptr;
        frame = dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
        return frame ? dynamic_cast<CTDAView*>(frame->TrunkAnalyzerRole()) : nullptr;
    }

    Rig* rig = nullptr;
    CRadioFrame* frame = nullptr;
};

TEST_F(TdaWindowE2eTest, TheAnalyzerFillsFromTheBoardsMotorolaAndEdacsStreams) {
    // The recorder writes its comma-delimited form.
    CScanApp::GetScanApp()->WriteProfileInt((std::string("TDA_") + kRigName).c_str(), "LogComma", 1);
    board().SetOptoStream(kBoard, Joined({optoscan_stream::MotorolaStream(0x1234, 5),
                                          optoscan_stream::MotorolaStream(0x4A2F, 811)}));
    CTDAView* tda = Open();
    ASSERT_NE(tda, nullptr) << "the radio window of a local OptoCom shows the analyzer";
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpen() != FALSE; })) << [&] {
        std::string frames;
        for (const std::string& f : board().Frames())
            frames += f + " ";
        for (const auto& box : OptoComProgram::program.boxes->Boxes())
            frames += "\nBOX " + box.text;
        return frames;
    }();

    // The window opens paused and its radio view tunes the radio to its own VFO, which the
    // analyzer follows: the operator types the control channel into the view, and only once
    // the radio sits there switches the analyzer on with Type II chosen (switched on earlier, it
    // would watch whichever channel the view's first write left the radio on).
    CRadioView* view = frame->GetRadioView();
    ASSERT_NE(view, nullptr);
    view->m_frequencyEntry.SetWindowText("851.0125");
    view->SendMessage(WM_COMMAND, IDC_RV_ENTER_MHZ, 0);
    ASSERT_TRUE(PumpUntil([&] { return tda->channel.frequency == kControl; }))
        << "the analyzer was given " << tda->channel.frequency;
    tda->m_systemSwitch.SetPositionNoEvent(1);
    tda->m_power.SetActiveNoEvent(TRUE);
    tda->OnPowerChanged();
    ASSERT_TRUE(PumpUntil([&] { return tda->state == TDA_ANALYSING; })) << "state " << int(tda->state);
    EXPECT_EQ(tda->channel.frequency, kControl);
    ASSERT_TRUE(PumpUntil([&] { return tda->m_messages.GetItemCount() >= 3; }))
        << "streamed " << board().OptoStreamRepeats(kBoard) << " times";
    EXPECT_EQ(Column(tda->m_messages, 0), (std::vector<std::string>{"Channel", "Talk Group", "Scan Marker"}));
    EXPECT_EQ(tda->m_systemId.GetValue(), 0x4A2F);

    // EDACS: the switch restarts the watch, and the board streams its EDACS channel.
    const uint32_t update = (7u << 25) | (3u << 22) | (1u << 15) | (1u << 14) | 0x123;
    board().SetOptoStream(kBoard, optoscan_stream::EdacsStream(update, update));
    tda->m_systemSwitch.SetPositionNoEvent(2);
    tda->OnSystemSwitchMoved();
    EXPECT_EQ(tda->bank.m_trunkType, 6);
    ASSERT_TRUE(PumpUntil([&] { return tda->m_messages.GetItemCount() >= 1; }))
        << "streamed " << board().OptoStreamRepeats(kBoard) << " times";
    EXPECT_EQ(Column(tda->m_messages, 0)[0], "Channel");

    tda->log.Stop();
    std::ifstream csv(CScanApp::GetScanApp()->MakeDocPath(std::string("TDA_") + kRigName + " Log.csv"));
    bool motorola = false, edacs = false;
    for (std::string line; std::getline(csv, line);) {
        motorola = motorola || line.rfind("M,", 0) == 0;
        edacs = edacs || line.rfind("E,", 0) == 0;
    }
    EXPECT_TRUE(motorola);
    EXPECT_TRUE(edacs);
}

// The start's break waits on the radio and serves the program's events meanwhile. The radio
// view writes its VFO then (the same channel, with the radio's own system byte), and the wait is
// as long as a busy machine makes it: the pane's 100 ms timer falls due within it.
TEST_F(TdaWindowE2eTest, AStartWhoseBreakServesOtherEventsStartsOneWatchAsTheChosenSystem) {
    CTDAView* tda = Open();
    ASSERT_NE(tda, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpen() != FALSE; }));
    tda->m_systemSwitch.SetPositionNoEvent(1);
    tda->m_power.SetActiveNoEvent(TRUE);
    tda->OnPowerChanged();
    frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    // The test gives the tick itself, once the radio is paused and idle.
    tda->KillTimer(0);
    ASSERT_TRUE(PumpUntil([&] {
        device status{};
        scan_engine engine{};
        return rig->DeviceStatus(&status) == 0 && rig->EngineStatus(&engine) == 0 && engine.mode == 7 &&
               status.driver_state == 0;
    }));
    ASSERT_EQ(tda->state, TDA_WAITING);

    // Each start breaks the radio's command first: a second start under the first shows as a
    // wait within its wait.
    int waits = 0, depth = 0, deepest = 0;
    DeviceWaitHooks previous;
    DeviceWaitHooks hooks;
    hooks.wait_cursor = [&](uint32_t owner, bool waiting) {
        if (previous.wait_cursor) previous.wait_cursor(owner, waiting);
        if (!waiting) {
            --depth;
            return;
        }
        deepest = std::max(deepest, ++depth);
        if (++waits > 1) return;
        scan_vfo_record vfo = tda->channel;
        vfo.id.system = 0;
        tda->SetChannelState(rig, &vfo);
        // The program's events served until the pane's timer has fallen due three times: a
        // timer of the same period, armed with it, counts them.
        int periods = 0;
        QTimer period;
        QObject::connect(&period, &QTimer::timeout, [&] { ++periods; });
        period.start(100);
        EXPECT_TRUE(PumpUntil([&] { return periods >= 3; }));
    };
    previous = SetDeviceWaitHooks(hooks);
    tda->SendMessage(WM_TIMER, 0, 0);
    SetDeviceWaitHooks(previous);

    EXPECT_GE(waits, 1) << "the break waited";
    EXPECT_EQ(deepest, 1) << "a second start began under the first";
    EXPECT_EQ(tda->state, TDA_ANALYSING);
    EXPECT_EQ(rig->currentRecord.id.system, 2) << "the watch runs as Type II, the system chosen";
}

} // namespace

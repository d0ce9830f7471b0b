// The radio frame's commands: those that need the engine beep without one, the ignored ids,
// view types, diagnostics tabs, the tool-bar lock, adding the active VFO, and (with running
// engines) stored lock-outs, the ID hold and storing the active ID.
#include "radio/tests/panel_frame_fixture.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "mfc/cmd_ui.h"
#include "mfc/view.h"
#include "radio/engine_view.h"
#include "radio/radioview.h"
#include "radio/tests/pane_stand_ins.h"
#include "radio/tests/radio_frame_tabs.h"
#include "shell/resource.h"
#include "testing/by_value.h"
#include "testing/scan_program_builder.h"
#include "testing/ui/status_message.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <QMainWindow>

#include <dlfcn.h>

#include <initializer_list>
#include <string>

namespace {

// The values of the flag commands (ECMD_OR_FLAGS) the program sent Engine. They leave no trace
// in the engine record when the program is rebuilt right after, so the test looks at the
// command on its way: the program's calls come here first and go on to Engine unchanged.
std::vector<int32_t>& EngineFlags() {
    static std::vector<int32_t> flags;
    return flags;
}

} // namespace

extern "C" uint32_t scan_engine_command(uint16_t engine, engine_command_block* block) {
    using Engine = uint32_t (*)(uint16_t, engine_command_block*);
    static const auto engineCommand = reinterpret_cast<Engine>(dlsym(RTLD_NEXT, "scan_engine_command"));
    if (block && block->op == ECMD_OR_FLAGS) EngineFlags().push_back(ByValue(block->value));
    return engineCommand(engine, block);
}

namespace {

// Engine's steps wait for ticks that do not come while this lives (its time stands well behind
// every step it has planned); its commands still run at once.
class FrozenEngineTime {
public:
    FrozenEngineTime() : clock_(GetTickCount() - kBehindMs, GetLongTimeNow()) {
        SetClockSource(&clock_);
        NotifyClockChanged();
    }
    ~FrozenEngineTime() {
        SetClockSource(nullptr);
        NotifyClockChanged();
    }
    FrozenEngineTime(const FrozenEngineTime&) = delete;
    FrozenEngineTime& operator=(const FrozenEngineTime&) = delete;

private:
    static constexpr DWORD kBehindMs = 1000000;
    VirtualClock clock_;
};

// The document's update hints and the object each named.
class HintRecorder : public CView {
public:
    std::vector<std::pair<LPARAM, Object*>> seen;
    void OnUpdate(CView*, LPARAM hint, CObject*) override {
        auto* document = dynamic_cast<CObjectDoc*>(GetDocument());
        seen.emplace_back(hint, document ? document->HintObject() : nullptr);
    }
};

// What an update handler set.
struct CheckState : CCmdUI {
    int check = -1;
    void SetCheck(int nCheck) override { check = nCheck; }
};

class RadioFrameCommandsTest : public PanelFrameTest {
protected:
    void SetUp() override {
        PanelFrameTest::SetUp();
        // The status bar where refusals say why beside the beep.
        qobject_cast<QMainWindow*>(main->GetWidget())->statusBar();
    }
    void TearDown() override {
        PanelFrameTest::TearDown();
        bank.reset();
    }
    // The window opens on an empty scan list and says so; the tests look at what follows.
    PanelFrame* Open(DWORD capabilities = RADIO_CAP_VHF_UHF) {
        frame = OpenFrame(MakeRig(capabilities));
        dialogs.Clear();
        return frame;
    }
    // A frame whose rig runs an engine owned by it (seconds of simulated device time).
    PanelFrame* OpenWithEngine() {
        UseSampleConfiguration();
        frame = OpenFrame(MakeRig(RADIO_CAP_VHF_UHF, 0, -127, 0, "SIMVHF-1"));
        if (!frame) return nullptr;
        Rig* rig = frame->m_pRig;
        EXPECT_EQ(rig->AttachWindow(int(IDR_RADIO_CONTROL), frame), 0);
        ScanProgramBuilder builder;
        builder.AddRange(144000000, 148000000, 12500, 20);
        const ScanProgramImage image = builder.Build();
        EXPECT_EQ(rig->CreateEngine(image.Program(), nullptr) & 0x8000u, 0u);
        dialogs.Clear();
        return frame;
    }
    // A frame scanning `frequencies` (FM channels of one bank) on the simulated receiver,
    // which reads tones and IDs itself.
    PanelFrame* OpenScanningOn(std::initializer_list<DWORD> frequencies) {
        UseSampleConfiguration();
        Rig* rig = MakeRig(RADIO_CAP_VHF_UHF, 0, -127, 0, "SIMVHF-1");
        rig->radio->deviceKind = 2;
        frame = OpenFrame(rig); // on an empty list: no engine yet
        if (!frame) return nullptr;
        bank = std::make_unique<Bank>();
        for (DWORD frequency : frequencies) {
            auto* channel = new Chan;
            channel->parm.frequency = frequency;
            channel->parm.modulation = MOD_FM;
            bank->AddObject(channel);
        }
        slot = new Slot;
        slot->m_enabled = 255;
        slot->m_typeCode = OBJECT_TYPE_BANK;
        slot->m_path = CScanApp::GetScanApp()->MakeDocPath("Heard.qwb");
        slot->m_object = bank.get();
        frame->RadioRoster()->AddObject(slot);
        frame->m_viewType = 0; // scanning: a resume does not pause again
        frame->OnResumeScanning();
        EXPECT_TRUE(rig->IsEngineOpenFor(frame));
        dialogs.Clear();
        return frame;
    }
    void UseSampleConfiguration() {
        EXPECT_TRUE(WriteSampleConfiguration(CScanApp::GetScanApp()->ConfigurationFile()));
    }
    static scan_engine Status(Rig& rig) {
        auto status = std::make_unique<scan_engine>();
        EXPECT_EQ(rig.EngineStatus(status.get()), 0u);
        return *status;
    }
    static bool InCallOn(Rig& rig, uint32_t tag) {
        const scan_engine status = Status(rig);
        return status.mode == 5 && status.current_id.value != 0 &&
               uint32_t(status.current.channel_tag) == tag;
    }
    // Waits for a call with an ID on channel `tag`. A tune brings an ID only by chance and the
    // receiver's carrier never drops, so a hit that stays without one is scanned past until a
    // tune brings one.
    static bool ReachCall(PanelFrame& window, uint32_t tag) {
        Rig& rig = *window.m_pRig;
        DWORD quietSince = 0;
        return RunUntil(
            [&] {
                const scan_engine status = Status(rig);
                if (status.mode != 5 || status.current_id.value != 0) {
                    quietSince = 0;
                } else if (quietSince == 0) {
                    quietSince = GetTickCount();
                } else if (GetTickCount() - quietSince > kQuietHitMs) {
                    window.m_stallFlag = 255;
                    window.OnResumeScanning();
                    quietSince = 0;
                }
                return InCallOn(rig, tag);
            },
            30000);
    }
    static constexpr DWORD kQuietHitMs = 3000;
    static void SetMode(Rig& rig, uint8_t mode) {
        engine_command_block block{};
        block.op = ECMD_SET_MODE;
        block.arg = mode;
        EXPECT_EQ(rig.EngineCommand(&block), 0u);
    }
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }
    BYTE IdHold() {
        auto status = std::make_unique<scan_engine>();
        frame->m_pRig->EngineStatus(status.get());
        return status->id_hold;
    }

    DialogRecorder dialogs;
    PanelFrame* frame = nullptr;
    std::unique_ptr<Bank> bank;
    Slot* slot = nullptr;
};

TEST_F(RadioFrameCommandsTest, EngineCommandsBeepAndDoNothingWithoutAnEngine) {
    ASSERT_NE(Open(), nullptr);
    for (UINT id : {27029u, 27031u, 27033u, 27036u, 27039u, 28442u}) {
        dialogs.Clear();
        main->ShowMessageFor("", 0);
        Command(id);
        EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK}) << id;
        EXPECT_TRUE(dialogs.Boxes().empty()) << id;
        EXPECT_EQ(MainStatusMessage(), "Refused: SIM is not running in this window") << id;
        EXPECT_TRUE(frame->HasOwnCommandHandler(id))
            << id << ": its buttons are enabled from the frame's tables";
    }
}

TEST_F(RadioFrameCommandsTest, IgnoredIdsAreTakenAndStayEnabled) {
    ASSERT_NE(Open(), nullptr);
    for (UINT id : {27041u, 27187u, 27208u, 27210u, 26033u, 28297u, 28796u, 28881u, 29364u, 29397u, 35001u}) {
        AFX_CMDHANDLERINFO info;
        EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << id;
        EXPECT_EQ(info.pTarget, frame) << id;
        EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
        // The idle pass enables the id's buttons from the frame's own answer, without the route.
        EXPECT_TRUE(frame->HasOwnCommandHandler(id)) << id;
    }
    AFX_CMDHANDLERINFO info;
    EXPECT_FALSE(frame->OnCmdMsg(31999, CN_COMMAND, nullptr, &info)) << "other ids go on to the main window";
    EXPECT_FALSE(frame->HasOwnCommandHandler(31999));
}

TEST_F(RadioFrameCommandsTest, ViewTypeIsStoredForTheNextOpeningOnly) {
    struct Case {
        UINT command;
        BYTE browseOnly;
        int stored; // -1: refused
        const char* title;
    };
    const Case cases[] = {{29969, 0, 2, "View Type Changed to Easy Search"},
                          {27228, 0, 1, "View Type Changed to Browse"},
                          {27227, 0, 0, "View Type Changed to Scan"},
                          {27227, 1, -1, nullptr}};
    for (const Case& c : cases) {
        ASSERT_NE(Open(), nullptr);
        Rig* rig = frame->m_pRig;
        rig->browseOnly = c.browseOnly;
        CScanApp::GetScanApp()->WriteProfileInt("SIM", "ViewType", 9);
        const BYTE shown = frame->m_viewType;
        dialogs.Clear();
        Command(c.command);
        EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK}) << c.command;
        EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("SIM", "ViewType", 9), c.stored < 0 ? 9 : c.stored);
        EXPECT_EQ(frame->m_viewType, shown) << "the open window keeps its layout";
        if (c.title) {
            ASSERT_EQ(dialogs.Boxes().size(), 1u);
            EXPECT_EQ(dialogs.Boxes()[0].caption, c.title);
            EXPECT_EQ(rig->ViewType, c.stored);
        } else {
            EXPECT_TRUE(dialogs.Boxes().empty());
            EXPECT_EQ(MainStatusMessage(), "SIM can only browse: the Scan view is not available");
        }
    }
    // The checks follow the frame's own type.
    frame->m_viewType = 2;
    for (auto [id, checked] : {std::pair{27227u, 0}, {27228u, 0}, {29969u, 1}}) {
        CheckState state;
        state.m_nID = id;
        frame->OnUpdateViewType(&state);
        EXPECT_EQ(state.check, checked) << id;
    }
}

TEST_F(RadioFrameCommandsTest, DiagnosticsTabsAreAddedOnce) {
    Rig* second = MakeRig(RADIO_CAP_HF, 0, -127, 0, "SIM2");
    PanelFrame::withTabs = true;
    frame = OpenFrame(MakeRig(RADIO_CAP_VHF_UHF), second);
    PanelFrame::withTabs = false;
    ASSERT_NE(frame, nullptr);
    // The settings lamp shows a difference code that only the diagnostics explain: hidden until
    // they are asked for.
    ASSERT_NE(frame->m_pRadioView, nullptr);
    CWnd* lamp = frame->m_pRadioView->GetDlgItem(IDC_RV_STATUS_LAMP5);
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(lamp->GetStyle() & WS_VISIBLE);
    Command(1638);
    EXPECT_TRUE(lamp->GetStyle() & WS_VISIBLE);
    Command(1638);
    EXPECT_EQ(frame->GetTabContainer().GetViewCount(), 2);
    const std::vector<CEngineView*> diagnostics = TabsOf<CEngineView>(*frame);
    ASSERT_EQ(diagnostics.size(), 2u);
    // Each shows its own rig's engine.
    CEngineView* first = diagnostics[0];
    CEngineView* other = diagnostics[1];
    EXPECT_EQ(first->GetRig(), frame->m_pRig);
    EXPECT_EQ(other->GetRig(), second);
}

TEST_F(RadioFrameCommandsTest, ToolBarLockFlipsAndIsStored) {
    ASSERT_NE(Open(), nullptr);
    CScanApp* scanApp = CScanApp::GetScanApp();
    for (int expected : {1, 0, 1}) {
        Command(30075);
        EXPECT_EQ(int(frame->m_toolBarLock), expected);
        EXPECT_EQ(scanApp->GetProfileIntA("SIM", "ToolBarLock", -1), expected);
        CheckState state;
        state.m_nID = 30075;
        frame->OnUpdateToolBarLock(&state);
        EXPECT_EQ(state.check, expected);
    }
}

TEST_F(RadioFrameCommandsTest, AddingTheActiveVfoNeedsManualModeAndHandsTheFlagToTheScanList) {
    ASSERT_NE(Open(), nullptr);
    std::vector<std::pair<DWORD, BYTE>> entries;
    ScanListPaneStandIn pane;
    pane.storeTunedChannel = [&](const scan_vfo_record* vfo, BYTE flag) {
        entries.emplace_back(DWORD(vfo->frequency), flag);
    };
    frame->UsePane(static_cast<CScanListPane*>(&pane));
    CRadioView* view = frame->GetRadioView();
    view->m_vfoMode = 0;
    Command(27218);
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK});
    EXPECT_EQ(MainStatusMessage(), "Add to scan list refused: the radio is not in manual mode");
    EXPECT_TRUE(entries.empty());
    view->m_vfoMode = 1;
    view->m_activeVfo = 2;
    view->m_vfo[2].frequency = 145500000;
    Command(27218);
    Command(27219);
    EXPECT_EQ(entries, (std::vector<std::pair<DWORD, BYTE>>{{145500000, 255}, {145500000, 0}}));
    frame->UsePane(static_cast<CScanListPane*>(nullptr));
}

TEST_F(RadioFrameCommandsTest, WithAnEngineStoredLockOutsChangeOnlyWhatDiffers) {
    ASSERT_NE(OpenWithEngine(), nullptr);
    // With the engine here the ID hold is asked of it (it holds only during a call).
    Command(27039);
    EXPECT_EQ(IdHold(), 0);
    EXPECT_TRUE(dialogs.MessageBeeps().empty());

    Roster* roster = frame->RadioRoster();
    ASSERT_NE(roster, nullptr);
    bank = std::make_unique<Bank>();
    struct Case {
        DWORD frequency;
        uint32_t flags;
        BYTE lockout;
        BYTE wanted;
        bool changed;
    };
    const Case cases[] = {
        {145500000, 0x10 | 0x400, 0, 255, true},          // stored lock-out
        {145600000, 0x400, 0, 0, false},                  // already scanning
        {145700000, 0x10 | 0x400, 255, 255, false},       // already locked
        {145800000, 0x400, 255, 0, true},                 // unlocked
        {0, 0x400, 0, 255, true},                         // no frequency: locked whatever the flag says
        {145900000, 0x10000 | 0x10 | 0x400, 7, 7, false}, // the third state stays
    };
    std::vector<Chan*> channels;
    for (const Case& c : cases) {
        auto* channel = new Chan;
        channel->parm.frequency = c.frequency;
        channel->m_flags = c.flags;
        channel->m_lockout = c.lockout;
        channel->m_id = uint32_t(100 + channels.size());
        bank->AddObject(channel);
        channels.push_back(channel);
    }
    // An entry the list scans (it has a file), so that the resume after the command has channels
    // to scan: a list of nothing stops the engine and says so.
    auto* slot = new Slot;
    slot->m_enabled = 255;
    slot->m_path = "Lock-outs.qwb";
    slot->m_object = bank.get();
    roster->AddObject(slot);

    Command(27029);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        EXPECT_EQ(channels[i]->m_lockout, cases[i].wanted) << i;
        EXPECT_EQ((channels[i]->m_flags & 0x400) == 0, cases[i].changed) << i;
    }
    EXPECT_TRUE(dialogs.MessageBeeps().empty());

    roster->RemoveObject(slot);
}

// Storing the active ID needs the engine in a call (scan modes 5 and 26) with an ID heard. The
// simulated receiver hears 162.475 MHz all the time and reads an ID from it; while the engine's
// time stands still it stays in the call (or in the mode a test sets) and commands still run.
TEST_F(RadioFrameCommandsTest, StoringTheActiveIdKeepsItInTheChannelsBankAndResumes) {
    struct Case {
        const char* name;
        UINT command;
        uint8_t mode;
        bool known;   // the bank holds the ID already
        bool unknown; // the current channel is no longer in the scan list
        bool beep;
        LPARAM hint; // 0: nothing stored
        std::vector<int32_t> flags;
    };
    const Case cases[] = {
        {"lock in a hit", 27031, 5, false, false, false, 1018, {0x60000}},
        {"store in a call", 27033, 26, false, false, false, 1003, {0x20000}},
        {"known in a call", 27033, 26, true, false, false, 1003, {}},
        {"known, locked in a hit", 27031, 5, true, false, false, 1018, {0x60000}},
        {"paused", 27031, 7, false, false, true, 0, {}},
        {"unknown channel", 27033, 5, false, true, false, 0, {}},
    };
    PanelFrame* window = OpenScanningOn({162475000, 150000000});
    ASSERT_NE(window, nullptr);
    Rig* rig = window->m_pRig;
    Chan* heard = static_cast<Chan*>(bank->Channels()[0]);
    HintRecorder hints;
    window->RadioDocument()->AddView(&hints);
    Bank elsewhere;
    for (const Case& c : cases) {
        // A fresh program without stored IDs, so every ID the receiver reads makes a hit.
        bank->DestroyList(OBJECT_LIST_SECOND);
        window->m_stallFlag = 255;
        window->OnResumeScanning();
        ASSERT_TRUE(ReachCall(*window, heard->m_id)) << c.name;
        FrozenEngineTime frozen;
        ASSERT_TRUE(InCallOn(*rig, heard->m_id)) << c.name;
        const scan_id_record id = Status(*rig).current_id;
        SetMode(*rig, c.mode);
        // The hits logged meanwhile may have stored IDs of their own.
        bank->DestroyList(OBJECT_LIST_SECOND);
        if (c.known) {
            auto* user = new User;
            user->m_id.value = id.value;
            user->m_id.valid = id.system;
            bank->AddObject(user);
        }
        Object* const listed = slot->m_object;
        if (c.unknown) slot->m_object = &elsewhere;
        dialogs.Clear();
        hints.seen.clear();
        EngineFlags().clear();
        Command(c.command);
        slot->m_object = listed;

        EXPECT_EQ(dialogs.MessageBeeps(), c.beep ? std::vector<UINT>{MB_ICONASTERISK} : std::vector<UINT>{})
            << c.name;
        if (c.beep) {
            EXPECT_EQ(MainStatusMessage(),
                      "No active ID to store: " + rig->name + " is not holding on a call")
                << c.name;
        }
        std::vector<User*> stored;
        for (Object* object : bank->Users())
            if (auto* user = dynamic_cast<User*>(object); user && user->m_id.value == id.value)
                stored.push_back(user);
        ASSERT_EQ(stored.size(), c.hint || c.known ? 1u : 0u) << c.name;
        if (c.hint) {
            EXPECT_EQ(stored[0]->m_lockout, c.command == 27031 ? 255 : 0) << c.name;
        }
        using Hints = std::vector<std::pair<LPARAM, Object*>>;
        const Hints expected = c.hint ? Hints{{c.hint, heard}} : Hints{};
        EXPECT_EQ(hints.seen, expected) << c.name;
        EXPECT_EQ(EngineFlags(), c.flags) << c.name;
        // Storing rebuilds the program with the new ID and resumes; the other cases leave it.
        EXPECT_EQ(window->m_stallFlag, 0) << c.name;
        EXPECT_EQ(Status(*rig).mode == c.mode, !c.hint) << c.name;
    }
    window->RadioDocument()->RemoveView(&hints);
    window->RadioRoster()->RemoveObject(slot);
}

TEST_F(RadioFrameCommandsTest, MemoryUploadAsksOnARemoteRigAndNeedsARadioEntry) {
    // The simulated receiver, which answers: the window never started its engine, so the upload
    // asks the radio before it goes on.
    UseSampleConfiguration();
    frame = OpenFrame(MakeRig(RADIO_CAP_VHF_UHF, 0, -127, 0, "SIMVHF-1"));
    ASSERT_NE(frame, nullptr);
    dialogs.Clear();
    int uploads = 0;
    RadioServicesKept kept;
    TheRadioServices().uploadMemory = [&](Object* radio, Rig*, CRosterDoc*, CRadioFrame& target) {
        EXPECT_EQ(radio->Type(), uint32_t(OBJECT_TYPE_GROUP));
        EXPECT_EQ(target.m_busy, 255) << "busy while the memory moves";
        ++uploads;
        return false;
    };
    Roster* roster = frame->RadioRoster();
    ASSERT_NE(roster, nullptr);
    Command(28550);
    EXPECT_EQ(uploads, 0) << "no radio entry";
    // Without a radio entry the command says why, in the EZ Search view too.
    const std::string refused = "Upload Memory refused: the scan list of " + frame->m_pRig->name;
    EXPECT_EQ(MainStatusMessage().rfind(refused + " holds no radio memory group", 0), 0u)
        << MainStatusMessage();
    frame->m_viewType = 2;
    Command(28550);
    EXPECT_EQ(MainStatusMessage().rfind(refused + " (EZ Search view) holds no radio memory group", 0), 0u)
        << MainStatusMessage();
    frame->m_viewType = 1;

    auto group = std::make_unique<Group>();
    auto* slot = new Slot;
    slot->m_typeCode = OBJECT_TYPE_GROUP;
    slot->m_object = group.get();
    roster->AddObject(slot, 0); // the first entry
    frame->m_pRig->remoteKind = 1;
    dialogs.ScriptAnswer(IDCANCEL);
    Command(28550);
    EXPECT_EQ(uploads, 0) << "cancelled";
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Warning - Remote Radio");
    dialogs.ScriptAnswer(IDOK);
    Command(28550);
    EXPECT_EQ(uploads, 1);
    frame->m_pRig->remoteKind = 0;
    Command(28550);
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(frame->m_busy, 0);
    // The "Scan" bar's Memory upload button sends its own id: the same upload.
    Command(ID_MEMORY_UPLOAD_BUTTON);
    EXPECT_EQ(uploads, 3);
    roster->RemoveObject(slot);
}

} // namespace

namespace {

// Upload Memory is refused before anything is touched: on a radio that cannot send its memory,
// and on one the window knows does not answer. The scan goes on as it was, no box asks, and the
// transfer never starts.
TEST_F(RadioFrameCommandsTest, MemoryUploadIsRefusedFirstWhereItCannotReachTheRadio) {
    PanelFrame* window = OpenWithEngine();
    ASSERT_NE(window, nullptr);
    Rig* rig = window->m_pRig;
    int uploads = 0;
    RadioServicesKept kept;
    TheRadioServices().uploadMemory = [&](Object*, Rig*, CRosterDoc*, CRadioFrame&) {
        ++uploads;
        return false;
    };
    auto group = std::make_unique<Group>();
    auto* entry = new Slot;
    entry->m_typeCode = OBJECT_TYPE_GROUP;
    entry->m_object = group.get();
    window->RadioRoster()->AddObject(entry, 0);
    SetMode(*rig, SCAN_MODE_NEXT); // scanning
    const BYTE transfer = rig->radio->transfer;
    const struct {
        const char* name;
        BYTE transfer;
        bool notAnswering;
        std::string refused;
    } cases[] = {
        {"cannot upload", 0, false,
         "Upload Memory refused: the " + rig->radio->modelName + " cannot send its memory to the PC"},
        {"not answering", MEMORY_TRANSFER_UPLOAD, true,
         rig->name + " is not answering: Resume Scanning tries it again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig->radio->transfer = c.transfer;
        window->m_notAnswering = c.notAnswering;
        dialogs.Clear();
        Command(ID_TRANSFER_MEMORY);
        EXPECT_EQ(uploads, 0);
        EXPECT_EQ(MainStatusMessage(), c.refused);
        EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
        EXPECT_NE(Status(*rig).mode, SCAN_MODE_FOLLOW) << "the scan was paused";
        EXPECT_TRUE(rig->IsEngineOpenFor(window));
        EXPECT_EQ(window->m_busy, 0);
    }
    window->m_notAnswering = false;
    rig->radio->transfer = transfer;
    window->RadioRoster()->RemoveObject(entry);
}

} // namespace

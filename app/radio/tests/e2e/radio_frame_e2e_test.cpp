// The radio window against Engine and the simulated receivers: it starts, pauses, locks out
// and restarts its rig's engine, refuses a second window on the rig, rides out a lost link
// and hands everything back when it closes.
#include "radio_window_fixture.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/roster_compile.h"
#include "dravik/ui/lock_map_edit.h"
#include "mfc/range_controls.h"
#include "mfc/refusal.h"
#include "radio/re_dial_wait.h"
#include "radio/vfo_view.h"
#include "testing/file_contents.h"
#include "testing/small_filesystem.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "win/clock.h"
#include "win/ini.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

bool Attached(const Rig* rig, const CWnd* window) {
    return std::find(rig->windows.begin(), rig->windows.end(), window) != rig->windows.end();
}

bool ScanMessage(uint32_t message) {
    return message >= 0x7F00 && message <= 0x7FFF;
}

// A window that records the pause and resume commands the rig sends it.
class OwnerWindow : public CWnd {
public:
    OwnerWindow() { EXPECT_TRUE(CreateEx(0, "Owner", "owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)); }
    std::vector<UINT> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && (wParam == ID_PAUSE_SCANNING || wParam == ID_RESUME_SCANNING)) {
            commands.push_back(UINT(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(RadioWindowTest, OpensOnTheVhfReceiverScansForItsViewAndAnswersASecondOpeningWithItself) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    CRadioView* view = frame->GetRadioView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->m_pRig, vhf);
    EXPECT_EQ(vhf->activeWindow, frame);
    EXPECT_TRUE(vhf->IsEngineOpenFor(frame));
    EXPECT_EQ(frame->m_stallFlag, 0) << "the new engine consumed the stall mark";

    // The browsing view pauses at once; set scanning, the engine's messages go to the view.
    EXPECT_EQ(Status(vhf).mode, 7);
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    EXPECT_TRUE(RunUntil([&] {
        const scan_engine status = Status(vhf);
        return status.notify_window == uint32_t(view->GetSafeHwnd()) && ScanMessage(status.last_message);
    }));

    // The scan list named after the rig, opened again, is answered by the rig's window: no
    // second window binds to the rig.
    const std::size_t windows = frames.size();
    EXPECT_EQ(Open(nullptr, nullptr, ScanList(vhf)), frame);
    EXPECT_EQ(frames.size(), windows + 1) << "a window of its own";
    frames.pop_back(); // the same window twice
    lives.pop_back();
    EXPECT_EQ(vhf->activeWindow, frame);
    EXPECT_TRUE(vhf->IsEngineOpenFor(frame));

    // Pause gives mode 7; pausing again sends nothing (the engine keeps the mode it left).
    frame->OnPauseScanning();
    scan_engine status = Status(vhf);
    EXPECT_EQ(status.mode, 7);
    const uint8_t left = status.previous_mode;
    EXPECT_NE(left, 7);
    frame->OnPauseScanning();
    EXPECT_EQ(Status(vhf).previous_mode, left);
    EXPECT_TRUE(dialogs.MessageBeeps().empty());

    // A window that does not own the engine beeps.
    OwnerWindow spectrum;
    ASSERT_EQ(vhf->AttachWindow(27299, &spectrum), 0);
    frame->OnPauseScanning();
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK});
    vhf->DetachWindow(&spectrum);
}

// Opening a radio window starts its rig's engine, which may take seconds; the window shows
// only once its panel is ready (titled by its rig), never half set up under the file's name,
// whether it is the first window on the rig or one opened again.
TEST_F(RadioWindowTest, AWindowShowsOnlyOnceItsPanelIsReady) {
    struct FirstShow : QObject {
        std::vector<std::string> titles;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && watched->isWidgetType())
                if (auto* frame =
                        dynamic_cast<CRadioFrame*>(CWnd::FromWidget(static_cast<QWidget*>(watched))))
                    titles.push_back(std::string(frame->GetWindowText()));
            return false;
        }
    } shown;
    qApp->installEventFilter(&shown);
    for (const char* step : {"first", "again"}) {
        SCOPED_TRACE(step);
        shown.titles.clear();
        CRadioFrame* frame = Open(vhf);
        ASSERT_NE(frame, nullptr);
        ASSERT_FALSE(shown.titles.empty());
        EXPECT_EQ(shown.titles.front(), "SIMVHF-1") << "shown before its panel was ready";
        frame->DestroyWindow();
        ProcessPendingEvents();
    }
    qApp->removeEventFilter(&shown);
}

TEST_F(RadioWindowTest, LockOutActsOnTheCurrentHitOnlyInItsModes) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(vhf->IsEngineOpenFor(frame));

    // Tuned by hand: neither lock-out changes the program, and neither beeps; the status bar
    // says why nothing happened.
    frame->GetRadioView()->TuneFrequency(146520000, 1);
    const std::vector<uint8_t> paused = Program(vhf);
    for (void (CRadioFrame::*command)() : {&CRadioFrame::OnLockOut, &CRadioFrame::OnTempLockOut}) {
        const unsigned refusals = RefusalsShown();
        (frame->*command)();
        EXPECT_EQ(RefusalsShown(), refusals + 1);
        EXPECT_EQ(
            LastRefusal(),
            "Nothing to lock out: SIMVHF-1 is paused or tuned by hand, not stopped on a scan-list channel");
    }
    EXPECT_EQ(Program(vhf), paused);
    EXPECT_TRUE(dialogs.MessageBeeps().empty());

    // On a hit (mode 5, or 6 while a lock-out shows) the current channel is locked out.
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    bool locked = false;
    for (int attempt = 0; attempt < 5 && !locked; ++attempt) {
        ASSERT_TRUE(RunUntil(
            [&] {
                const uint8_t mode = Status(vhf).mode;
                return mode == 5 || mode == 6;
            },
            30000))
            << "the simulated receiver gave no hit";
        const std::vector<uint8_t> before = Program(vhf);
        frame->OnLockOut();
        locked = Program(vhf) != before; // a hit that ended meanwhile leaves the program as it was
    }
    EXPECT_TRUE(locked);
    EXPECT_TRUE(dialogs.MessageBeeps().empty());
}

Range* FirstRange(Roster& roster) {
    for (Object* entry : roster.List())
        if (auto* slot = dynamic_cast<Slot*>(entry); slot && slot->m_object)
            if (auto* range = dynamic_cast<Range*>(slot->m_object)) return range;
    return nullptr;
}

// The lock-out map of the range's channel in a program image (its 8-byte head and its bits).
std::vector<uint8_t> ProgramMap(const std::vector<uint8_t>& image, uint32_t tag) {
    if (image.size() < sizeof(scan_program)) return {};
    const auto* program = reinterpret_cast<const scan_program*>(image.data());
    for (uint32_t i = 0; i < program->channel_count; ++i) {
        const std::size_t at = SCAN_PROGRAM_HEADER_SIZE + std::size_t(i) * SCAN_CHANNEL_SIZE;
        if (at + SCAN_CHANNEL_SIZE > image.size()) break;
        const auto* channel = reinterpret_cast<const scan_channel*>(image.data() + at);
        if (uint32_t(channel->template_record.channel_tag) != tag || channel->map_size == 0) continue;
        if (uint64_t(channel->skip_map) + channel->map_size > image.size()) break;
        return {image.begin() + channel->skip_map, image.begin() + channel->skip_map + channel->map_size};
    }
    return {};
}

std::vector<uint32_t> LockedSteps(const std::vector<uint8_t>& map) {
    std::vector<uint32_t> steps;
    const std::size_t bits = map.size() > scan_maps::kHeadSize ? (map.size() - scan_maps::kHeadSize) * 8 : 0;
    for (uint32_t k = 0; k < bits; ++k)
        if (scan_maps::TestBit(map.data(), uint32_t(map.size()), k)) steps.push_back(k);
    return steps;
}

TEST_F(RadioWindowTest, LockOutMapEditorShowsTheRunningLockOutsAndOkHandsTheEditBackToTheEngine) {
    struct Case {
        const char* name;
        UINT button;
        std::vector<uint32_t> after; // steps locked afterwards, in the range and the engine
    };
    // The engine locks out step 2 before each opening; the operator clears it and ticks step 5.
    const Case cases[] = {{"Ok", IDOK, {5}}, {"Cancel", IDCANCEL, {2}}};
    for (const Case& c : cases) {
        CRadioFrame* frame = Open(vhf, nullptr, OneRangeScanList("Lock map", "LockMap"));
        ASSERT_NE(frame, nullptr) << c.name;
        ASSERT_TRUE(vhf->IsEngineOpenFor(frame)) << c.name;
        // The window opens paused, to browse: OK resumes it, Cancel leaves it as it was.
        Roster* roster = frame->RadioRoster();
        ASSERT_NE(roster, nullptr);
        Range* range = FirstRange(*roster);
        ASSERT_NE(range, nullptr);
        ASSERT_NE(range->m_id, 0u) << "compiled with its tag";
        ASSERT_FALSE(ProgramMap(Program(vhf), range->m_id).empty()) << c.name << ": the range has a map";
        engine_command_block lock{};
        lock.op = ECMD_LOCKOUT;
        lock.id = int32_t(range->m_id);
        lock.value = int32_t(range->parm.low_limit + 2 * range->parm.step);
        lock.index = 0xFFFF;
        ASSERT_EQ(vhf->EngineCommand(&lock), 0u);
        ASSERT_EQ(LockedSteps(ProgramMap(Program(vhf), range->m_id)), std::vector<uint32_t>{2});

        bool shown = false, shownChecked = false;
        uint8_t modeWhileShown = 0;
        WhenShown<CLockMapEdit>([&](CLockMapEdit& editor) {
            shown = true;
            modeWhileShown = Status(vhf).mode;
            shownChecked =
                editor.m_list.GetItemCount() > 5 && editor.m_list.GetCheck(2) && !editor.m_list.GetCheck(5);
            editor.m_list.SetCheck(2, FALSE);
            editor.m_list.SetCheck(5, TRUE);
            editor.SendMessage(WM_COMMAND, c.button, 0);
        });
        frame->EditLockOutMap(range);
        ASSERT_TRUE(shown) << c.name;
        EXPECT_TRUE(shownChecked) << c.name << ": the editor shows the engine's lock-outs";
        EXPECT_EQ(modeWhileShown, 7) << c.name << ": scanning pauses while the map is edited";

        const Blob* blob = scan_fetch_blob(range, range_lockout_layout::kKind, 0, 0);
        ASSERT_NE(blob, nullptr) << c.name;
        EXPECT_EQ(LockedSteps(std::vector<uint8_t>(blob->Data(), blob->Data() + blob->Size())), c.after)
            << c.name << ": the range's map";
        EXPECT_EQ(LockedSteps(ProgramMap(Program(vhf), range->m_id)), c.after)
            << c.name << ": the engine's program";
        // Resuming saves the list the editor changed and lets the engine scan again; Cancel
        // leaves the paused window paused.
        EXPECT_FALSE(frame->RadioDocument()->IsModified()) << c.name;
        if (c.button == IDOK)
            EXPECT_TRUE(RunUntil([&] { return Status(vhf).mode != 7; }, 5000))
                << c.name << ": scanning resumes";
        else
            EXPECT_EQ(Status(vhf).mode, 7) << c.name << ": still paused";
        EXPECT_TRUE(dialogs.MessageBeeps().empty()) << c.name;
        frame->DestroyWindow();
        ProcessPendingEvents();
    }
}

TEST_F(RadioWindowTest, AnEmptyScanListIsReportedAndStartsNoEngine) {
    // A list without entries, and one whose group holds only blank memories (what an upload
    // from a radio with empty memories leaves).
    const std::string blankGroup = CScanApp::GetScanApp()->MakeDocPath("Blank.qwg");
    {
        Group group;
        auto* bank = new Bank;
        bank->AddObject(new Chan);
        bank->AddObject(new Chan);
        group.AddObject(bank);
        ASSERT_EQ(WriteObjectFile(blankGroup, group), FILE_OK);
    }
    for (const bool withBlankGroup : {false, true}) {
        SCOPED_TRACE(withBlankGroup ? "blank group" : "no entries");
        dialogs.Clear();
        const std::string path = CScanApp::GetScanApp()->MakeDocPath("Empty.qws");
        {
            CRosterDoc empty;
            ASSERT_TRUE(empty.OnNewDocument());
            if (withBlankGroup) {
                auto* slot = dynamic_cast<Slot*>(empty.GetRoster()->List().front());
                ASSERT_NE(slot, nullptr);
                slot->m_enabled = 255;
                slot->m_typeCode = OBJECT_TYPE_GROUP;
                slot->m_path = blankGroup;
            }
            ASSERT_TRUE(empty.OnSaveDocument(path.c_str()));
        }
        CRadioFrame* frame = Open(vhf, nullptr, path);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_EQ(dialogs.Boxes()[0].caption, "Empty Scan List");
        EXPECT_EQ(dialogs.Boxes()[0].text.rfind(vhf->name + " could not be started because", 0), 0u)
            << "the box names its radio: " << dialogs.Boxes()[0].text;
        EXPECT_NE(dialogs.Boxes()[0].type & MB_ICONINFORMATION, 0u);
        EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK});
        EXPECT_FALSE(vhf->IsEngineOpen());
        EXPECT_FALSE(frame->RadioDocument()->IsModified());
        frame->DestroyWindow();
        ProcessPendingEvents();
    }
    std::remove(blankGroup.c_str());
}

// A list whose entry names a damaged group is not an empty list: the operator reads which file
// could not be read and why.
TEST_F(RadioWindowTest, ADamagedGroupInTheListIsNamedWithItsReason) {
    const std::string damaged = CScanApp::GetScanApp()->MakeDocPath("Damaged.qwg");
    {
        std::ofstream out(damaged, std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            out.put(char((i * 131 + 7) & 0xFF));
    }
    const std::string path = CScanApp::GetScanApp()->MakeDocPath("With Damaged.qws");
    {
        CRosterDoc list;
        ASSERT_TRUE(list.OnNewDocument());
        auto* slot = dynamic_cast<Slot*>(list.GetRoster()->List().front());
        ASSERT_NE(slot, nullptr);
        slot->m_enabled = 255;
        slot->m_typeCode = OBJECT_TYPE_GROUP;
        slot->m_path = damaged;
        ASSERT_TRUE(list.OnSaveDocument(path.c_str()));
    }
    dialogs.Clear();
    CRadioFrame* frame = Open(vhf, nullptr, path);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    const auto box = dialogs.Boxes()[0];
    EXPECT_EQ(box.caption, "Scan List Not Usable");
    EXPECT_NE(box.text.find("could not be started"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(damaged + "): " + FileStatusText(FILE_TRUNCATED)), std::string::npos) << box.text;
    EXPECT_FALSE(vhf->IsEngineOpen());
    frame->DestroyWindow();
    ProcessPendingEvents();
    std::remove(damaged.c_str());
}

TEST_F(RadioWindowTest, AnEngineThatCannotOpenIsReportedAndTheFrameKeepsTheRigWithoutOne) {
    const std::string path = ScanList(vhf);
    const std::string name = vhf->name;
    vhf->name = "NO-SUCH-RADIO"; // Engine finds no device section of that name
    CRadioFrame* frame = Open(vhf, nullptr, path);
    vhf->name = name;
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_NE(dialogs.Boxes()[0].text.find("Engine Open"), std::string::npos) << dialogs.Boxes()[0].text;
    EXPECT_FALSE(vhf->IsEngineOpen());
    EXPECT_EQ(vhf->activeWindow, frame);
}

// One mistyped path in the port map names a file of the user's. The radio window's start never
// writes the radio's first command over it: the operator reads, in the window's caption and in
// the box, the COM name and the path that is not a serial port.
TEST_F(RadioWindowTest, APortMappedToAFileLeavesItWholeAndNamesThePortAndThePath) {
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    const std::string notes = RadioProgramEnvironment::home->Root() + "/notes.txt";
    const std::string kept = "Tuesday: call the club about the repeater.\n";
    std::ofstream(notes, std::ios::binary) << kept;
    ASSERT_TRUE(WritePrivateProfileStringA("Ports", "COM7", notes.c_str(), ini.c_str()));
    // The section names no baud rate, so the driver would set the line up and speak at once.
    for (const auto& [key, value] :
         {std::pair<const char*, const char*>{"Type", "38"}, {"PortName", "COM7"}, {"SetupWizard", "0"}})
        ASSERT_TRUE(WritePrivateProfileStringA("PCR1000-1", key, value, ini.c_str()));
    Rig pcr("PCR1000-1", 3, Radio::CreateRadio(38));
    const std::string path = ScanList(&pcr);
    dialogs.Clear();
    CRadioFrame* frame = Open(&pcr, nullptr, path);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(FileContents(notes) == kept) << "the file keeps its bytes";
    EXPECT_FALSE(pcr.IsEngineOpen());
    const std::string named = "COM7 is \"" + notes + "\", a file, not a serial port";
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    const std::string box = dialogs.Boxes()[0].text;
    EXPECT_NE(box.find("PCR1000-1: Engine Open"), std::string::npos) << box;
    EXPECT_NE(box.find(named), std::string::npos) << box;
    EXPECT_NE(box.find("Nothing was written to it."), std::string::npos) << box;
    ASSERT_NE(frame->m_pRadioView, nullptr);
    EXPECT_EQ(frame->m_pRadioView->m_shownCaption, CString(named.c_str()));
    frame->DestroyWindow();
    ProcessPendingEvents();
    pcr.CloseDevice();
    WritePrivateProfileStringA("PCR1000-1", nullptr, nullptr, ini.c_str());
}

TEST_F(RadioWindowTest, ResumeRefusedByTheSecondRigGivesTheFirstBackToItsOwner) {
    OwnerWindow spectrum, otherRadio;
    ASSERT_EQ(vhf->AttachWindow(27299, &spectrum), 0);
    ASSERT_EQ(hf->AttachWindow(int(IDR_RADIO_CONTROL), &otherRadio), 0);

    CRadioFrame* frame = Open(vhf, hf);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_pRig2, hf);
    EXPECT_FALSE(Attached(vhf, frame));
    EXPECT_EQ(vhf->activeWindow, &spectrum);
    EXPECT_FALSE(vhf->IsEngineOpen());
    EXPECT_TRUE(RunUntil([&] { return spectrum.commands.size() == 2; }));
    EXPECT_EQ(spectrum.commands, (std::vector<UINT>{ID_PAUSE_SCANNING, ID_RESUME_SCANNING}));

    frame->DestroyWindow();
    vhf->DetachWindow(&spectrum);
    hf->DetachWindow(&otherRadio);
}

struct RedialCase {
    const char* name;
    int ticks;   // timer ticks the wait gets before the test acts
    bool cancel; // the operator cancels the wait
    bool resumed;
};

class RedialTest : public RadioWindowTest, public ::testing::WithParamInterface<RedialCase> {};

TEST_P(RedialTest, LinkLostDestroysTheEngineAndOnlyAFullWaitResumes) {
    const RedialCase& c = GetParam();
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(vhf->IsEngineOpenFor(frame));
    bool engineDuringWait = true;
    int counter = -1;
    int shownProgress = -1;
    CString shownName;
    WhenShown<CReDialWait>([&](CReDialWait& wait) {
        engineDuringWait = vhf->IsEngineOpen();
        wait.GetDlgItemText(IDC_REDIAL_NAME, shownName);
        for (int i = 0; i < c.ticks; ++i)
            wait.SendMessage(WM_TIMER, kReDialTimer, 0);
        counter = wait.Counter();
        if (auto* bar = dynamic_cast<CProgressCtrl*>(wait.GetDlgItem(int(IDC_REDIAL_PROGRESS))))
            shownProgress = bar->GetPos();
        if (c.cancel) wait.EndDialog(IDCANCEL);
    });
    frame->SendMessage(WM_SCAN_LINK_LOST, 0, 0);
    EXPECT_FALSE(engineDuringWait);
    EXPECT_EQ(shownName, CString(vhf->name.c_str()));
    EXPECT_EQ(counter, c.ticks);
    EXPECT_EQ(shownProgress, c.ticks) << "the bar shows how far the wait is";
    EXPECT_EQ(vhf->IsEngineOpenFor(frame) != 0, c.resumed);
    EXPECT_EQ(frame->m_stallFlag, c.resumed ? 0 : 255);
}

INSTANTIATE_TEST_SUITE_P(Waits, RedialTest,
                         ::testing::Values(RedialCase{"FullWait", kReDialTicks, false, true},
                                           RedialCase{"Cancelled", 10, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WatchdogCase {
    const char* name;
    BYTE busy;
    uint8_t mode;
    bool rebuilt; // the stall mark was consumed by a restart
    bool tickCleared;
};

class WatchdogTest : public RadioWindowTest, public ::testing::WithParamInterface<WatchdogCase> {};

TEST_P(WatchdogTest, RebuildsAStalledScanButNotWhileBusy) {
    const WatchdogCase& c = GetParam();
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(vhf->IsEngineOpenFor(frame));
    const uint16_t engine = vhf->engine;
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, c.mode), 0u);
    frame->m_busy = c.busy;
    frame->m_stallFlag = 255;
    frame->m_stallTick = GetTickCount() - 3000;
    frame->SendMessage(WM_TIMER, kRadioFrameTimer, 0);
    EXPECT_EQ(frame->m_stallFlag, c.rebuilt ? 0 : 255);
    EXPECT_EQ(frame->m_stallTick == 0, c.rebuilt || c.tickCleared);
    EXPECT_EQ(vhf->engine, engine) << "a restart reloads the program into the same engine";
    frame->m_busy = 0;
}

INSTANTIATE_TEST_SUITE_P(Modes, WatchdogTest,
                         ::testing::Values(WatchdogCase{"Scanning", 0, 1, true, false},
                                           WatchdogCase{"Busy", 255, 1, false, false},
                                           WatchdogCase{"Paused", 0, 7, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RadioWindowTest, DestroySavesTheTabsAndHandsTheRigBack) {
    CScanApp* scanApp = CScanApp::GetScanApp();
    scanApp->WriteProfileInt(vhf->profileSection.c_str(), "ActiveView", 7); // past the tabs
    app.useCompactView = 1;
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    ASSERT_GE(frame->GetTabContainer().GetViewCount(), 1);
    EXPECT_EQ(frame->GetTabContainer().GetActiveIndex(), 0);
    ASSERT_TRUE(vhf->IsEngineOpenFor(frame));
    scanApp->WriteProfileInt(vhf->profileSection.c_str(), "MiniStatus", 1);

    frame->DestroyWindow();
    EXPECT_EQ(scanApp->GetProfileIntA(vhf->profileSection.c_str(), "ActiveView", -1), 0);
    EXPECT_EQ(scanApp->GetProfileIntA(vhf->profileSection.c_str(), "MiniStatus", -1), 0);
    EXPECT_FALSE(Attached(vhf, frame));
    EXPECT_EQ(vhf->activeWindow, nullptr);
    EXPECT_FALSE(vhf->IsEngineOpen());
    app.useCompactView = 0;
}

// Closing the window on a full disk: the window goes, and the operator reads why its settings
// were not saved.
TEST_F(RadioWindowTest, ClosingOnAFullDiskTellsWhyTheSettingsWereNotSaved) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    SmallFilesystem disk(64 * 1024, RadioProgramEnvironment::home->Root() + "/config/Brakken");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    disk.Fill();
    const std::size_t boxes = dialogs.Boxes().size();
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    EXPECT_FALSE(Alive(frame));
    ASSERT_EQ(dialogs.Boxes().size(), boxes + 1);
    const auto box = dialogs.Boxes().back();
    EXPECT_NE(box.text.find("No space left on device"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(CScanApp::GetScanApp()->ProfileFileName()), std::string::npos) << box.text;
    EXPECT_NE(box.type & MB_ICONWARNING, 0u);
    disk.Release();
}

TEST_F(RadioWindowTest, Screenshot) {
    // On an empty scan list no engine runs, so the picture shows the window's own state and
    // never where a scan happened to stop.
    const std::string path = CScanApp::GetScanApp()->MakeDocPath("Empty.qws");
    {
        CRosterDoc empty;
        ASSERT_TRUE(empty.OnNewDocument());
        ASSERT_TRUE(empty.OnSaveDocument(path.c_str()));
    }
    // Earlier windows on the rig saved their VFOs as they closed, and whether a scan's paused
    // refresh had put the radio's frequency into the first one by then is a matter of timing:
    // the picture starts from the window's own VFOs.
    for (int i = 0; i < CRadioView::kVfoCount; ++i) {
        const std::string key = "VFO" + std::to_string(i);
        CScanApp::GetScanApp()->WriteProfileStringA(vhf->profileSection.c_str(), key.c_str(), nullptr);
        CScanApp::GetScanApp()->WriteProfileStringA(vhf->profileSection.c_str(), (key + "Info").c_str(),
                                                    nullptr);
    }
    CRadioFrame* frame = Open(vhf, nullptr, path);
    ASSERT_NE(frame, nullptr);
    frame->MoveWindow(0, 0, 760, 560);
    // The VFO pane shows the view's VFOs at its refresh, and no control shows a focus frame.
    if (auto* vfo = dynamic_cast<CVFOView*>(frame->VfoRole()))
        vfo->SendMessage(WM_TIMER, CVFOView::kRefreshTimer, 0);
    frame->GetRadioView()->SetFocus();
    ProcessPendingEvents();
    ExpectScreenshot(frame->GetWidget(), "radio_window");
}

} // namespace

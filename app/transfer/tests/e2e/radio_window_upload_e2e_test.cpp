// The radio window's memory upload (command 28550) in the running program: the first entry of
// its scan list is a group, and after the command the group holds the simulated receiver's
// memories.
#include "../../../radio/tests/e2e/radio_window_fixture.h"

#include "radio/mini_status.h"
#include "radio/re_dial_wait.h"
#include "transfer/transfer_dialogs.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "instruments/dispids.h"
#include "mfc/dialog.h"
#include "mfc/refusal.h"
#include "testing/ar8000_emulator.h"
#include "testing/file_contents.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/queued_input.h"
#include "testing/uniden_tt_emulator.h"
#include "win/clock.h"
#include "win/ini.h"

#include <QApplication>
#include <QTimer>

#include <array>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <thread>

namespace {

class RadioWindowUploadTest : public RadioWindowTest {
protected:
    // The simulated receiver's memories (`receiver`'s, the VHF one's by default), written before
    // its window opens; 0 leaves a channel empty.
    void WriteMemories(std::span<const DWORD> frequencies, Rig* receiver = nullptr) {
        Rig* const rig = receiver ? receiver : vhf;
        ASSERT_EQ(rig->OpenDevice(nullptr) & 0x8000u, 0u);
        WORD channel = 0;
        for (const DWORD frequency : frequencies) {
            scan_vfo_record record{};
            record.channel_number = channel++;
            record.frequency = frequency;
            record.step = 12500;
            record.modulation = MOD_FM;
            ASSERT_EQ(rig->MemWrite(&record), 0u);
            rig->DeviceWait();
        }
        rig->CloseDevice();
    }

    // A scanner of radio type `type` behind a pseudo-terminal (the rig `scannerRig`, section
    // `name`) and a scan list whose only entry is the group file <stem>.qwg (`groupPath`) written
    // from `sample`; returns the list's path, empty when a file could not be written.
    std::string WriteScannerList(UnidenTtEmulator& emulator, const char* name, int type,
                                 const std::string& stem, const Group& sample) {
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("Ports", "COM7", emulator.PortPath().c_str(), ini.c_str());
        const std::string typeText = std::to_string(type);
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"Type", typeText.c_str()},
                                         {"PortName", "COM7"},
                                         {"Baud", "9600"},
                                         {"SetupWizard", "0"}})
            WritePrivateProfileStringA(name, key, value, ini.c_str());
        scannerRig = std::make_unique<Rig>(name, 3, Radio::CreateRadio(type));
        return WriteGroupList(stem, sample);
    }
    // A scan list <stem>.qws whose only entry is the group file <stem>.qwg (`groupPath`) written
    // from `sample`; returns the list's path, empty when a file could not be written.
    std::string WriteGroupList(const std::string& stem, const Group& sample) {
        groupPath = CScanApp::GetScanApp()->MakeDocPath(stem + ".qwg");
        if (WriteObjectFile(groupPath, sample) != FILE_OK) return {};
        Roster list;
        auto* entry = new Slot;
        entry->m_typeCode = OBJECT_TYPE_GROUP;
        entry->m_path = groupPath;
        entry->m_enabled = 255;
        list.AddObject(entry, 0);
        const std::string listPath = CScanApp::GetScanApp()->MakeDocPath(stem + ".qws");
        return WriteObjectFile(listPath, list) == FILE_OK ? listPath : std::string();
    }
    std::string WritePro2052List(UnidenTtEmulator& emulator, const std::string& stem, const Group& sample) {
        return WriteScannerList(emulator, "PRO2052", 43, stem, sample);
    }
    void CloseScanner(CRadioFrame* frame) {
        frame->DestroyWindow();
        ProcessPendingEvents();
        scannerRig->CloseDevice();
        scannerRig.reset();
    }
    // The banks dialog the upload asks first: ticks the first `banks`; `settings` also sets the
    // settings box, which otherwise keeps its state.
    static void AnswerBankSelect(int banks, std::optional<bool> settings = std::nullopt) {
        WhenShown<CBankSelect>([banks, settings](CBankSelect& select) {
            for (int i = 0; i < 20; ++i)
                select.CheckDlgButton(int(IDC_BANK_FIRST) + i, i < banks ? BST_CHECKED : BST_UNCHECKED);
            if (settings) select.CheckDlgButton(IDC_BANK_SETTINGS, *settings ? BST_CHECKED : BST_UNCHECKED);
            select.OnOK();
        });
    }

    // The question of how many memories to read: answers `count`.
    static void AnswerTransferMap(int count) {
        WhenShown<CTransferMap>([count](CTransferMap& map) {
            map.SetDlgItemInt(IDC_MAP_COUNT, UINT(count), FALSE);
            map.OnOK();
        });
    }

    // An empty group of radio type `type`, its banks and channels made.
    static std::unique_ptr<Group> EmptyGroup(int type) {
        const std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
        return std::unique_ptr<Group>(radio->ConstructEmptyGroup(1));
    }
    // Channel `i` of the group's first bank.
    static Chan* FirstBankChannel(Group& group, std::size_t i) {
        return dynamic_cast<Chan*>(dynamic_cast<Bank*>(group.Banks().at(0))->Channels().at(i));
    }
    // The frequency of channel `i` of the first bank of the group the file at `path` holds; none
    // when it holds no group.
    static std::optional<DWORD> SavedFrequency(const std::string& path, std::size_t i) {
        File saved(path, FILE_MODE_READ);
        saved.abandon();
        auto* group = dynamic_cast<Group*>(saved.GetObject());
        if (group == nullptr) return std::nullopt;
        return FirstBankChannel(*group, i)->parm.frequency;
    }
    // The group of the first entry of the scan list the window shows, if it is one.
    static Group* ShownGroup(CRadioFrame* frame) {
        Roster* shown = frame->RadioRoster();
        auto* first = shown && !shown->List().empty() ? dynamic_cast<Slot*>(shown->List().front()) : nullptr;
        return first ? dynamic_cast<Group*>(first->m_object) : nullptr;
    }

    // The simulated receiver's window with the group file <name> (`groupPath`), written from
    // `sample`, put first in its scan list.
    struct GroupFileWindow {
        CRadioFrame* frame = nullptr;
        Roster* roster = nullptr;
        Slot* entry = nullptr;
    };
    void OpenOnGroupFile(const std::string& name, const Group& sample, GroupFileWindow& opened) {
        opened.frame = Open(vhf);
        ASSERT_NE(opened.frame, nullptr);
        opened.roster = opened.frame->RadioRoster();
        ASSERT_NE(opened.roster, nullptr);
        groupPath = CScanApp::GetScanApp()->MakeDocPath(name);
        ASSERT_EQ(WriteObjectFile(groupPath, sample), FILE_OK);
        opened.entry = new Slot;
        opened.entry->m_typeCode = OBJECT_TYPE_GROUP;
        opened.entry->m_path = groupPath;
        ASSERT_EQ(opened.entry->Load(0), FILE_OK);
        opened.roster->AddObject(opened.entry, 0);
    }

    // The simulated receiver's window on a scan list "Weather" of three weather channels (their
    // squelch is open), after its first refresh: null with the failure recorded when it did not open.
    CRadioFrame* OpenOnWeatherChannels() {
        const std::unique_ptr<Group> sample = EmptyGroup(1);
        for (std::size_t i = 0; i < 3; ++i) {
            Chan* channel = FirstBankChannel(*sample, i);
            channel->parm.frequency = 162400000 + DWORD(i) * 25000;
            channel->parm.modulation = MOD_FM;
            channel->parm.step = 5000;
        }
        const std::string path = WriteGroupList("Weather", *sample);
        EXPECT_FALSE(path.empty());
        if (path.empty()) return nullptr;
        CRadioFrame* frame = Open(vhf, nullptr, path);
        EXPECT_NE(frame, nullptr);
        if (frame == nullptr || frame->GetRadioView() == nullptr) return nullptr;
        CRadioView* view = frame->GetRadioView();
        const bool refreshed = RunUntil([&] { return view->m_lastScanMode == 7; }, 10000);
        EXPECT_TRUE(refreshed) << "the first refresh";
        return refreshed ? frame : nullptr;
    }

    std::unique_ptr<Rig> scannerRig;
    std::string groupPath;
};

// An upload asks before it replaces a group that holds channels and ends with the line of
// what came; nothing else is shown.
template <class Box> void ExpectOnlyTheUploadsOwnBoxes(const std::vector<Box>& boxes) {
    bool completed = false;
    for (const auto& box : boxes)
        if (box.caption == "Transfer Complete")
            completed = true;
        else if (box.caption != "Group Replacement")
            ADD_FAILURE() << box.caption << ": " << box.text;
    EXPECT_TRUE(completed) << "the upload ends with the count of what came";
}

TEST_F(RadioWindowUploadTest, TheUploadCommandFillsTheScanListsFirstGroupFromTheRadio) {
    // What the simulated receiver holds: two memories.
    const DWORD frequencies[] = {146520000, 0, 156800000};
    ASSERT_NO_FATAL_FAILURE(WriteMemories(frequencies));

    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    Roster* roster = frame->RadioRoster();
    ASSERT_NE(roster, nullptr);
    const std::unique_ptr<Group> group = EmptyGroup(1);
    auto* slot = new Slot;
    slot->m_typeCode = OBJECT_TYPE_GROUP;
    slot->m_object = group.get();
    roster->AddObject(slot, 0); // the first entry

    AnswerTransferMap(3);
    frame->SendMessage(WM_COMMAND, 28550, 0);

    for (std::size_t i = 0; i < std::size(frequencies); ++i) {
        SCOPED_TRACE(i);
        const Chan* channel = FirstBankChannel(*group, i);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->parm.frequency, frequencies[i]);
    }
    EXPECT_EQ(frame->m_busy, 0);
    EXPECT_TRUE(frame->IsWindowEnabled());
    ExpectOnlyTheUploadsOwnBoxes(dialogs.Boxes());
    roster->RemoveObject(slot);
}

// The window opens the entry again from its file after the upload: the file holds what was
// read, and so does the entry the window shows.
TEST_F(RadioWindowUploadTest, TheGroupReadFromTheRadioIsWhatTheReopenedEntryShows) {
    const DWORD memory[] = {162550000};
    ASSERT_NO_FATAL_FAILURE(WriteMemories(memory));
    const std::unique_ptr<Group> sample = EmptyGroup(1);
    FirstBankChannel(*sample, 0)->parm.frequency = 146000000;
    GroupFileWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenOnGroupFile("Uploaded.qwg", *sample, window));

    AnswerTransferMap(1);
    window.frame->SendMessage(WM_COMMAND, 28550, 0);

    EXPECT_EQ(SavedFrequency(groupPath, 0), 162550000u);
    if (auto* shown = dynamic_cast<Group*>(window.entry->m_object)) {
        EXPECT_EQ(FirstBankChannel(*shown, 0)->parm.frequency, 162550000u);
    }
    ExpectOnlyTheUploadsOwnBoxes(dialogs.Boxes());
    window.roster->RemoveObject(window.entry);
}

// A PRO-2052 behind a pseudo-terminal, its window opened on a scan list whose first entry is a
// group file of its own type: the banks ticked are read, and the entry shown again afterwards
// holds them.
TEST_F(RadioWindowUploadTest, APro2052UploadIsWhatTheWindowShowsAfterwards) {
    UnidenTtEmulator scanner("PRO-2052", 3);
    UnidenTtEmulator::Memory fire;
    fire.frequency = 154430000;
    scanner.SetMemory(2, fire);
    const std::unique_ptr<Group> sample = EmptyGroup(43);
    FirstBankChannel(*sample, 1)->parm.frequency = 146000000;
    const std::string listPath = WritePro2052List(scanner, "Pro2052", *sample);
    ASSERT_FALSE(listPath.empty());
    CRadioFrame* frame = Open(scannerRig.get(), nullptr, listPath);
    ASSERT_NE(frame, nullptr);
    AnswerBankSelect(1, false);
    frame->SendMessage(WM_COMMAND, 28550, 0);

    EXPECT_EQ(SavedFrequency(groupPath, 1), 154430000u);
    Group* reopened = ShownGroup(frame);
    ASSERT_NE(reopened, nullptr) << "the window shows the entry again";
    EXPECT_EQ(FirstBankChannel(*reopened, 1)->parm.frequency, 154430000u);
    ExpectOnlyTheUploadsOwnBoxes(dialogs.Boxes());
    CloseScanner(frame);
}

// The cable is pulled while the radio's banks are being read: the group file the entry names
// keeps every byte it had, and the operator reads that nothing was saved.
TEST_F(RadioWindowUploadTest, AnUploadCutOffMidWayLeavesTheGroupFileAsItWas) {
    UnidenTtEmulator scanner("PRO-2052", 3);
    const std::unique_ptr<Group> sample = EmptyGroup(43);
    for (Object* bank : sample->Banks())
        for (Object* channel : dynamic_cast<Bank*>(bank)->Channels())
            dynamic_cast<Chan*>(channel)->parm.frequency = 146000000;
    const std::string listPath = WritePro2052List(scanner, "Pulled", *sample);
    ASSERT_FALSE(listPath.empty());
    const std::string before = FileContents(groupPath);
    ASSERT_FALSE(before.empty());
    CRadioFrame* frame = Open(scannerRig.get(), nullptr, listPath);
    ASSERT_NE(frame, nullptr);
    AnswerBankSelect(20);
    // The cable goes once the reading is under way.
    const std::size_t sent = scanner.Commands().size();
    std::thread pull([&scanner, sent] {
        if (scanner.WaitForCommands(sent + 20, 60000)) scanner.Vanish();
    });
    frame->SendMessage(WM_COMMAND, 28550, 0);
    pull.join();

    EXPECT_TRUE(FileContents(groupPath) == before) << "the group file is byte-identical";
    bool told = false;
    for (const auto& box : dialogs.Boxes())
        told = told || (box.caption == "Upload Memory" &&
                        box.text.find("Nothing read from the radio was saved") != std::string::npos &&
                        box.text.find("Pulled.qwg") != std::string::npos);
    EXPECT_TRUE(told) << "the operator reads that nothing was saved";
    CloseScanner(frame);
}

// The progress dialog up now, if any.
CTransfer* ShownTransferDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<CTransfer*>(CWnd::FromWidget(widget)); dialog && widget->isVisible())
            return dialog;
    return nullptr;
}

// The files a scan list names, with the kinds it declares for them.
std::vector<std::pair<std::string, uint32_t>> ListEntries(const std::string& path) {
    File file(path, FILE_MODE_READ);
    file.abandon();
    std::vector<std::pair<std::string, uint32_t>> named;
    if (auto* roster = dynamic_cast<Roster*>(file.GetObject()))
        for (Object* child : roster->List())
            if (auto* slot = dynamic_cast<Slot*>(child)) named.emplace_back(slot->m_path, slot->m_typeCode);
    return named;
}

// Clicks Stop as the operator does (the click queued as the window system queues it) once the
// progress dialog shows bank `bank`; answers how the click went.
std::shared_ptr<bool> ClickStopAtBank(const std::string& bank) {
    auto clicked = std::make_shared<bool>(false);
    auto poll = std::make_shared<QTimer>();
    poll->setInterval(5);
    QObject::connect(poll.get(), &QTimer::timeout, [poll, clicked, bank]() mutable {
        CTransfer* dialog = ShownTransferDialog();
        CString shown;
        if (dialog != nullptr) dialog->GetDlgItemText(IDC_TRANSFER_BANK, shown);
        if (dialog == nullptr || std::string(shown) != bank) return;
        QueueClick(dialog->GetDlgItem(IDCANCEL)->GetWidget());
        *clicked = true;
        poll->stop();
        poll.reset(); // the timer goes once its slot returns
    });
    poll->start();
    return clicked;
}

// Stop clicked while a BC785D's second bank is read: the upload ends there, the group file keeps
// every byte it had, the window shows what the file holds, and the operator reads why.
TEST_F(RadioWindowUploadTest, StopClickedDuringAnUploadLeavesTheGroupFileAsItWas) {
    constexpr int kBc785d = 63;
    UnidenTtEmulator emulator("BC785D", 5);
    const std::unique_ptr<Group> sample = EmptyGroup(kBc785d);
    FirstBankChannel(*sample, 0)->parm.frequency = 162400000;
    const std::string listPath = WriteScannerList(emulator, "BC785D", kBc785d, "Stopped", *sample);
    ASSERT_FALSE(listPath.empty());
    const auto listEntriesBefore = ListEntries(listPath);
    ASSERT_FALSE(listEntriesBefore.empty());
    const std::string before = FileContents(groupPath);
    ASSERT_FALSE(before.empty());
    CRadioFrame* frame = Open(scannerRig.get(), nullptr, listPath);
    ASSERT_NE(frame, nullptr);
    AnswerBankSelect(10, true);
    const std::shared_ptr<bool> clicked = ClickStopAtBank("2");
    frame->SendMessage(WM_COMMAND, 28550, 0);

    EXPECT_TRUE(*clicked) << "the progress dialog reached bank 2";
    EXPECT_TRUE(FileContents(groupPath) == before) << "the group file is byte-identical";
    bool told = false;
    for (const auto& box : dialogs.Boxes()) {
        EXPECT_NE(box.caption, "Transfer Complete");
        told = told || (box.caption == "Upload Memory" &&
                        box.text.find("Nothing read from the radio was saved") != std::string::npos);
    }
    EXPECT_TRUE(told) << "the operator reads that nothing read from the radio was saved";
    // The list may be saved with the window's own settings of its entry, but it names the
    // same group file, which holds nothing the radio said.
    EXPECT_EQ(ListEntries(listPath), listEntriesBefore);
    Group* group = ShownGroup(frame);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(FirstBankChannel(*group, 0)->parm.frequency, 162400000u)
        << "the window shows the group as it was";
    EXPECT_TRUE(frame->IsWindowEnabled());
    CloseScanner(frame);
}

// An upload that brings nothing (Stop clicked during it, or its first question cancelled) writes
// nothing, then or at the next Resume: the list and the group file keep every byte they had. A
// change the operator made to the group and had not saved stays in the window, still unsaved.
TEST_F(RadioWindowUploadTest, AnUploadThatBringsNothingWritesNothing) {
    constexpr int kBc785d = 63;
    struct Case {
        const char* name;
        bool stop; // else the banks question is cancelled
        bool edited;
    };
    for (const Case& c :
         {Case{"stopped", true, false}, Case{"stopped over an unsaved change", true, true},
          Case{"cancelled", false, false}, Case{"cancelled over an unsaved change", false, true}}) {
        UnidenTtEmulator emulator("BC785D", 5);
        const std::unique_ptr<Group> sample = EmptyGroup(kBc785d);
        FirstBankChannel(*sample, 0)->parm.frequency = 162400000;
        const std::string listPath = WriteScannerList(emulator, "BC785D", kBc785d, "Unchanged", *sample);
        ASSERT_FALSE(listPath.empty()) << c.name;
        CRadioFrame* frame = Open(scannerRig.get(), nullptr, listPath);
        ASSERT_NE(frame, nullptr) << c.name;
        const std::string groupBefore = FileContents(groupPath);
        const std::string listBefore = FileContents(listPath);
        ASSERT_FALSE(groupBefore.empty()) << c.name;
        Group* group = ShownGroup(frame);
        ASSERT_NE(group, nullptr) << c.name;
        if (c.edited) {
            FirstBankChannel(*group, 1)->parm.frequency = 155370000;
            frame->RadioDocument()->SetModifiedFlag(TRUE);
        }
        std::shared_ptr<bool> clicked;
        if (c.stop) {
            AnswerBankSelect(10, true);
            clicked = ClickStopAtBank("2");
        } else {
            WhenShown<CBankSelect>([](CBankSelect& select) { select.OnCancel(); });
        }
        frame->SendMessage(WM_COMMAND, 28550, 0);
        if (clicked) {
            EXPECT_TRUE(*clicked) << c.name << ": the progress dialog reached bank 2";
        }

        EXPECT_TRUE(FileContents(groupPath) == groupBefore) << c.name << ": the group file is byte-identical";
        EXPECT_TRUE(FileContents(listPath) == listBefore) << c.name << ": the list file is byte-identical";
        ASSERT_EQ(ShownGroup(frame), group) << c.name << ": the window shows the group it had";
        EXPECT_EQ(FirstBankChannel(*group, 1)->parm.frequency, c.edited ? 155370000u : 0u) << c.name;
        EXPECT_EQ(frame->RadioDocument()->IsModified() != FALSE, c.edited) << c.name;
        if (!c.edited) {
            // The window scans again, and nothing is saved for it.
            frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
            ProcessPendingEvents();
            EXPECT_TRUE(FileContents(groupPath) == groupBefore) << c.name << ": the group file after Resume";
            EXPECT_TRUE(FileContents(listPath) == listBefore) << c.name << ": the list file after Resume";
        }
        CloseScanner(frame);
    }
}

// An upload that reads a memory with nothing in it, over a window on a group file of channels:
// the file holds what was read and the window's list is not left changed, whether the window was
// paused or scanning. A paused window stays paused; a scanning one does not scan on over channels
// the list no longer holds: its engine stops, the window shows it stopped, and the operator reads
// that the list is empty.
TEST_F(RadioWindowUploadTest, AnUploadOfAnEmptyMemoryIsSavedAndNoScanGoesOnOverTheOldChannels) {
    const DWORD nothing[] = {0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(WriteMemories(nothing));
    CRadioFrame* frame = OpenOnWeatherChannels();
    ASSERT_NE(frame, nullptr);
    CRadioView* view = frame->GetRadioView();
    const auto upload = [&] {
        AnswerTransferMap(3);
        frame->SendMessage(WM_COMMAND, 28550, 0);
    };
    const auto toldEmpty = [&] {
        for (const auto& box : dialogs.Boxes())
            if (box.caption == "Empty Scan List") return true;
        return false;
    };

    // Paused.
    upload();
    EXPECT_EQ(SavedFrequency(groupPath, 1), 0u);
    EXPECT_FALSE(frame->RadioDocument()->IsModified())
        << "the group's file was saved: nothing is left to save";
    EXPECT_EQ(Status(vhf).mode, 7);
    EXPECT_FALSE(toldEmpty());

    // Scanning the channels the engine was given before (weather channels: the squelch is open).
    constexpr std::size_t kSquelchLamp = 3;
    const auto squelchShown = [&] {
        return view->m_statusLamps[kSquelchLamp].GetActive() ||
               view->m_signalMeter.GetTextProperty(angular_gauge::kLabel) != "----";
    };
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    ASSERT_TRUE(RunUntil([&] { return view->m_scanning == 1; }, 10000));
    // Until the view follows the engine (a hold-off from the paused window's last poll may keep
    // its VFO a moment), the window is not yet the scanning one this case is about.
    ASSERT_TRUE(RunUntil([&] { return view->m_vfoMode == 0; }, 10000));
    ASSERT_TRUE(RunUntil(squelchShown, 10000));
    upload();
    EXPECT_EQ(Status(vhf).mode, SCAN_MODE_IDLE) << "stopped, not scanning channels the list no longer holds";
    EXPECT_TRUE(
        RunUntil([&] { return view->m_lastScanMode == SCAN_MODE_IDLE && view->m_scanning == 0; }, 10000))
        << "the window shows the engine's state";
    // A stopped engine asks the radio nothing: the squelch of its last poll is no one's reading.
    EXPECT_FALSE(squelchShown()) << "the squelch lamp and S-meter of the last poll";
    view->SendMessage(WM_SCAN_MODE_CHANGED, 0, 0); // the view's next refresh
    EXPECT_FALSE(squelchShown()) << "a later refresh";
    EXPECT_TRUE(toldEmpty());
    EXPECT_FALSE(frame->RadioDocument()->IsModified());

    // Later the watchdog's round and the operator's Resume leave it stopped: held over the old
    // program, the engine would show "Scanning..." over the last channel it was on.
    const auto stopped = [&] {
        const scan_engine status = Status(vhf);
        return status.mode == SCAN_MODE_IDLE && status.hold == 0;
    };
    dialogs.Clear();
    if (frame->m_stallTick != 0) frame->m_stallTick = GetTickCount() - 3000; // its wait is over
    frame->SendMessage(WM_TIMER, kRadioFrameTimer, 0);
    EXPECT_TRUE(stopped()) << "the watchdog";
    // Held again before the Resume (as when the operator tunes), the engine polls and shows the
    // squelch open; the Resume stops it over that last open poll.
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 7), 0u);
    const auto radioSquelchOpen = [&] {
        device status{};
        return vhf->DeviceStatus(&status) == 0 && status.squelch_open != 0;
    };
    ASSERT_TRUE(RunUntil([&] { return squelchShown() && radioSquelchOpen(); }, 10000))
        << "an engine that polls shows its squelch";
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_TRUE(stopped()) << "Resume";
    EXPECT_TRUE(toldEmpty()) << "Resume says why nothing scans";
    EXPECT_TRUE(
        RunUntil([&] { return view->m_lastScanMode == SCAN_MODE_IDLE && view->m_scanning == 0; }, 10000));
    EXPECT_FALSE(squelchShown()) << "the squelch lamp and S-meter of the last poll, after Resume";
    EXPECT_FALSE(frame->RadioDocument()->IsModified());
}

// An upload from a window that was scanning: the transfer holds the radio, and the panel, while
// the transfer asks what to read, no longer reads that it scans; afterwards the scan goes on.
TEST_F(RadioWindowUploadTest, DuringAnUploadThePanelNoLongerReadsScanning) {
    const DWORD memories[] = {146520000, 0, 156800000};
    ASSERT_NO_FATAL_FAILURE(WriteMemories(memories));
    CRadioFrame* frame = OpenOnWeatherChannels();
    ASSERT_NE(frame, nullptr);
    CRadioView* view = frame->GetRadioView();
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    ASSERT_TRUE(RunUntil([&] { return view->m_scanning == 1; }, 10000));

    // The view follows its engine; then it holds its VFO off a moment (the operator tuned, or its
    // poll saw the radio elsewhere) while the engine scans on, to take up the scan when the
    // hold-off ends: the window scans, either way.
    for (const bool heldOff : {false, true}) {
        ASSERT_TRUE(RunUntil([&] { return view->m_vfoMode == 0; }, 10000)) << heldOff;
        if (heldOff) {
            view->m_vfoMode = 0xFF;
            view->StartResumeTimer();
            view->m_scanHeldOff = true;
        }
        std::string shownDuring;
        WhenShown<CTransferMap>([&](CTransferMap& map) {
            EXPECT_TRUE(RunUntil([&] { return view->m_scanning == 0; }, 10000)) << "paused for the transfer";
            shownDuring = view->m_shownCaption.c_str();
            map.SetDlgItemInt(IDC_MAP_COUNT, 3, FALSE);
            map.OnOK();
        });
        frame->SendMessage(WM_COMMAND, 28550, 0);
        // A hold-off keeps the panel's display as it was until it ends.
        if (!heldOff) {
            EXPECT_NE(shownDuring, "Scanning...");
        }
        EXPECT_EQ(frame->m_busy, 0) << heldOff;
        EXPECT_NE(Status(vhf).mode, SCAN_MODE_FOLLOW) << heldOff << ": not left paused";
        EXPECT_TRUE(RunUntil([&] { return view->m_scanning == 1; }, 10000))
            << heldOff << ": it scans again afterwards";
    }
}

// Beside the trunk trackers and DMA scanners, the receivers transfer their memory: the sample's
// simulated VHF and HF receivers (their mini windows have forms of their own) and the emulated
// AR8000. While an upload holds a receiver that was scanning, the panel reads it paused, SCAN out
// and HOLD lit, and so does the mini status window beside it; once the upload ends and the scan
// goes on, SCAN lights again and HOLD goes out on both.
TEST_F(RadioWindowUploadTest, DuringAnUploadAReceiversScanLampIsOutInThePanelAndTheMiniWindow) {
    Ar8000Emulator ar8000;
    // The upload's first question, answered once `look` has seen the lamps: three memories read.
    using Answer = std::function<void(std::function<void()> look)>;
    const Answer simulated = [](std::function<void()> look) {
        WhenShown<CTransferMap>([look](CTransferMap& map) {
            look();
            map.SetDlgItemInt(IDC_MAP_COUNT, 3, FALSE);
            map.OnOK();
        });
    };
    const Answer aor = [](std::function<void()> look) {
        WhenShown<CAORTransferOptions>([look](CAORTransferOptions& options) {
            look();
            options.CheckDlgButton(IDC_AOR_CHANNELS, TRUE);
            options.CheckDlgButton(IDC_AOR_SEARCH_BANKS, FALSE);
            options.CheckDlgButton(IDC_AOR_SETTINGS, FALSE);
            WhenShown<CTransferMap>([](CTransferMap& map) {
                map.SetDlgItemInt(IDC_MAP_COUNT, 3, FALSE);
                map.OnOK();
            });
            options.OnOK();
        });
    };
    const struct {
        const char* name;
        int type;
        DWORD first;
        BYTE modulation;
        Answer answer;
    } receivers[] = {{"SIMVHF-1", 1, 162400000, MOD_FM, simulated},
                     {"SIMHF-2", 2, 7050000, MOD_AM, simulated},
                     {"AR8000", 18, 145500000, MOD_FM, aor}};
    for (const auto& receiver : receivers) {
        SCOPED_TRACE(receiver.name);
        const DWORD memories[] = {receiver.first + 10000, 0, receiver.first + 30000};
        Rig* rig = FindRigByName(receiver.name);
        if (receiver.type == 18) {
            const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
            WritePrivateProfileStringA("Ports", "COM7", ar8000.PortPath().c_str(), ini.c_str());
            for (const auto& [key, value] : {std::pair<const char*, const char*>{"Type", "18"},
                                             {"PortName", "COM7"},
                                             {"Baud", "9600"},
                                             {"Dbits", "3"},
                                             {"Sbits", "1"},
                                             {"SetupWizard", "0"}})
                WritePrivateProfileStringA(receiver.name, key, value, ini.c_str());
            scannerRig = std::make_unique<Rig>(receiver.name, 3, Radio::CreateRadio(receiver.type));
            rig = scannerRig.get();
            for (int i = 0; i < 3; ++i)
                if (memories[i]) {
                    Ar8000Emulator::TransferMemory memory;
                    memory.channel = {memories[i], MOD_FM, false};
                    ar8000.SetMemoryAt(0, i, memory);
                }
        } else {
            ASSERT_NO_FATAL_FAILURE(WriteMemories(memories, rig));
        }
        ASSERT_NE(rig, nullptr);
        const std::unique_ptr<Group> sample = EmptyGroup(receiver.type);
        for (std::size_t i = 0; i < 3; ++i) {
            Chan* channel = FirstBankChannel(*sample, i);
            channel->parm.frequency = receiver.first + DWORD(i) * 25000;
            channel->parm.modulation = receiver.modulation;
            channel->parm.step = 5000;
        }
        const std::string path = WriteGroupList(rig->FileStem() + " lamps", *sample);
        ASSERT_FALSE(path.empty());
        CRadioFrame* frame = Open(rig, nullptr, path);
        ASSERT_NE(frame, nullptr);
        CRadioView* view = frame->GetRadioView();
        ASSERT_NE(view, nullptr);
        frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
        CMiniStatusPane* mini = frame->MiniStatusRole();
        ASSERT_NE(mini, nullptr);
        ASSERT_TRUE(RunUntil([&] { return rig->IsEngineOpenFor(frame) != FALSE; }, 10000));
        ASSERT_EQ(Command(rig, ECMD_SET_MODE, 1), 0u);

        // SCAN and HOLD of the panel, then of the mini window.
        using Lamps = std::array<bool, 4>;
        const auto lamps = [&]() -> Lamps {
            CMiniStatusBar& bar = mini->Bar();
            return {view->m_statusLamps[0].GetActive() != FALSE, view->m_statusLamps[1].GetActive() != FALSE,
                    bar.m_scanning.GetActive() != FALSE, bar.m_hold.GetActive() != FALSE};
        };
        constexpr Lamps scanning = {true, false, true, false};
        constexpr Lamps held = {false, true, false, true};
        ASSERT_TRUE(RunUntil([&] { return view->m_scanning == 1 && lamps() == scanning; }, 10000))
            << "SCAN lit and HOLD out in both while the receiver scans";

        std::optional<Lamps> during;
        receiver.answer([&] {
            RunUntil([&] { return lamps() == held; }, 10000);
            during = lamps();
        });
        frame->SendMessage(WM_COMMAND, 28550, 0);
        ASSERT_TRUE(during.has_value()) << "the upload asked nothing";
        EXPECT_EQ(*during, held) << "panel SCAN " << (*during)[0] << ", HOLD " << (*during)[1]
                                 << "; mini SCAN " << (*during)[2] << ", HOLD " << (*during)[3];
        EXPECT_TRUE(RunUntil([&] { return lamps() == scanning; }, 10000))
            << "SCAN is not lit again in both after the upload";
        Group* shown = ShownGroup(frame);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(FirstBankChannel(*shown, 2)->parm.frequency, receiver.first + 30000);
        if (scannerRig) {
            CloseScanner(frame);
        } else {
            frame->DestroyWindow();
            ProcessPendingEvents();
        }
    }
}

// The progress box of the window's upload names the group file the upload fills, not the scan
// list the window shows.
TEST_F(RadioWindowUploadTest, TheProgressBoxNamesTheGroupFileTheUploadFills) {
    const DWORD memory[] = {162550000};
    ASSERT_NO_FATAL_FAILURE(WriteMemories(memory));
    GroupFileWindow window;
    ASSERT_NO_FATAL_FAILURE(OpenOnGroupFile("Filled by upload.qwg", *EmptyGroup(1), window));

    auto named = std::make_shared<std::string>();
    auto poll = std::make_shared<QTimer>();
    poll->setInterval(5);
    QObject::connect(poll.get(), &QTimer::timeout, [poll, named]() mutable {
        CTransfer* dialog = ShownTransferDialog();
        if (dialog == nullptr) return;
        CString shown;
        dialog->GetDlgItemText(IDC_TRANSFER_FILE, shown);
        *named = shown.c_str();
        poll->stop();
        poll.reset();
    });
    poll->start();
    AnswerTransferMap(1);
    window.frame->SendMessage(WM_COMMAND, 28550, 0);
    EXPECT_EQ(*named, "Filled by upload.qwg");
    window.roster->RemoveObject(window.entry);
}

// The cable is pulled while a BC785D's banks are read. The transfer's one box says the link is
// lost and names the group file the upload fills, not the scan list; once the transfer is over,
// the engine goes and the panel says the radio is not answering, with no redial wait and no
// second box, instead of scanning on as if nothing had happened. Nothing of this, nor a later
// upload that brings nothing, leaves anything to save.
TEST_F(RadioWindowUploadTest, ARadioLostDuringAnUploadIsToldOnceTheUploadEnds) {
    constexpr int kBc785d = 63;
    UnidenTtEmulator emulator("BC785D", 5);
    const std::unique_ptr<Group> sample = EmptyGroup(kBc785d);
    FirstBankChannel(*sample, 0)->parm.frequency = 162400000;
    const std::string listPath = WriteScannerList(emulator, "BC785D", kBc785d, "Lost", *sample);
    ASSERT_FALSE(listPath.empty());
    const std::string groupBefore = FileContents(groupPath);
    const std::string listBefore = FileContents(listPath);
    CRadioFrame* frame = Open(scannerRig.get(), nullptr, listPath);
    ASSERT_NE(frame, nullptr);
    CRadioView* view = frame->GetRadioView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(scannerRig->IsEngineOpenFor(frame)) << "the radio answered at the start";

    AnswerBankSelect(10, true);
    const std::size_t sent = emulator.Commands().size();
    std::thread pull([&emulator, sent] {
        if (emulator.WaitForCommands(sent + 20, 60000)) emulator.Vanish();
    });
    frame->SendMessage(WM_COMMAND, 28550, 0);
    pull.join();

    // No try can reach a radio whose link is gone: the transfer says so once and stops, and
    // asks nothing (Retry and Ignore would only wait out every channel left).
    int told = 0;
    for (const auto& box : dialogs.Boxes()) {
        if (box.caption != "Data Transfer Error") continue;
        EXPECT_EQ(box.type & MB_TYPEMASK, UINT(MB_OK)) << box.text;
        EXPECT_EQ(box.text.rfind("The link to BC785D is lost", 0), 0u) << box.text;
        EXPECT_NE(box.text.find("\tFile:\t" + groupPath + "\n"), std::string::npos) << box.text;
        ++told;
    }
    EXPECT_EQ(told, 1) << "the loss is told once";

    // That box is all: as the transfer ends the panel says the radio is not answering, and no
    // redial wait nor failed start's box follows (the wait would be a modal loop: the state is
    // asserted before anything queued runs).
    ASSERT_TRUE(frame->m_notAnswering) << "told at once, not after a redial wait";
    EXPECT_EQ(view->m_shownCaption, CString("Not answering"));
    EXPECT_FALSE(scannerRig->IsEngineOpen());
    dialogs.Clear();
    ProcessPendingEvents();
    ASSERT_TRUE(Alive(frame));
    for (const auto& box : dialogs.Boxes())
        ADD_FAILURE() << "a box after the transfer's: " << box.caption << ": " << box.text;
    EXPECT_TRUE(frame->m_notAnswering);
    EXPECT_EQ(view->m_shownCaption, CString("Not answering"));

    // An upload of bank A alone, the radio not answering, brings nothing; closing the window,
    // whose list and group nobody changed, asks nothing, and neither file was written.
    AnswerBankSelect(1, false);
    frame->SendMessage(WM_COMMAND, 28550, 0);
    dialogs.Clear();
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    EXPECT_FALSE(Alive(frame));
    for (const auto& box : dialogs.Boxes())
        ADD_FAILURE() << box.caption << ": " << box.text;
    EXPECT_TRUE(FileContents(groupPath) == groupBefore) << "the group file is byte-identical";
    EXPECT_TRUE(FileContents(listPath) == listBefore) << "the list file is byte-identical";
    scannerRig->CloseDevice();
    scannerRig.reset();
}

// A window whose engine never started (its group holds no channel yet) knows nothing of its
// radio, so Upload Memory asks the radio before anything else. With the cable out it is refused
// once in the words every refusal of a radio that does not answer takes, and nothing is asked,
// opened or written; with the radio there, the empty group is filled.
TEST_F(RadioWindowUploadTest, AnUploadFromAWindowThatNeverScannedAsksTheRadioFirst) {
    for (const bool pulled : {true, false}) {
        SCOPED_TRACE(pulled ? "cable out" : "cable in");
        UnidenTtEmulator scanner("PRO-2052", 3);
        UnidenTtEmulator::Memory fire;
        fire.frequency = 154430000;
        scanner.SetMemory(2, fire);
        if (pulled) scanner.Vanish();
        const std::unique_ptr<Group> sample = EmptyGroup(43);
        const std::string listPath = WritePro2052List(scanner, pulled ? "Never out" : "Never in", *sample);
        ASSERT_FALSE(listPath.empty());
        const std::string before = FileContents(groupPath);
        CRadioFrame* frame = Open(scannerRig.get(), nullptr, listPath);
        ASSERT_NE(frame, nullptr);
        ProcessPendingEvents();
        ASSERT_FALSE(scannerRig->IsEngineOpen()) << "a group without channels started an engine";
        ASSERT_FALSE(frame->m_notAnswering) << "the window has not asked the radio yet";
        dialogs.Clear();

        // With the cable out, a dialog the upload opens (its banks' question, its progress) is
        // closed at once and named.
        std::string opened;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&opened] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            opened = modal->windowTitle().toStdString();
            if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(modal)))
                dialog->EndDialog(IDCANCEL);
            else
                modal->close();
        });
        if (pulled)
            closer.start(20);
        else
            AnswerBankSelect(1, false);
        const unsigned refusals = RefusalsShown();
        frame->SendMessage(WM_COMMAND, 28550, 0);
        closer.stop();

        if (pulled) {
            EXPECT_TRUE(opened.empty()) << "the upload opened \"" << opened << "\"";
            for (const auto& box : dialogs.Boxes())
                ADD_FAILURE() << box.caption << ": " << box.text;
            EXPECT_EQ(RefusalsShown(), refusals + 1);
            EXPECT_EQ(LastRefusal(), "PRO2052 is not answering: Resume Scanning tries it again");
            EXPECT_TRUE(frame->m_notAnswering) << "the radio is known not to answer now";
            EXPECT_EQ(frame->GetRadioView()->m_shownCaption, CString("Not answering"));
            EXPECT_FALSE(scannerRig->IsOpen());
            EXPECT_TRUE(FileContents(groupPath) == before) << "the group file is byte-identical";
        } else {
            EXPECT_EQ(SavedFrequency(groupPath, 1), 154430000u);
            Group* shown = ShownGroup(frame);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(FirstBankChannel(*shown, 1)->parm.frequency, 154430000u);
            ExpectOnlyTheUploadsOwnBoxes(dialogs.Boxes());
        }
        CloseScanner(frame);
    }
}

} // namespace

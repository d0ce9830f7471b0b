// The DMA profile scan list in a radio window on an emulated GSS scanner (a BCD996T): the
// program starts on a configuration whose port map names the emulator's pseudo-terminal, the
// window opens on a roster naming a profile of the scanner's systems, and the profile and the
// scanner are kept in step both ways.
#include "../../../shell/tests/ui_environment.h"

#include "scan_lists/scan_list_dma_view.h"
#include "scan_lists/tests/dma_scan_list_files.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/sample_program_fixture.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/queued_input.h"
#include "testing/uniden_gss_emulator.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRigName = "BCD996T-1";
constexpr int kType = 104;

// The program on the sample configuration with the scanner added as the third radio.
class DmaScannerProgram : public ::testing::Environment {
public:
    void SetUp() override {
        scanner = std::make_unique<UnidenGssEmulator>(kType);
        started = program.Start({{kRigName, kType, "COM7", scanner->PortPath(), "65535"}}); // 115200
        app = program.app.get();
    }
    void TearDown() override {
        program.Stop();
        scanner.reset();
    }
    static inline SampleProgram program;
    static inline std::unique_ptr<UnidenGssEmulator> scanner;
    static inline CVeltrimApp* app = nullptr;
    static inline bool started = false;
};

::testing::Environment* const program = ::testing::AddGlobalTestEnvironment(new DmaScannerProgram);

// The shared wait (it sleeps between events rather than spinning), with this file's time-out.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    return RunUntil(done, timeoutMs);
}

class DmaScanListE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DmaScannerProgram::started);
        rig = FindRigByName(kRigName);
        ASSERT_NE(rig, nullptr);
        ResetScanner();
        heardFrom = scanner().Commands().size();
        if (opensOnProfile) Open();
    }
    void TearDown() override {
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
        app.chosenRigs.fill(nullptr);
    }

    // The scanner as the program first met it, whatever an earlier round of these tests left
    // there: no system locked out or skipping data, every quick key in use and enabled.
    void ResetScanner() {
        for (int index : UnidenGssEmulator::kSystemIndices)
            scanner().Program("SIN," + std::to_string(index) + ",,,,0,,0,,,,,,,,,,,");
        scanner().SetSetting("QSL", std::vector<std::string>(10, "1111111111"));
    }

    // A profile holding two of the scanner's systems (indexes not yet known) and one it lacks,
    // and the roster naming it.
    std::string WriteScanList() {
        CScanApp* scanApp = CScanApp::GetScanApp();
        const std::string profilePath = scanApp->MakeDocPath("Scanner.qxr");
        Root profile;
        for (const char* name : {"County Fire", "City Police", "Lake Patrol"}) {
            auto* system = new System;
            system->m_name = name;
            auto* group = new Site;
            group->m_name = "Main";
            system->AddObject(group);
            profile.AddObject(system);
        }
        return WriteProfileScanList(profile, profilePath, kRigName);
    }
    void Open() {
        const std::string path = WriteScanList();
        app.chosenRigs.fill(nullptr);
        app.chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app.DocTemplate(IDR_RADIO_CONTROL);
        ASSERT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate->OpenDocumentFile(path.c_str(), TRUE);
        ASSERT_TRUE(doc && !doc->GetViews().empty());
        frame = dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        view = dynamic_cast<CScanListDMAView*>(frame->ScanListRole());
        ASSERT_NE(view, nullptr) << "the radio window shows no DMA profile list";
    }
    System* SystemNamed(const std::string& name) {
        Root* profile = view->Profile();
        if (!profile) return nullptr;
        for (Object* o : profile->List())
            if (o->m_type == OBJECT_TYPE_SYSTEM && o->m_name == name) return static_cast<System*>(o);
        return nullptr;
    }
    // Whether the scanner heard `command` during this test (not in an earlier round).
    bool Received(const std::string& command) {
        const std::vector<std::string> commands = scanner().Commands();
        return std::find(commands.begin() + std::ptrdiff_t(std::min(heardFrom, commands.size())),
                         commands.end(), command) != commands.end();
    }
    UnidenGssEmulator& scanner() { return *DmaScannerProgram::scanner; }

    CVeltrimApp& app = *DmaScannerProgram::app;
    bool opensOnProfile = true;
    std::size_t heardFrom = 0;
    Rig* rig = nullptr;
    CRadioFrame* frame = nullptr;
    CScanListDMAView* view = nullptr;
};

TEST_F(DmaScanListE2eTest, TheProfileAndTheScannerAreKeptInStep) {
    // The scanner's list comes back once it is read: its indexes go into the profile, and the
    // system the profile lacks is listed from the scanner.
    ASSERT_TRUE(PumpUntil([&] {
        return SystemNamed("County Fire") && SystemNamed("County Fire")->m_scannerIndex;
    })) << "the scanner's system list never arrived";
    EXPECT_EQ(SystemNamed("County Fire")->m_scannerIndex, uint32_t(UnidenGssEmulator::kSystemIndices[0]));
    EXPECT_EQ(SystemNamed("City Police")->m_scannerIndex, uint32_t(UnidenGssEmulator::kSystemIndices[1]));
    EXPECT_EQ(SystemNamed("Lake Patrol")->m_scannerIndex, 0u);
    CXTPTreeCtrl& tree = view->m_systemsTree;
    bool airport = false;
    for (HTREEITEM item = tree.GetChildItem(tree.GetRootItem()); item; item = tree.GetNextSiblingItem(item))
        airport |= std::string(tree.GetItemText(item)) == "Airport";
    EXPECT_TRUE(airport);
    EXPECT_EQ(std::string(view->m_legend.GetItemText(view->m_legend.GetItemCount() - 1, 0)),
              "Systems in scanner but not in profile.");

    // The scanner's quick keys 1 to 3 are in use and enabled.
    ASSERT_TRUE(PumpUntil([&] {
        return view->m_quickKeyTree.GetItemBold(view->m_quickKeySetItems[1]) != FALSE;
    })) << "the quick key states never showed";
    int image = 0, selected = 0;
    view->m_quickKeyTree.GetItemImage(view->m_quickKeySetItems[2], image, selected);
    EXPECT_EQ(image, 27);

    // The operator locks a system out: the scanner is told with its own command.
    System* fire = SystemNamed("County Fire");
    view->ToggleLockout(fire);
    EXPECT_EQ(fire->m_lockedOut, 255);
    const std::string lock =
        "SIN," + std::to_string(UnidenGssEmulator::kSystemIndices[0]) + ",,,,1,,,,,,,,,,,,,";
    EXPECT_TRUE(PumpUntil([&] { return Received(lock); })) << ::testing::PrintToString(scanner().Commands());

    // Another window frees it; the scanner hears that too, and the profile follows.
    EXPECT_EQ(view->ApplyRemoteSetting(fire, kDmaOpLockout, 19), 0);
    EXPECT_EQ(fire->m_lockedOut, 0);
    const std::string unlock =
        "SIN," + std::to_string(UnidenGssEmulator::kSystemIndices[0]) + ",,,,0,,,,,,,,,,,,,";
    EXPECT_TRUE(PumpUntil([&] { return Received(unlock); }))
        << ::testing::PrintToString(scanner().Commands());

    // Data skip goes out as the system's own field; a quick key set as the scanner's whole list
    // of sets, key 1 now in use but disabled.
    view->ToggleDataSkip(fire);
    const std::string skip =
        "SIN," + std::to_string(UnidenGssEmulator::kSystemIndices[0]) + ",,,,,,1,,,,,,,,,,,";
    EXPECT_TRUE(PumpUntil([&] { return Received(skip); })) << ::testing::PrintToString(scanner().Commands());
    CXTPTreeCtrl& keys = view->m_quickKeyTree;
    keys.SelectItem(view->m_quickKeySetItems[1]);
    NMHDR header{};
    header.hwndFrom = keys.m_hWnd;
    header.idFrom = kDmaQuickKeyTreeId;
    header.code = NM_RCLICK;
    view->SendMessage(WM_NOTIFY, kDmaQuickKeyTreeId, LPARAM(&header));
    EXPECT_TRUE(PumpUntil([&] {
        const std::vector<std::string> heard = scanner().Commands();
        for (std::size_t i = heardFrom; i < heard.size(); ++i)
            if (heard[i].rfind("QSL,2111111111,", 0) == 0) return true;
        return false;
    })) << ::testing::PrintToString(scanner().Commands());
    // The scanner's answer comes back as the set's look: in use, disabled.
    EXPECT_TRUE(PumpUntil([&] { return keys.GetItemColor(view->m_quickKeySetItems[1]) == COLORREF(255); }));

    // Settings asked for faster than the scanner takes them: the busy scanner says so.
    int answer = 0;
    for (int i = 0; i < 200 && answer == 0; ++i)
        answer = view->ApplyRemoteSetting(SystemNamed("City Police"), kDmaOpLockout, i % 2 ? 19 : 8);
    EXPECT_EQ(answer, 1);
}

// Resume scans, and Select Scan List cancelled leaves the window as it was, scanning or paused,
// and showing which: it never stops without a sign.
TEST_F(DmaScanListE2eTest, ResumeScansAndACancelledListChoiceLeavesTheScanAsItWas) {
    CRadioView* radioView = frame->GetRadioView();
    ASSERT_NE(radioView, nullptr);
    const auto lit = [&](std::size_t lamp) { return radioView->m_statusLamps[lamp].GetActive() != FALSE; };
    // The engine once the scanner has taken every command queued for it.
    const auto settled = [&](const std::function<bool(const scan_engine&)>& state) {
        auto status = std::make_unique<scan_engine>();
        const bool done = PumpUntil([&] {
            return rig->EngineStatus(status.get()) == 0 && status->deferred[0].op == 0 && state(*status);
        });
        if (!done)
            ADD_FAILURE() << "engine: mode " << int(status->mode) << ", hold " << int(status->hold)
                          << ", queued " << int(status->deferred[0].op) << " " << int(status->deferred[1].op);
        return done;
    };
    const auto paused = [](const scan_engine& status) { return status.hold == 0 && status.mode == 7; };
    const auto running = [](const scan_engine& status) { return status.hold == 0 && status.mode != 7; };
    // What the window shows once it has read the engine again.
    const auto shownPaused = [&] {
        radioView->SendMessage(WM_SCAN_MODE_CHANGED, 0, 0);
        return radioView->m_paused != 0 && lit(1);
    };
    const auto shownRunning = [&] {
        radioView->SendMessage(WM_SCAN_MODE_CHANGED, 0, 0);
        return radioView->m_paused == 0 && !lit(1);
    };
    const auto resume = [&] { ::PostMessage(frame->m_hWnd, WM_COMMAND, ID_RESUME_SCANNING, 0); };
    int chooserShown = 0;
    const auto cancelListChoice = [&] {
        WhenFileDialogShown([&](QFileDialog* chooser) {
            ++chooserShown;
            chooser->reject();
        });
        frame->SendMessage(WM_COMMAND, ID_RADIO_SELECT_SCAN_LIST, 0);
    };
    ASSERT_TRUE(PumpUntil([&] { return rig->IsEngineOpenFor(frame); })) << "the scanner never started";
    // The scanner has taken the engine's start (it scans), so it takes the window's commands.
    ASSERT_TRUE(settled([](const scan_engine& status) { return status.mode != SCAN_MODE_START; }));

    // Paused by the operator (a window opened to browse starts so) and tuned by hand, then
    // resumed by the click while the tuning still holds the display: the window follows the scan
    // again rather than keep (and go on tuning) its VFO.
    frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    ASSERT_TRUE(settled(paused));
    EXPECT_TRUE(shownPaused());
    radioView->TuneFrequency(154415000, 0);
    ASSERT_NE(radioView->m_resumePending, 0);
    resume();
    ASSERT_TRUE(settled(running)) << "Resume left the scan paused";
    EXPECT_TRUE(shownRunning());

    // Scanning: the cancelled choice leaves it scanning.
    // The engine takes the window's commands on its own thread: wait until it has.
    cancelListChoice();
    EXPECT_EQ(chooserShown, 1);
    EXPECT_TRUE(settled(running)) << "Cancel stopped the scan";
    EXPECT_TRUE(shownRunning());

    // Paused: the cancelled choice leaves it paused, and shown so; Resume scans.
    frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    ASSERT_TRUE(settled(paused));
    cancelListChoice();
    EXPECT_EQ(chooserShown, 2);
    EXPECT_TRUE(settled(paused)) << "Cancel left the scan as it was not";
    EXPECT_TRUE(shownPaused());
    resume();
    EXPECT_TRUE(settled(running)) << "Resume left the scan paused";
    EXPECT_TRUE(shownRunning());

    // Paused and asked for a list at once, the scanner not yet holding: the pause still stands
    // after the Cancel.
    frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    cancelListChoice();
    EXPECT_EQ(chooserShown, 3);
    EXPECT_TRUE(settled(paused)) << "Cancel lost the pause asked for";
    EXPECT_TRUE(shownPaused());
}

class DmaWithoutProfileE2eTest : public DmaScanListE2eTest {
protected:
    DmaWithoutProfileE2eTest() { opensOnProfile = false; }
};

// A window whose list names no profile asks for one as it opens; the operator's Cancel leaves it
// without a list, and that is what it says: not that a list it was never given is empty.
TEST_F(DmaWithoutProfileE2eTest, CancelOnTheProfileChooserSaysNoProfileIsSelected) {
    const std::string rosterPath = CScanApp::GetScanApp()->MakeDocPath(std::string(kRigName) + ".qws");
    Roster roster;
    auto* entry = new Slot;
    entry->m_enabled = 255;
    roster.AddObject(entry);
    ASSERT_EQ(WriteObjectFile(rosterPath, roster), FILE_OK);

    DialogRecorder boxes;
    std::string chooserTitle;
    WhenFileDialogShown([&](QFileDialog* chooser) {
        chooserTitle = chooser->windowTitle().toStdString();
        auto* buttons = chooser->findChild<QDialogButtonBox*>();
        QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
        ASSERT_NE(cancel, nullptr);
        QueueClick(cancel);
        RunUntil([&] { return !chooser->isVisible(); });
    });
    app.chosenRigs.fill(nullptr);
    app.chosenRigs[0] = rig;
    CDocument* doc = app.DocTemplate(IDR_RADIO_CONTROL)->OpenDocumentFile(rosterPath.c_str(), TRUE);
    ASSERT_TRUE(doc && !doc->GetViews().empty());
    frame = dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
    EXPECT_EQ(chooserTitle, "Select DMA Profile");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Boxes().empty(); }));
    ProcessPendingEvents();
    // Told once, though the window's panes each start the radio as they open.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Boxes()[1].caption;
    EXPECT_EQ(boxes.Boxes()[0].caption, "No DMA Profile Selected");
    EXPECT_NE(boxes.Boxes()[0].text.find("no DMA profile has been selected"), std::string::npos)
        << boxes.Boxes()[0].text;
}

} // namespace

namespace {

// Radio Control on a scanner that has no scan list yet (a fresh profile): its first list holds
// a copy of the sample DMA profile, so the window opens on it without asking for a profile,
// finds the profile's systems in the scanner, and scans.
TEST(DmaFirstScanListE2eTest, ANewScannersWindowOpensOnTheSampleProfileAndScans) {
    ASSERT_TRUE(DmaScannerProgram::started);
    CVeltrimApp& app = *DmaScannerProgram::app;
    Rig* rig = FindRigByName(kRigName);
    ASSERT_NE(rig, nullptr);
    CScanApp* scanApp = CScanApp::GetScanApp();
    std::filesystem::remove(scanApp->MakeDocPath(rig->FileStem() + ".qws"));
    scanApp->WriteProfileStringA(rig->profileSection.c_str(), "ScanListFile", nullptr);

    // As the command makes the first list.
    std::string path;
    ASSERT_NE(rig->OpenScanList(int(IDR_RADIO_CONTROL), path), 0);
    ASSERT_EQ(rig->CreateEzSearchList(nullptr), 0);
    path.clear();
    ASSERT_EQ(rig->OpenScanList(int(IDR_RADIO_CONTROL), path), 0);

    bool asked = false;
    const QPointer<QTimer> watch = WhenFileDialogShown([&](QFileDialog* chooser) {
        asked = true;
        chooser->reject();
    });
    app.chosenRigs.fill(nullptr);
    app.chosenRigs[0] = rig;
    CDocument* doc = app.DocTemplate(IDR_RADIO_CONTROL)->OpenDocumentFile(path.c_str(), TRUE);
    ASSERT_TRUE(doc && !doc->GetViews().empty());
    auto* frame = dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    const auto alive = frame->LifeToken();
    EXPECT_FALSE(asked) << "the window asked for a profile";
    auto* view = dynamic_cast<CScanListDMAView*>(frame->ScanListRole());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Profile(), nullptr);

    // The sample's systems are the scanner's: they get its indexes.
    const auto system = [view](const char* name) -> System* {
        for (Object* o : view->Profile()->List())
            if (o->m_type == OBJECT_TYPE_SYSTEM && o->m_name == name) return static_cast<System*>(o);
        return nullptr;
    };
    ASSERT_NE(system("County Fire"), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return system("County Fire")->m_scannerIndex != 0; }))
        << "the scanner's systems never matched the profile's";
    EXPECT_EQ(system("County Fire")->m_scannerIndex, uint32_t(UnidenGssEmulator::kSystemIndices[0]));

    // Scan, as the window's button asks.
    engine_command_block block{};
    block.op = ECMD_SET_MODE;
    block.arg = 1;
    EXPECT_EQ(rig->EngineCommand(&block), 0u);
    CRadioView* radioView = frame->GetRadioView();
    ASSERT_NE(radioView, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return radioView->m_scanning != 0; })) << "it does not scan";

    delete watch.data();
    if (*alive && frame->GetSafeHwnd()) frame->DestroyWindow();
    ProcessPendingEvents();
    app.chosenRigs.fill(nullptr);
}

} // namespace

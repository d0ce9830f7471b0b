// The radio window's build and its own messages: the refusal of a radio that cannot be
// controlled, both layouts, Compact View's input time-out, the scan-list commands through the
// scan-list pane's operations and the tuning messages.
#include "e2e/radio_window_fixture.h"
#include "testing/by_value.h"

#include "radio/tests/pane_stand_ins.h"
#include "radio/tool_view.h"
#include "testing/file_contents.h"
#include "testing/ui/modal_dialog.h"

#include <QToolBar>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The capability bit is cleared before the list is made and the window opened, so both happen with
// a radio that lacks it. Three things must then hold: no frame comes back, the operator gets a box
// and a beep, and the rig has neither an active window nor the radio window's template.
TEST_F(RadioWindowTest, ARadioThatCannotBeControlledGetsNoWindow) {
    const DWORD capabilities = vhf->radio->capabilities;
    vhf->radio->capabilities &= ~RADIO_CAP_RADIO_WINDOW;
    const std::string path = ScanList(vhf);
    CRadioFrame* frame = Open(vhf, nullptr, path);
    // Put back before the first assertion: a failing ASSERT returns at once and would leave the
    // radio's record without the bit.
    vhf->radio->capabilities = capabilities;
    EXPECT_EQ(frame, nullptr);
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_EQ(dialogs.Boxes()[0].text,
              "The selected radio does not support the function you have attempted.");
    EXPECT_EQ(dialogs.MessageBeeps().front(), UINT(MB_ICONASTERISK));
    EXPECT_EQ(vhf->activeWindow, nullptr);
    EXPECT_EQ(vhf->templateId == kRadioRigTemplateId, false) << "the rig was left as it was";
}

// The second opening names another scan list for a rig the first window holds. Cancelling the
// selection dialog must give no window and leave the rig with the first one.
TEST_F(RadioWindowTest, ARigOpenElsewhereIsNotTakenFromTheChosenListTheOperatorIsAsked) {
    CRadioFrame* first = Open(vhf);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(vhf->IsOpen());
    bool asked = false;
    // Set up before the opening, because the dialog is modal: Open does not return until this
    // handler has ended it.
    WhenShown<CGlobalRigSelect>([&](CGlobalRigSelect& dialog) {
        asked = true;
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(Open(vhf, nullptr, CScanApp::GetScanApp()->MakeDocPath("Other.qws")), nullptr);
    EXPECT_TRUE(asked);
    EXPECT_EQ(vhf->activeWindow, first);
}

TEST_F(RadioWindowTest, TheRadioViewIsAboveTheTabsAndBindsTheRig) {
    // Starts at 1 so that the 0 checked at the end shows it was cleared on the way.
    vhf->wizardRun = 1;
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(vhf->templateId, kRadioRigTemplateId);
    EXPECT_EQ(frame->m_splitter.GetRowCount(), 2);
    EXPECT_EQ(frame->m_splitter.GetPane(0, 0), frame->GetRadioView());
    EXPECT_EQ(frame->GetRadioView()->rig, vhf);
    EXPECT_EQ(frame->m_viewType, 1);
    // The panes of other windows' code are not in this program: the frame is made without them.
    EXPECT_EQ(frame->ScanListRole(), nullptr);
    EXPECT_EQ(frame->MultiRadioRole(), nullptr);
    frame->SendMessage(WM_RADIO_TOOLBAR_STATE, 0, 0);
    EXPECT_EQ(vhf->wizardRun, 0u);
}

// The "Scan" bar: trunking buttons only for trunking radios, audio buttons only with audio, the
// new-list button only in the browsing view.
TEST_F(RadioWindowTest, TheScanBarShowsOnlyTheButtonsThatApply) {
    struct Case {
        DWORD systemTypes;
        BOOL audioOff;
        bool trunkingShown, audioShown;
    } cases[] = {{0, FALSE, false, true}, {0x0002, FALSE, true, true}, {0x1000, TRUE, true, false}};
    // Each pass changes the radio and the audio setting first and then opens a new window, so the
    // bar is judged as it was built. In the third case, 0x1000 with audio off, button 27031 must
    // show and 27036 must not.
    for (const Case& c : cases) {
        vhf->radio->systemTypes = c.systemTypes;
        CScanApp::GetScanApp()->m_audioOff = c.audioOff;
        CRadioFrame* frame = Open(vhf);
        ASSERT_NE(frame, nullptr);
        CXTPToolBar* bar = frame->GetScanToolBar();
        ASSERT_NE(bar, nullptr) << "the radio window has its Scan bar";
        EXPECT_FALSE(bar->Bar()->isHidden());
        auto shown = [&](UINT id) {
            const CXTPControl* control = bar->FindControl(id);
            // A button missing from the bar counts as not shown, just like a hidden one.
            return control && control->IsVisible();
        };
        EXPECT_EQ(shown(27031), c.trunkingShown) << std::hex << c.systemTypes;
        EXPECT_EQ(shown(27036), c.audioShown) << c.audioOff;
        EXPECT_EQ(shown(ID_RADIO_NEW_SCAN_LIST), frame->m_viewType == 1);
        // The next pass opens the same rig again, so this window has to be gone by then, along
        // with the events its closing left behind.
        frame->DestroyWindow();
        ProcessPendingEvents();
    }
    CScanApp::GetScanApp()->m_audioOff = FALSE;
}

struct InputCase {
    const char* name;
    UINT message;
    bool compact;
    bool restarts;
};

class CompactViewTest : public RadioWindowTest, public ::testing::WithParamInterface<InputCase> {};

// The timer itself is the probe. It is stopped, one message is handed straight to
// PreTranslateMessage, and stopping it again tells whether that message started it.
TEST_P(CompactViewTest, KeysAndMouseRestartTheInputTimeOutOnlyInCompactView) {
    const InputCase& c = GetParam();
    // Set before the opening, since the frame's layout depends on it.
    app.useCompactView = c.compact ? 1 : 0;
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    if (c.compact) {
        EXPECT_EQ(frame->m_splitter.GetColumnCount(), 2);
        // The tool view takes the pane that holds the radio view in the ordinary layout, and the
        // radio view becomes the first tab.
        EXPECT_TRUE(DYNAMIC_DOWNCAST(CToolView, frame->m_splitter.GetPane(0, 0)));
        EXPECT_EQ(frame->GetTabContainer().GetView(0), frame->GetRadioView());
        EXPECT_EQ(frame->GetTabContainer().GetCaption(0), "Radio");
        EXPECT_EQ(frame->GetCommandBars(), nullptr);
    }
    // Clears a timer the opening may have started, which would otherwise make the last check
    // succeed without any input.
    frame->KillTimer(kCompactInputTimer);
    MSG msg{};
    msg.hwnd = frame->GetSafeHwnd();
    msg.message = c.message;
    frame->PreTranslateMessage(&msg);
    // KillTimer returns nonzero only if the timer existed. For KeyDown in Compact View it finds
    // one; for Char it returns 0, matching restarts = false.
    EXPECT_EQ(frame->KillTimer(kCompactInputTimer) != 0, c.restarts);
}

// The first and last rows send the same message and differ only in the layout, so they show that
// Compact View decides. Char shows that not every keyboard message counts.
INSTANTIATE_TEST_SUITE_P(Input, CompactViewTest,
                         ::testing::Values(InputCase{"KeyDown", WM_KEYDOWN, true, true},
                                           InputCase{"MouseMove", 0x200, true, true},
                                           InputCase{"LastMouse", 0x20D, true, true},
                                           InputCase{"Char", WM_CHAR, true, false},
                                           InputCase{"KeyDownNotCompact", WM_KEYDOWN, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RadioWindowTest, TheInputTimeOutBringsBackTheRadioTab) {
    app.useCompactView = 1;
    CScanApp::GetScanApp()->WriteProfileInt(vhf->profileSection.c_str(), "ActiveView", -1);
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    CTabViewContainer& tabs = frame->GetTabContainer();
    EXPECT_EQ(tabs.GetActiveIndex(), 0) << "a negative saved tab selects the first";
    CWnd page;
    ASSERT_TRUE(page.Create(nullptr, "page", WS_CHILD, CRect(0, 0, 10, 10), &tabs, 2));
    ASSERT_TRUE(tabs.AddView(&page, "Page"));
    // Moves away from the first tab, so that index 0 after the timer message can only come from
    // the time-out.
    tabs.SetActiveIndex(1);
    // The timer message is sent directly, so the test does not wait for the real interval.
    frame->SendMessage(WM_TIMER, kCompactInputTimer, 0);
    EXPECT_EQ(tabs.GetActiveIndex(), 0);
    // The page is a local object, so the container must let go of it before the test returns.
    tabs.RemoveView(&page, FALSE);
}

TEST_F(RadioWindowTest, TuningMessagesReachTheViewOnlyAsTheyMay) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    CRadioView* view = frame->GetRadioView();
    ASSERT_FALSE(view->m_vfoMode);
    const DWORD before = view->m_vfo[view->m_activeVfo].frequency;
    // Scanning (not in manual mode), the set-frequency message is ignored.
    frame->SendMessage(WM_RADIO_SET_FREQUENCY, 146520000, 1);
    EXPECT_EQ(ByValue(view->m_vfo[view->m_activeVfo].frequency), before);

    device status{};
    ASSERT_EQ(vhf->DeviceStatus(&status), 0u);
    scan_vfo_record copy;
    // Filled with a pattern so that a field the frame leaves unwritten does not pass for a zero or
    // for the right value.
    std::memset(&copy, 0xAB, sizeof copy);
    // The frame writes through this pointer to a local. That works because SendMessage returns
    // only after the message has been handled.
    frame->SendMessage(WM_RADIO_GET_VFO, 0, reinterpret_cast<LPARAM>(&copy));
    EXPECT_EQ(ByValue(copy.frequency), ByValue(status.current_vfo.frequency));
    EXPECT_EQ(ByValue(copy.step), ByValue(status.current_vfo.step));
}

TEST_F(RadioWindowTest, SelectingAScanListRestartsTheEngineOnIt) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(vhf->IsEngineOpenFor(frame));
    CScanApp* scanApp = CScanApp::GetScanApp();
    // Emptied first, so the path found at the end must have been stored by the command.
    scanApp->WriteProfileStringA(vhf->profileSection.c_str(), "ScanListFile", "");
    ScanListPaneStandIn pane;
    frame->UsePane(static_cast<CScanListPane*>(&pane));
    int asked = 0;
    // Stands in for the file choice; its result of 1 lets the command carry on to the restart.
    pane.chooseFile = [&](bool newFile) {
        EXPECT_TRUE(newFile) << "the browsing view asks for a new group";
        ++asked;
        return 1;
    };
    const uint16_t engine = vhf->engine;
    frame->OnNewScanList();
    frame->UsePane(static_cast<CScanListPane*>(nullptr));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(frame->m_stallFlag, 0) << "the resume rebuilt the program";
    // The same engine number as before: the new list went to the engine already open.
    EXPECT_EQ(vhf->engine, engine);
    EXPECT_EQ(scanApp->GetProfileStringA(vhf->profileSection.c_str(), "ScanListFile", ""),
              frame->RadioDocument()->GetPathName());
}

TEST_F(RadioWindowTest, ClearingTheScanListEmptiesItWithoutResuming) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    frame->m_viewType = 0;
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    // The program is copied after the mode is set and just before the clearing, so a later
    // difference could only come from the command.
    const std::vector<uint8_t> program = Program(vhf);
    frame->OnClearScanList();
    EXPECT_TRUE(frame->RadioRoster()->List().empty());
    EXPECT_TRUE(frame->RadioDocument()->IsModified());
    EXPECT_EQ(frame->m_busy, 0);
    EXPECT_NE(frame->m_stallTick, 0u);
    EXPECT_EQ(Program(vhf), program) << "no new program was loaded";
    // Clears the flag the command set, as MFC asks whether to save a modified document when it
    // closes.
    frame->RadioDocument()->SetModifiedFlag(FALSE);
}

// Closing the window on a profile that cannot be written says why in one box; the settings
// read back and reach the file with its next write.
TEST_F(RadioWindowTest, ClosingOnAnUnwritableProfileSaysWhyOnceAndKeepsTheSettings) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    CScanApp* scanApp = CScanApp::GetScanApp();
    const std::string profile = scanApp->ProfileFileName();
    // A value the window does not write, so where the window's own went shows.
    ASSERT_TRUE(scanApp->WriteProfileInt(vhf->profileSection.c_str(), "ActiveView", 7));
    dialogs.Clear();
    // The profile's folder taken away, a file in its place: it cannot be made again.
    const std::string folder = profile.substr(0, profile.rfind('/'));
    std::filesystem::rename(folder, folder + ".away");
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // window closes.
    std::ofstream(folder) << "a file where the folder was";
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    // The placeholder has to go first, because the folder cannot be renamed onto a file. Both
    // steps come before the assertions, so a failure does not leave the folder moved away.
    std::filesystem::remove(folder);
    std::filesystem::rename(folder + ".away", folder);
    EXPECT_FALSE(Alive(frame));
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Configuration");
    EXPECT_EQ(dialogs.Boxes()[0].text,
              "Settings cannot be saved in \"" + profile + "\": the folder \"" + folder +
                  "/\" is missing and cannot be made again.\n\nThe values chosen are "
                  "used until the program ends, and saved if the file can be written "
                  "by then.");
    // The new value reads back although the file could not take it. The default of -1 would show
    // if it had been lost.
    EXPECT_EQ(scanApp->GetProfileIntA(vhf->profileSection.c_str(), "ActiveView", -1), 0);
    // A write of an unrelated setting, now that the folder is back, must carry the pending ones
    // with it: the old ActiveView=7 is then gone from the file.
    ASSERT_TRUE(scanApp->WriteProfileInt("Window", "Next", 1));
    const std::string text = FileContents(profile);
    EXPECT_EQ(text.find("ActiveView=7"), std::string::npos) << text;
}

} // namespace

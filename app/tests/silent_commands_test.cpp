// No command of a radio window is silent: the radio window of each sample and emulated radio is
// opened with its radio up, then with its cable pulled (the emulator gone while the window runs),
// then opened again on the radio that is gone (it never answers); every command of its menus and
// tool bars is chosen once and each push button of its forms clicked once, as the silence walk
// does. The set-up wizard's Internet task is finished too.
#include "silence_walk.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "radio/tests/panel_state.h"
#include "testing/ui/modal_dialog.h"
#include "wizard/wizard.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentCommands : public SilenceWalk {
protected:
    // The radio window on `rig`, as Radio Control opens it; the open one when there is one.
    CommandSweep::Window RadioWindow(const std::string& rig) {
        return {"radio window on " + rig, 0, [this, rig]() -> CFrameWnd* {
                    for (CFrameWnd* frame = main->MDIGetActive(); frame;) {
                        auto* radio = dynamic_cast<CRadioFrame*>(frame);
                        if (radio && radio->m_pRig && radio->m_pRig->name == rig) return frame;
                        break;
                    }
                    ProgramWindows{main}.OpenRadioWindow(rig);
                    // A scanner's window opens once the scanner has answered, or has not.
                    RunUntil([&] { return dynamic_cast<CRadioFrame*>(main->MDIGetActive()) != nullptr; },
                             20000);
                    return main->MDIGetActive();
                }};
    }
    // Walks the radio window; the View menu's choices are kept for the next opening, so each
    // walk meets the view the window first had.
    void Walk(const std::string& rig, const std::string& state) {
        Rig* radio = FindRigByName(rig.c_str());
        ASSERT_NE(radio, nullptr);
        const BYTE view = radio->ViewType;
        SilenceWalk::Walk(RadioWindow(rig), state, kArrangements);
        radio->ViewType = view;
        CScanApp::GetScanApp()->WriteProfileInt(radio->profileSection.c_str(), "ViewType", view);
    }
};

// The DMA scanner's panel keys act on the scanner with it up: each reaches it as a key press,
// however little of it the emulated scanner's display shows. (Before the walk pulls the cables.)
TEST_F(SilentCommands, TheDmaScannersPanelKeysReachTheScanner) {
    auto* window = dynamic_cast<CRadioFrame*>(RadioWindow("BCD996T-4").open());
    ASSERT_NE(window, nullptr);
    Rig* rig = window->m_pRig;
    if (!rig->IsEngineOpenFor(window)) window->OnResumeScanning();
    ASSERT_TRUE(RunUntil([&] { return rig->IsEngineOpenFor(window); }, 20000)) << "the scanner did not start";
    RadioEmulator& scanner = *SilenceRadios::radios.dma;
    for (const char* key : {"Scan", "Hold", "<", ">", "CC", "WX", "Search", "Tone Out", "CC Hits"}) {
        SCOPED_TRACE(key);
        CWnd* button = nullptr;
        for (CWnd* candidate : FormButtons(window)) {
            CString text;
            candidate->GetWindowText(text);
            if (text == CString(key)) button = candidate;
        }
        ASSERT_NE(button, nullptr) << "the panel shows no key " << key;
        const std::size_t mark = scanner.Commands().size();
        button->SendMessage(BM_CLICK);
        EXPECT_TRUE(RunUntil(
            [&] {
                const std::vector<std::string> commands = scanner.Commands();
                return std::any_of(commands.begin() + long(std::min(mark, commands.size())), commands.end(),
                                   [](const std::string& command) { return command.rfind("KEY,", 0) == 0; });
            },
            10000))
            << "the key reached no scanner";
    }
    CloseWindows();
}

TEST_F(SilentCommands, EveryCommandOfEveryRadioWindowActsOrSaysWhyWithItsRadioUpDownAndNeverOpened) {
    for (const char* rig : kSampleRadios)
        Walk(rig, "up");
    ExpectNoneSilent();

    // Down: each emulated radio's cable is pulled while its window runs; the window's wait for the
    // radio is given up, as Escape gives it up.
    const std::vector<Pulled> pulled = PulledRadios();
    for (const Pulled& radio : pulled) {
        SCOPED_TRACE(radio.rig);
        CFrameWnd* frame = RadioWindow(radio.rig).open();
        auto* window = dynamic_cast<CRadioFrame*>(frame);
        ASSERT_NE(window, nullptr);
        Rig* rig = window->m_pRig;
        if (!rig->IsEngineOpenFor(window)) window->OnResumeScanning();
        ASSERT_TRUE(RunUntil([&] { return rig->IsEngineOpenFor(window); }, 20000))
            << "the radio did not start";
        radio.emulator->Vanish();
        ASSERT_TRUE(RunUntil([&] { return !rig->IsEngineOpen() && !window->m_redialing; }, 30000))
            << "the window did not notice the cable pulled";
        Walk(radio.rig, "down");
    }
    ExpectNoneSilent();
    // Never opened: the windows opened again on the radios that are gone.
    for (const Pulled& radio : pulled)
        Walk(radio.rig, "never opened");
    ExpectNoneSilent();
}

} // namespace

namespace {

// Run Setup Wizard > "Get frequencies from the Internet" > Next > Next > Finish: the tool it runs
// opens, or the operator is told why it does not.
TEST_F(SilentCommands, TheWizardsInternetFinishOpensItsToolOrSaysWhy) {
    sweep.reset(); // the wizard is driven here, not answered
    CloseWindows();
    DialogRecorder boxes;
    const std::set<QWidget*> before = VisibleWindows();
    int step = 0;
    WhenShown<CWizard>([&](CWizard& wizard) {
        wizard.PressButton(PSBTN_NEXT);
        for (int i = 0; i < kWizardChoices; ++i)
            if (auto* choice =
                    DYNAMIC_DOWNCAST(CButton, wizard.m_page1.GetDlgItem(int(IDC_WIZARD_CHOICE_FIRST) + i)))
                choice->SetCheck(i == 2 ? BST_CHECKED : BST_UNCHECKED);
        wizard.PressButton(PSBTN_NEXT);
        wizard.PressButton(PSBTN_NEXT);
        step = wizard.m_step;
        wizard.PressButton(PSBTN_FINISH);
    });
    main->SendMessage(WM_COMMAND, ID_RUN_WIZARD, 0);
    ProcessPendingEvents();
    ASSERT_EQ(step, 1201) << "the wizard did not reach the Internet task's last page";
    const bool opened = VisibleWindows() != before;
    EXPECT_TRUE(opened || !boxes.Boxes().empty()) << "Finish opened nothing and said nothing";
    CloseWindows();
}

} // namespace

// The keys outside the panel while the panel's radio is not answering: the whole program on the
// sample configuration, with a radio whose cable is out from the start, made a receiver (its
// mini status window's receiver form) and the sample's two trunking scanners (the trunking form,
// with the scanner's keys) in turn. The mini status window says the radio is not answering, under
// the radio's name, and each of its keys that reaches the radio is refused, told once in the
// panel's words; so is each key of the radio toolbar that needs the radio. Resume Scanning, the
// way out, is left out.
#include "cable_out_program.h"

#include "dravik/scan_app.h"
#include "mfc/dialog.h"
#include "mfc/refusal.h"
#include "radio/RadioFrame.h"
#include "radio/mini_status.h"
#include "radio/radioview.h"
#include "radio/tests/panel_state.h"
#include "testing/ui/queued_input.h"
#include "win/ini.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct RadioKind {
    int type;
    UINT form; // the mini status window's
};
constexpr RadioKind kRadioKinds[] = {
    {38, IDD_MINI_STATUS_HF},              // PCR-1000
    {70, IDD_MINI_STATUS_TRUNKING_BROWSE}, // BC785D, a trunk tracker
    {104, IDD_MINI_STATUS_TRUNKING},       // BCD996T
};

// The mini status window's keys that reach the radio: the frame's buttons but Resume, and the
// scanner's keys of the trunking form.
constexpr UINT kMiniKeys[] = {ID_PAUSE_SCANNING,
                              ID_RADIO_LOCK_OUT,
                              ID_RADIO_TEMP_LOCK_OUT,
                              IDC_MS_ID_HOLD_BUTTON,
                              ID_STORE_ID_AND_LOCK_OUT,
                              IDC_MS_SCAN_KEY,
                              IDC_MS_KEY_PASS4,
                              IDC_MS_LOCK_OUT_TOGGLE,
                              IDC_MS_HOLD_KEY,
                              28543,
                              28544,
                              ID_APPLY_STORED_LOCK_OUTS};
// The radio toolbar's commands that need the radio, as its buttons send them to the window.
constexpr UINT kToolbarKeys[] = {ID_PAUSE_SCANNING, ID_RADIO_LOCK_OUT, ID_RADIO_TEMP_LOCK_OUT,
                                 ID_STORE_ID_AND_LOCK_OUT, ID_APPLY_STORED_LOCK_OUTS};

::testing::Environment* const radio_down_program = ::testing::AddGlobalTestEnvironment(new CableOutProgram);

// `use` is refused in the panel's words (`refused`), told once, and the window stays as it was.
void ExpectRefused(CRadioView& panel, const std::string& refused, const std::string& name,
                   const std::function<void()>& use, std::string& dialogOpened) {
    SCOPED_TRACE(name);
    const WindowState before(panel);
    const unsigned refusals = RefusalsShown();
    dialogOpened.clear();
    use();
    ProcessPendingEvents();
    EXPECT_TRUE(dialogOpened.empty()) << "the key opened \"" << dialogOpened << "\"";
    EXPECT_EQ(RefusalsShown(), refusals + 1);
    EXPECT_EQ(LastRefusal(), refused);
    const std::string changed = ChangedBetween(before, WindowState(panel));
    EXPECT_TRUE(changed.empty()) << "the window changed:" << changed;
}

TEST(RadioDownKeysTest, TheMiniWindowSaysTheRadioIsNotAnsweringAndItsKeysAndTheToolbarsAreRefused) {
    ASSERT_TRUE(CableOutProgram::started);
    CVeltrimApp& app = *WholeProgramEnvironment::program.app;
    const std::string configuration = app.ConfigurationFile();
    // A dialog a refused key would have opened is closed at once, and the key named.
    DialogCloser dialogs;
    for (const RadioKind& kind : kRadioKinds) {
        SCOPED_TRACE(kind.type);
        Rig* radio = MakeCableOutRadio(app, kind.type);
        ASSERT_NE(radio, nullptr);
        CRadioFrame* window = OpenCableOutWindow(app, radio);
        ASSERT_NE(window, nullptr);
        const std::shared_ptr<const bool> open = window->LifeToken();
        CRadioView* panel = window->GetRadioView();
        ASSERT_NE(panel, nullptr);
        ASSERT_FALSE(radio->IsEngineOpen()) << "the radio's cable is out";
        // A radio that did not answer its start is told as not answering, as the window says; the
        // DMA scanner's window starts no engine on an empty list, and its radio does not run.
        const bool notAnswering = window->m_notAnswering;
        const std::string refused = notAnswering ? NotAnswering(kCableOut) : NotRunning(kCableOut);
        ProcessPendingEvents();
        CableOutProgram::boxes->Clear();

        // The window's Mini Status key opens the window on the radio that is down.
        if (window->MiniStatusRole()) window->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
        window->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
        auto* mini = dynamic_cast<CMiniStatus*>(window->MiniStatusRole());
        ASSERT_NE(mini, nullptr);
        ProcessPendingEvents();
        CString title;
        mini->GetWindowText(title);
        EXPECT_EQ(std::string(title), kCableOut) << "the window is not titled by its radio";
        CMiniStatusBar& bar = mini->Bar();
        EXPECT_EQ(CMiniStatus::FormFor(radio), kind.form);
        EXPECT_EQ(std::string(bar.m_rigName.GetCaption()),
                  std::string(kCableOut) + (notAnswering ? ": Not answering" : ": Not running"));
        // The frequency the panel's display shows, which the radio last reported, or none: never
        // a VFO record the panel does not show.
        EXPECT_DOUBLE_EQ(bar.m_frequency.GetValue(), panel->m_mainDisplay.GetValue())
            << "the window shows another frequency than the panel";
        // A radio whose first start failed was never tuned: its panel shows no VFO of the window's.
        if (notAnswering) {
            EXPECT_EQ(panel->m_shownFrequency, 0u) << "the panel shows a frequency the radio never had";
        }
        EXPECT_FALSE(bar.m_scanning.GetActive());
        EXPECT_FALSE(bar.m_hold.GetActive());

        int clicked = 0;
        for (UINT id : kMiniKeys) {
            CWnd* key = bar.GetDlgItem(int(id));
            if (!key || !key->GetWidget()) continue;
            ExpectRefused(
                *panel, refused, "mini key " + std::to_string(id), [&] { QueueClick(key->GetWidget()); },
                dialogs.opened);
            ++clicked;
        }
        EXPECT_GE(clicked, 3) << "the mini window has no keys";
        for (UINT id : kToolbarKeys)
            ExpectRefused(
                *panel, refused, "toolbar key " + std::to_string(id),
                [&] { window->SendMessage(WM_COMMAND, id, 0); }, dialogs.opened);
        EXPECT_TRUE(CableOutProgram::boxes->Boxes().empty()) << CableOutProgram::boxes->Boxes().front().text;

        if (*open && window->GetSafeHwnd()) window->DestroyWindow();
        ProcessPendingEvents();
    }
    WritePrivateProfileStringA(kCableOut, "Type", "38", configuration.c_str());
    app.CreateRigs();
}

} // namespace

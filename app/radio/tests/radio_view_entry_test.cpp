// Radio view entry controls: the main display's digits and unit lamps, the step text both ways,
// typed frequencies (good, empty, unreadable, out of coverage), the step spinner and entry
// (refused while scanning), the memory spinner's wrap, document hints and the entry's colours.
#include "radio_view_tuning_fixture.h"

#include "testing/by_value.h"

#include "mfc/cmd_target.h"
#include "mfc/gdi.h"
#include "testing/ui/status_message.h"

#include <QMainWindow>

namespace {

using radio_view_test::ItemText;
using radio_view_test::RadioViewTuningFixture;

// Coverage of 25 to 30 MHz and 40 to 50 MHz. The gap lets 35 MHz be refused although it lies
// between the lowest and the highest limit.
constexpr FrequencyBand kTwoBands[] = {{25000000, 30000000, 5000}, {40000000, 50000000, 12500}};
constexpr DWORD kSteps[] = {5000, 12500, 25000};

class RadioViewEntryTest : public RadioViewTuningFixture {
protected:
    // Goes the way a user does: text into the entry, then a click on the MHz or kHz button, which
    // decides the unit.
    void Type(const char* text, UINT button) {
        view->m_frequencyEntry.SetWindowText(text);
        view->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    }
    // Sends the notification an up-down control sends before it moves. SendMessage returns only
    // after the view has handled it, so the structure can live on the stack.
    void Spin(UINT id, int delta) {
        NMUPDOWN spin{};
        spin.hdr.idFrom = id;
        spin.hdr.code = UDN_DELTAPOS;
        spin.iDelta = delta;
        view->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&spin));
    }
    std::string EntryText() const { return view->m_frequencyEntry.GetWindowText().c_str(); }
    // The host as the program's main window, with the status bar where refusals say why.
    void HostIsTheMainWindow() {
        program.m_pMainWnd = &host;
        // QMainWindow creates its status bar on the first call to statusBar(), so the call itself
        // matters although its result is dropped. The host's widget has to be a QMainWindow.
        qobject_cast<QMainWindow*>(host.GetWidget())->statusBar();
    }

    CWinApp program{"Entry"};
};

TEST_F(RadioViewEntryTest, TheMainDisplayShowsDigitsAndUnitByReceiverKindAndSetting) {
    // The setting only counts below 30 MHz on a receiver without the VHF/UHF capability. With
    // hfInMHz at 0 and no capabilities, 29999999 Hz shows as 29999.999 kHz, while one hertz more
    // shows as 30 MHz with four decimals.
    struct Case {
        DWORD capabilities;
        BYTE hfInMHz;
        DWORD hz;
        double shown;
        long decimals;
        bool kHz;
    };
    const Case cases[] = {
        {RADIO_CAP_VHF_UHF, 0xFF, 145012500, 145.0125, 4, false},
        {RADIO_CAP_HF, 0xFF, 7055000, 7.055, 6, false},
        {RADIO_CAP_HF, 0, 7055000, 7055.0, 3, true},
        {0, 0xFF, 29999999, 29.999999, 6, false},
        {0, 0, 29999999, 29999.999, 3, true},
        {0, 0, 30000000, 30.0, 4, false},
    };
    Radio& radio = MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    for (const Case& c : cases) {
        // The capabilities change under an open view, so FormatFrequency has to read them on each
        // call and not keep what it saw at the start.
        radio.capabilities = c.capabilities;
        view->m_hfInMHz = c.hfInMHz;
        view->FormatFrequency(c.hz);
        EXPECT_NEAR(view->m_mainDisplay.GetValue(), c.shown, 1e-9) << c.hz;
        EXPECT_EQ(view->m_mainDisplay.GetLongProperty(seven_segment_analog::kDecimals), c.decimals) << c.hz;
        // The two lamps are checked as opposites: exactly one unit is lit for each frequency.
        EXPECT_EQ(view->m_kHzLamp.GetActive(), c.kHz ? TRUE : FALSE) << c.hz;
        EXPECT_EQ(view->m_MHzLamp.GetActive(), c.kHz ? FALSE : TRUE) << c.hz;
    }
}

TEST_F(RadioViewEntryTest, StepTextsAreShownAndReadBack) {
    // A step is shown in kHz when two decimals can hold it: 6250 becomes "6.25 kHz". 1005 would
    // need three, so it stays "1005 Hz" and nothing is lost when it is read back.
    const std::pair<DWORD, const char*> cases[] = {{500, "500 Hz"},     {5000, "5 kHz"},
                                                   {6250, "6.25 kHz"},  {8330, "8.33 kHz"},
                                                   {12500, "12.5 kHz"}, {1005, "1005 Hz"}};
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    for (auto [hz, text] : cases) {
        view->ShowTuningStep(hz);
        EXPECT_EQ(ItemText(*view, IDC_RV_STEP_ENTRY), text);
        // The argument is the value returned for unreadable text. No case has a step of 1, so
        // falling back to it cannot pass for a correct reading.
        EXPECT_EQ(view->ReadTuningStepEntry(1), hz) << text;
    }
    view->SetDlgItemText(IDC_RV_STEP_ENTRY, "a lot");
    EXPECT_EQ(view->ReadTuningStepEntry(777), 777u);
}

TEST_F(RadioViewEntryTest, TypedFrequenciesTuneOrBeepAndStayForCorrection) {
    struct Case {
        const char* text;
        UINT button;
        DWORD tuned;        // 0: refused
        std::string reason; // what the status bar says of a refusal
    };
    Radio& radio = MakeRig(RADIO_CAP_VHF_UHF, kTwoBands);
    // Built after the rig because the refusal texts contain the radio's model name. The 9999 MHz
    // case is 9,999,000,000 Hz, above the 4,294,967,295 a DWORD holds; cut to 32 bits it would
    // become 1,409,065,408.
    const Case cases[] = {
        {"27.5", IDC_RV_ENTER_MHZ, 27500000, ""},
        {"45000", IDC_RV_ENTER_KHZ, 45000000, ""},
        {"", IDC_RV_ENTER_MHZ, 0, "No frequency to tune: type one first"},
        {"12 furlongs", IDC_RV_ENTER_MHZ, 0, "\"12 furlongs\" is not a frequency"},
        // in the gap between the bands
        {"35", IDC_RV_ENTER_MHZ, 0, "35 MHz is outside the " + radio.modelName + "'s coverage"},
        {"35000", IDC_RV_ENTER_KHZ, 0, "35000 kHz is outside the " + radio.modelName + "'s coverage"},
        // more hertz than a frequency can hold
        {"9999", IDC_RV_ENTER_MHZ, 0, "9999 MHz is outside the " + radio.modelName + "'s coverage"},
    };
    ASSERT_TRUE(OpenView());
    HostIsTheMainWindow();
    for (const Case& c : cases) {
        // Each case starts again from 26 MHz with no recorded beeps and an empty status line, so
        // nothing from the case before can satisfy its checks.
        TuneVfo(26000000, 5000);
        recorder.Clear();
        host.ShowMessageFor("", 0);
        Type(c.text, c.button);
        EXPECT_EQ(MainStatusMessage(), c.reason) << c.text;
        if (c.tuned) {
            EXPECT_EQ(ByValue(Vfo().frequency), c.tuned) << c.text;
            // A tuned frequency empties the entry. A refused one leaves the text in place, and the
            // VFO stays at 26 MHz.
            EXPECT_EQ(EntryText(), "");
            EXPECT_TRUE(recorder.MessageBeeps().empty());
        } else {
            EXPECT_EQ(ByValue(Vfo().frequency), 26000000u) << c.text;
            EXPECT_EQ(EntryText(), c.text);
            EXPECT_EQ(recorder.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK}) << c.text;
        }
    }
}

TEST_F(RadioViewEntryTest, TheStepSpinnerMovesThroughTheRadiosStepsButNotWhileScanning) {
    Radio& radio = MakeRig(RADIO_CAP_VHF_UHF);
    radio.steps = kSteps;
    ASSERT_TRUE(OpenView());
    TuneVfo(145000000, 5000);
    view->ShowTuningStep(5000);

    HostIsTheMainWindow();
    view->m_scanning = 0xFF;
    // Both ways of changing the step are tried while scanning, the spinner and leaving the entry.
    // Each is refused with its own beep, hence the two beeps expected below.
    Spin(IDC_RV_STEP_SPIN, -1);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RV_STEP_ENTRY, EN_KILLFOCUS), 0);
    EXPECT_EQ(ByValue(Vfo().step), 5000u);
    EXPECT_EQ(recorder.MessageBeeps(), (std::vector<UINT>{MB_ICONASTERISK, MB_ICONASTERISK}));
    EXPECT_EQ(MainStatusMessage(), "The tuning step cannot change while the radio scans");

    view->m_scanning = 0;
    // A delta of -1 moves up the radio's list, from 5000 to 12500, and +1 moves back down. The
    // VFO, the entry's text and the saved profile value all follow.
    Spin(IDC_RV_STEP_SPIN, -1);
    EXPECT_EQ(ByValue(Vfo().step), 12500u);
    EXPECT_EQ(ItemText(*view, IDC_RV_STEP_ENTRY), "12.5 kHz");
    EXPECT_EQ(Profile("TuningStep"), 12500);
    Spin(IDC_RV_STEP_SPIN, 1);
    EXPECT_EQ(ByValue(Vfo().step), 5000u);

    view->SetDlgItemText(IDC_RV_STEP_ENTRY, "25 kHz");
    // Losing the focus is what makes the typed step take effect.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RV_STEP_ENTRY, EN_KILLFOCUS), 0);
    EXPECT_EQ(ByValue(Vfo().step), 25000u);
    view->SetDlgItemText(IDC_RV_STEP_ENTRY, "fast");
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RV_STEP_ENTRY, EN_KILLFOCUS), 0);
    EXPECT_EQ(ByValue(Vfo().step), 25000u) << "an unreadable step keeps the step";
    // The unreadable text is also replaced by the step still in force, so the entry does not go on
    // showing "fast".
    EXPECT_EQ(ItemText(*view, IDC_RV_STEP_ENTRY), "25 kHz");
}

TEST_F(RadioViewEntryTest, TheMemorySpinnerWrapsAroundTheRadiosChannels) {
    struct Case {
        WORD count;
        long from;
        int delta;
        long expected;
    };
    const Case cases[] = {
        {400, 400, -1, 1}, {400, 1, 1, 400}, {400, 17, -1, 18},
        {400, 17, 1, 16},  {0, 5, -1, 5},    {0, 5, 1, 5}, // no memories: nothing moves
    };
    Radio& radio = MakeRig(RADIO_CAP_VHF_UHF);
    // With the first memory at 1 and a count of 400 the channels run from 1 to 400. A delta of -1
    // counts up, so 400 goes to 1; +1 counts down, so 1 goes to 400.
    radio.firstMemory = 1;
    ASSERT_TRUE(OpenView());
    for (const Case& c : cases) {
        radio.memoryChannels = c.count;
        view->m_memoryDisplay.SetValue(c.from);
        Spin(IDC_RV_MEMORY_SPIN, c.delta);
        EXPECT_EQ(view->m_memoryDisplay.GetValue(), c.expected)
            << c.count << ": " << c.from << " " << c.delta;
    }
    // Left by the last case that moved, 17 to 16. The two cases without memories after it show 5
    // but store nothing.
    EXPECT_EQ(Profile("MemoryChannel"), 16);
}

TEST_F(RadioViewEntryTest, DocumentHintsThatChangeTheProgramMarkAnEditPending) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    CCmdTarget object; // any object
    // The values sit on both sides of the limits: 999 and 1073 leave the flag clear, 1000, 1072
    // and 1111 set it. The tick is stamped for all five, pending or not.
    for (auto [hint, pending] :
         {std::pair<LPARAM, BYTE>{999, 0}, {1073, 0}, {1000, 0xFF}, {1072, 0xFF}, {1111, 0xFF}}) {
        view->m_editPending = 0;
        view->m_lastEditTick = 0;
        view->OnUpdate(nullptr, hint, &object);
        EXPECT_EQ(view->m_editPending, pending) << hint;
        EXPECT_NE(view->m_lastEditTick, 0u) << hint;
    }
    view->m_editPending = 0;
    // Hint 1000 marked an edit in the loop above. Without an object it must not.
    view->OnUpdate(nullptr, 1000, nullptr);
    EXPECT_EQ(view->m_editPending, 0);
}

TEST_F(RadioViewEntryTest, TheFrequencyEntryIsWhiteWhileFocusedAndMenuColouredOtherwise) {
    MakeRig(RADIO_CAP_VHF_UHF);
    ASSERT_TRUE(OpenView());
    CFreqEdit& entry = view->m_frequencyEntry;
    // Sends the focus notification as the control would, with its window handle in the LPARAM, so
    // no real keyboard focus is needed.
    const auto notify = [&](UINT code) {
        view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RV_FREQUENCY_ENTRY, code), LPARAM(entry.GetSafeHwnd()));
    };
    notify(EN_SETFOCUS);
    EXPECT_EQ(entry.m_focused, 0xFF);
    EXPECT_EQ(CBrush::FromHandle(entry.CtlColor(nullptr, 0))->GetColor(), 0xFFFFFFu);
    notify(EN_KILLFOCUS);
    EXPECT_EQ(entry.m_focused, 0);
    // System colour 4 is COLOR_MENU. The colour is read back from the brush that CtlColor returns.
    EXPECT_EQ(CBrush::FromHandle(entry.CtlColor(nullptr, 0))->GetColor(), GetSysColor(4));
}

} // namespace

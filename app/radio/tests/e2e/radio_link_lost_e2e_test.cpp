// A pulled cable under a scanning radio window: the program runs on the sample configuration
// with a PCR-1000 emulator behind a serial adapter's stable name (a link to its pseudo-terminal,
// as /dev/serial/by-id gives one). When the emulator ends and the name goes with it, the window
// shows the redial wait; when the port is still gone after the wait, it says the radio is not
// answering instead of showing the last live state; once the radio is back, it scans again.
// The wait's 20 seconds are its timer's ticks, which the test gives it.
#include "../../../shell/tests/ui_environment.h"

#include "mfc/refusal.h"
#include "radio/RadioFrame.h"
#include "radio/opto_pcr_views.h"
#include "radio/radioview.h"
#include "radio/re_dial_wait.h"
#include "radio/tests/e2e/serial_adapter.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/pcr_emulator.h"
#include "testing/sample_program_fixture.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRigName = "PCR1000-3";
// A second radio of the same kind, for radios lost at once.
constexpr const char* kSecondRigName = "PCR1000-7";
constexpr int kPcr1000 = 38;

std::unique_ptr<SerialAdapter<PcrEmulator>> MakeAdapter(const char* model) {
    return std::make_unique<SerialAdapter<PcrEmulator>>(model,
                                                        [] { return std::make_unique<PcrEmulator>(9600); });
}

class PulledCableProgram : public ::testing::Environment {
public:
    void SetUp() override {
        adapter = MakeAdapter("Radio_PCR1000");
        secondAdapter = MakeAdapter("Radio_PCR1000_B");
        adapter->PlugIn();
        secondAdapter->PlugIn();
        started = program.Start({{kRigName, kPcr1000, "COM21", adapter->Name(), "9600"},
                                 {kSecondRigName, kPcr1000, "COM22", secondAdapter->Name(), "9600"}});
    }
    void TearDown() override {
        program.Stop();
        adapter.reset();
        secondAdapter.reset();
    }
    static inline SampleProgram program;
    static inline std::unique_ptr<SerialAdapter<PcrEmulator>> adapter;
    static inline std::unique_ptr<SerialAdapter<PcrEmulator>> secondAdapter;
    static inline bool started = false;
};

::testing::Environment* const pulled_cable_program =
    ::testing::AddGlobalTestEnvironment(new PulledCableProgram);

class PulledCableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PulledCableProgram::started);
        rig = FindRigByName(kRigName);
        ASSERT_NE(rig, nullptr);
    }
    void TearDown() override {
        if (frame && *alive && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
        app().chosenRigs.fill(nullptr);
    }
    static CVeltrimApp& app() { return *PulledCableProgram::program.app; }
    static SerialAdapter<PcrEmulator>& adapter() { return *PulledCableProgram::adapter; }

    // The radio window on a rig's first scan list, as Radio Control opens it.
    static CRadioFrame* OpenRadioControl(Rig* radio) {
        const std::string path = CScanApp::GetScanApp()->MakeDocPath(radio->FileStem() + ".qws");
        if (radio->CheckScanList(int(IDR_RADIO_CONTROL), path) != 0) radio->CreateEzSearchList(nullptr);
        return PulledCableProgram::program.OpenRadioWindow(radio, path);
    }
    void Open() {
        frame = OpenRadioControl(rig);
        ASSERT_NE(frame, nullptr);
        alive = frame->LifeToken();
        view = frame->GetRadioView();
        ASSERT_NE(view, nullptr);
    }
    // The engine scans (the window opened in the browsing view, paused).
    void Scan() {
        ASSERT_TRUE(rig->IsEngineOpenFor(frame)) << "the radio opened";
        engine_command_block block{};
        block.op = ECMD_SET_MODE;
        block.arg = 1;
        ASSERT_EQ(rig->EngineCommand(&block), 0u);
        ASSERT_TRUE(RunUntil([&] { return view->m_scanning != 0; }, 10000)) << "it scans";
    }
    bool Lit(int lamp) const { return view->m_statusLamps[std::size_t(lamp)].GetActive() != FALSE; }
    // The operator's Resume, as the click arrives: through the window's message queue.
    void ClickResume() { ::PostMessage(frame->m_hWnd, WM_COMMAND, ID_RESUME_SCANNING, 0); }
    // The window scans by itself, its HOLD lamp out.
    void ExpectScanning() {
        scan_engine status{};
        ASSERT_TRUE(RunUntil([&] { return view->m_scanning != 0 && !Lit(1); }, 10000))
            << "left on HOLD: mode " << (rig->EngineStatus(&status) == 0 ? int(status.mode) : -1);
        EXPECT_TRUE(Lit(0));
    }

    // What the window showed while the redial wait ran, the wait given its ticks at once.
    struct DuringTheWait {
        bool shown = false;
        bool engine = true;
        CString caption;
        bool scanLamp = true;
        bool squelchLamp = true;
    };
    void RedialAfterThePull(DuringTheWait& seen, bool plugInDuringTheWait) {
        WhenShown<CReDialWait>([this, &seen, plugInDuringTheWait](CReDialWait& wait) {
            seen.shown = true;
            seen.engine = rig->IsEngineOpen() != FALSE;
            seen.caption = view->m_shownCaption;
            seen.scanLamp = Lit(0);
            seen.squelchLamp = Lit(3);
            if (plugInDuringTheWait) adapter().PlugIn();
            for (int i = 0; i < kReDialTicks; ++i)
                wait.SendMessage(WM_TIMER, kReDialTimer, 0);
        });
        adapter().Pull();
        // The resume after the wait opens the radio again, inside the message that brought
        // the loss: once the wait was shown, all of it is over.
        ASSERT_TRUE(RunUntil([&] { return seen.shown; }, 15000)) << "no redial wait";
        ProcessPendingEvents();
    }

    // The second radio's window beside the first, its engine open.
    void OpenSecond() {
        second = FindRigByName(kSecondRigName);
        ASSERT_NE(second, nullptr);
        other = OpenRadioControl(second);
        ASSERT_NE(other, nullptr);
        otherAlive = other->LifeToken();
        ASSERT_TRUE(second->IsEngineOpenFor(other));
    }
    // Both cables are pulled; once both redial waits are up, `look` sees them (`poll` looks
    // for them), then each wait is given its ticks.
    static void PullBoth(QTimer& poll, std::function<void(const std::vector<CReDialWait*>&)> look = {}) {
        QObject::connect(&poll, &QTimer::timeout, [&poll, look] {
            std::vector<CReDialWait*> waits;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* wait = dynamic_cast<CReDialWait*>(CWnd::FromWidget(widget));
                    wait && widget->isVisible())
                    waits.push_back(wait);
            if (waits.size() < 2) return;
            poll.stop();
            if (look) look(waits);
            for (CReDialWait* wait : waits)
                for (int i = 0; i < kReDialTicks; ++i)
                    wait->SendMessage(WM_TIMER, kReDialTimer, 0);
        });
        poll.start(10);
        adapter().Pull();
        PulledCableProgram::secondAdapter->Pull();
    }
    // The second window closed and both cables back.
    void CloseSecondAndPlugBothIn() {
        if (*otherAlive && other->GetSafeHwnd()) other->DestroyWindow();
        adapter().PlugIn();
        PulledCableProgram::secondAdapter->PlugIn();
        ProcessPendingEvents();
    }

    Rig* rig = nullptr;
    CRadioFrame* frame = nullptr;
    CRadioView* view = nullptr;
    std::shared_ptr<const bool> alive;
    Rig* second = nullptr;
    CRadioFrame* other = nullptr;
    std::shared_ptr<const bool> otherAlive;
};

TEST_F(PulledCableTest, TheWindowRedialsSaysTheRadioIsNotAnsweringAndScansOnceItIsBack) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(RunUntil([&] { return Lit(1); }, 10000)) << "a window opened to browse starts on HOLD";
    ASSERT_NO_FATAL_FAILURE(Scan());
    DialogRecorder& boxes = *PulledCableProgram::program.boxes;
    boxes.Clear();

    // The cable is pulled and stays out: the wait runs with the engine gone and the panel no
    // longer live; the restart after it fails, and the panel says the radio is not answering.
    DuringTheWait seen;
    ASSERT_NO_FATAL_FAILURE(RedialAfterThePull(seen, false));
    EXPECT_FALSE(seen.engine);
    EXPECT_EQ(seen.caption, CString("Link lost"));
    EXPECT_FALSE(seen.scanLamp);
    EXPECT_FALSE(seen.squelchLamp);
    ASSERT_TRUE(*alive);
    EXPECT_FALSE(rig->IsEngineOpen());
    EXPECT_TRUE(frame->m_notAnswering);
    EXPECT_EQ(view->m_shownCaption, CString("Not answering"));
    EXPECT_FALSE(Lit(0));
    EXPECT_FALSE(Lit(3));
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "the restart's failure, as opening a missing port tells it";
    EXPECT_NE(boxes.Boxes()[0].text.find("Engine Open"), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_NE(boxes.Boxes()[0].text.find("Status: 0xC002"), std::string::npos) << boxes.Boxes()[0].text;

    // A typed frequency is refused, not shown as tuned.
    const DWORD shown = view->m_vfo[view->m_activeVfo].frequency;
    view->m_frequencyEntry.SetWindowText("7.2");
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RV_ENTER_MHZ, BN_CLICKED), 0);
    EXPECT_EQ(LastRefusal(), std::string(kRigName) + " is not answering: Resume Scanning tries it again");
    EXPECT_EQ(view->m_vfo[view->m_activeVfo].frequency, shown);

    // The cable is back: one Resume Scanning starts the radio scanning (not on HOLD, as a
    // window just opened to browse), and the panel is live again.
    adapter().PlugIn();
    ClickResume();
    ASSERT_NO_FATAL_FAILURE(ExpectScanning());
    EXPECT_FALSE(frame->m_notAnswering);
    EXPECT_NE(view->m_shownCaption, CString("Not answering"));

    // Pulled again and back within the wait: the wait ends in a normal resume.
    boxes.Clear();
    DuringTheWait again;
    ASSERT_NO_FATAL_FAILURE(RedialAfterThePull(again, true));
    EXPECT_FALSE(again.engine);
    ASSERT_TRUE(*alive);
    EXPECT_TRUE(rig->IsEngineOpenFor(frame)) << "the wait ended in a resume";
    EXPECT_FALSE(frame->m_notAnswering);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
    ASSERT_NO_FATAL_FAILURE(ExpectScanning());
}

// A radio that is not answering takes nothing from its panel: each control that would tune it is
// refused as VFO 1 is, and the panel goes on showing what is true: its switches and buttons as
// they were, the line still saying that the radio is not answering.
TEST_F(PulledCableTest, ThePanelOfARadioNotAnsweringRefusesWhatWouldTuneIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Scan());
    DuringTheWait seen;
    ASSERT_NO_FATAL_FAILURE(RedialAfterThePull(seen, false));
    ASSERT_TRUE(*alive);
    ASSERT_TRUE(frame->m_notAnswering);
    ASSERT_EQ(view->m_shownCaption, CString("Not answering"));
    auto* panel = dynamic_cast<CPCR1000View*>(view);
    ASSERT_NE(panel, nullptr);

    const scan_vfo_record before = view->m_vfo[view->m_activeVfo];
    const BYTE activeBefore = view->m_activeVfo;
    const long modeShown = panel->m_modeSlider.GetPosition();
    const long filterShown = panel->m_filterSlider.GetPosition();
    const long fm = CPCR1000View::kModes.PositionOf(MOD_FM);
    CXTPButton* const buttons[] = {&panel->m_agc,       &panel->m_attenuator, &panel->m_noiseBlanker,
                                   &panel->m_autoNotch, &panel->m_dsp,        &panel->m_tone};
    std::vector<int> checks;
    for (CXTPButton* button : buttons)
        checks.push_back(button->GetCheck());
    const auto command = [&](UINT id) { view->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
    // The operator moves a switch: it takes the position, then tells of the change.
    const auto choose = [](CiSwitchSliderX& slider, long position) {
        slider.SetPositionNoEvent(position);
        slider.FireControlEvent(switch_slider::kEventPositionChange, {});
    };
    struct Control {
        const char* name;
        std::function<void()> use;
    };
    const Control controls[] = {
        {"VFO 1", [&] { command(IDC_RV_VFO1); }},
        {"mode", [&] { choose(panel->m_modeSlider, modeShown == fm ? fm + 1 : fm); }},
        {"filter", [&] { choose(panel->m_filterSlider, filterShown == 0 ? 1 : 0); }},
        {"AGC", [&] { command(IDC_PCR_AGC); }},
        {"attenuator", [&] { command(IDC_PCR_ATTENUATOR); }},
        {"noise blanker", [&] { command(IDC_PCR_NOISE_BLANKER); }},
        {"auto notch", [&] { command(IDC_PCR_AUTO_NOTCH); }},
        {"DSP", [&] { command(IDC_PCR_DSP); }},
        {"tone", [&] { command(IDC_PCR_TONE); }},
    };
    for (const Control& control : controls) {
        const unsigned refusals = RefusalsShown();
        control.use();
        ProcessPendingEvents();
        EXPECT_EQ(RefusalsShown(), refusals + 1) << control.name;
        EXPECT_EQ(LastRefusal(), std::string("Refused: ") + kRigName + " is not running in this window")
            << control.name;
        EXPECT_EQ(view->m_activeVfo, activeBefore) << control.name;
        EXPECT_EQ(std::memcmp(&view->m_vfo[view->m_activeVfo], &before, sizeof before), 0) << control.name;
        EXPECT_EQ(panel->m_modeSlider.GetPosition(), modeShown) << control.name;
        EXPECT_EQ(panel->m_filterSlider.GetPosition(), filterShown) << control.name;
        for (std::size_t i = 0; i < checks.size(); ++i)
            EXPECT_EQ(buttons[i]->GetCheck(), checks[i]) << control.name << ": button " << i;
        EXPECT_EQ(view->m_shownCaption, CString("Not answering")) << control.name;
    }
    adapter().PlugIn();
}

// Two radios lost at once: each window shows its own wait, over its own window and clear of
// the other's, and each failed restart says which radio it is about.
TEST_F(PulledCableTest, RadiosLostAtOnceEachShowTheirOwnWaitAndFailure) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_NO_FATAL_FAILURE(OpenSecond());
    DialogRecorder& boxes = *PulledCableProgram::program.boxes;
    boxes.Clear();

    // Once both waits are up, each is looked at and given its ticks.
    struct Seen {
        std::string name;
        QRect place;
    };
    std::vector<Seen> seen;
    QTimer poll;
    PullBoth(poll, [&seen](const std::vector<CReDialWait*>& waits) {
        for (CReDialWait* wait : waits) {
            CString name;
            wait->GetDlgItemText(IDC_REDIAL_NAME, name);
            seen.push_back({std::string(name), wait->GetWidget()->frameGeometry()});
        }
    });
    ASSERT_TRUE(RunUntil([&] { return !seen.empty() && boxes.Boxes().size() >= 2; }, 20000))
        << "the two waits and the two failures";
    ProcessPendingEvents();

    ASSERT_EQ(seen.size(), 2u);
    std::vector<std::string> names{seen[0].name, seen[1].name};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kRigName, kSecondRigName}));
    EXPECT_FALSE(seen[0].place.intersects(seen[1].place))
        << "one wait covers the other: " << seen[0].place.x() << "," << seen[0].place.y() << " and "
        << seen[1].place.x() << "," << seen[1].place.y();
    const std::vector<DialogRecorder::Box> failures = boxes.Boxes();
    ASSERT_EQ(failures.size(), 2u);
    std::vector<std::string> named;
    for (const DialogRecorder::Box& box : failures) {
        EXPECT_NE(box.text.find("Engine Open"), std::string::npos) << box.text;
        for (const char* name : {kRigName, kSecondRigName})
            if (box.text.find(std::string(name) + ":") != std::string::npos) named.push_back(name);
    }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<std::string>{kRigName, kSecondRigName})) << "each failure names its radio";

    CloseSecondAndPlugBothIn();
}

// Two radios lost together while the operator leaves the first failure's box unanswered: the
// second radio's failure shows at once over it, not once the first box is answered (its
// wait's end used to wait for the nested loops above it to return).
TEST_F(PulledCableTest, ARadiosFailureShowsWhileAnotherRadiosBoxIsStillUp) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Scan());
    ASSERT_NO_FATAL_FAILURE(OpenSecond());

    // The first box is left up until the second shows (or the limit passes).
    std::vector<std::string> shown;
    bool secondOverFirst = false;
    const MessageBoxHook recorder =
        SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
            shown.push_back(text);
            if (shown.size() == 1) secondOverFirst = RunUntil([&] { return shown.size() >= 2; }, 20000);
            return IDOK;
        });
    QTimer poll;
    PullBoth(poll);
    const bool both = RunUntil([&] { return shown.size() >= 2; }, 40000);
    poll.stop();
    ProcessPendingEvents();
    SetMessageBoxHook(recorder);

    ASSERT_TRUE(both) << "the two failures";
    EXPECT_TRUE(secondOverFirst) << "the second failure waited for the first box to be answered";
    for (const std::string& text : shown)
        EXPECT_NE(text.find("Engine Open"), std::string::npos) << text;

    CloseSecondAndPlugBothIn();
}

} // namespace

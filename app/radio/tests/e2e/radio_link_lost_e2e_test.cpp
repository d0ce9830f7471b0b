// A pulled cable under a scanning radio window: the program runs on the sample configuration
// with a PCR-1000 emulator behind a serial adapter's stable name (a link to its pseudo-terminal,
// as /dev/serial/by-id gives one). When the emulator ends and the name goes with it, the window
// shows the redial wait; when the port is still gone after the wait, it says the radio is not
// answering instead of showing the last live state; once the radio is back, it scans again.
// The wait's 20 seconds are its timer's ticks, which the test gives it. A radio of each model
// panel whose cable is out from the start shows how each panel refuses while its radio does not
// run.
#include "../../../shell/tests/ui_environment.h"

#include "mfc/dialog.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "mfc/win_app.h"
#include "radio/RadioFrame.h"
#include "radio/control_roles.h"
#include "radio/mini_status.h"
#include "radio/model_views.h"
#include "radio/opto_pcr_views.h"
#include "radio/radioview.h"
#include "radio/re_dial_wait.h"
#include "radio/tests/e2e/serial_adapter.h"
#include "radio/tests/panel_state.h"
#include "radio/tests/radio_frame_tabs.h"
#include "radio/vfo_view.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/pcr_emulator.h"
#include "testing/sample_program_fixture.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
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

// A radio whose cable is out from the start: its port names a device that is not there, so its
// window opens on a radio that does not run. Its type is set to each model panel's in turn.
constexpr const char* kCableOutRigName = "RECEIVER-11";
struct ModelPanel {
    int type;
    const char* view;
};
constexpr ModelPanel kModelPanels[] = {
    {14, "CAR3000View"},       {18, "CAR8000View"}, {36, "CAR8200View"},  {30, "CAR5000View"},
    {78, "CAROneView"},        {28, "CR8500View"},  {8, "CR9000View"},    {6, "CR7100View"},
    {4, "COptoScanView"},      {44, "CPCR100View"}, {37, "CR10View"},     {97, "CR20View"},
    {10, "CNRD535View"},       {98, "CR75View"},    {41, "COptoComView"}, {102, "CPCR1500View"},
    {108, "CPCR2500MainView"},
};

class PulledCableProgram : public ::testing::Environment {
public:
    void SetUp() override {
        adapter = MakeAdapter("Radio_PCR1000");
        secondAdapter = MakeAdapter("Radio_PCR1000_B");
        adapter->PlugIn();
        secondAdapter->PlugIn();
        char folder[] = "/tmp/veltrim-cable-out-XXXXXX";
        if (::mkdtemp(folder)) cablesOut = folder;
        const std::string noDevice = cablesOut + "/usb-" + kCableOutRigName + "-if00";
        started = !cablesOut.empty() &&
                  program.Start({{kRigName, kPcr1000, "COM21", adapter->Name(), "9600"},
                                 {kSecondRigName, kPcr1000, "COM22", secondAdapter->Name(), "9600"},
                                 {kCableOutRigName, kPcr1000, "COM23", noDevice, "9600"}});
    }
    void TearDown() override {
        program.Stop();
        adapter.reset();
        secondAdapter.reset();
        std::error_code ignored;
        if (!cablesOut.empty()) std::filesystem::remove_all(cablesOut, ignored);
    }
    static inline SampleProgram program;
    static inline std::unique_ptr<SerialAdapter<PcrEmulator>> adapter;
    static inline std::unique_ptr<SerialAdapter<PcrEmulator>> secondAdapter;
    // The folder where the radio whose cable is out would be, were it in.
    static inline std::string cablesOut;
    static inline bool started = false;
};

// ---- The operator's use of a panel's controls ----

// The controls the operator sets the radio with, as their roles give them, of the kinds this
// test knows how to use; knobs are pressed, not set, and only some take the radio over when
// pressed.
bool SetsTheRadio(const DialogControlTemplate& item) {
    if (RoleOfControl(item.id) != ControlRole::ReachesDevice) return false;
    static const std::string kKinds[] = {"TiSwitchSlider", "TiSwitchRocker", "TiSwitchToggle",
                                         "TiModeComboBox", "ComboBox",       "Button"};
    return std::find(std::begin(kKinds), std::end(kKinds), item.className) != std::end(kKinds);
}

// The operator uses a control of the panel as its kind is used: a switch to its next position,
// a rocker over, a list to its next entry, a button clicked.
void UseControl(CRadioView& view, const DialogControlTemplate& item) {
    CWnd* control = view.GetDlgItem(int(item.id));
    ASSERT_NE(control, nullptr);
    const std::string& kind = item.className;
    auto* instrument = dynamic_cast<CInstrumentCtrl*>(control);
    if (instrument && kind == "TiSwitchSlider") {
        const long count = std::max(1L, instrument->GetLongProperty(switch_slider::kPositionCount));
        const long next = (instrument->GetLongProperty(switch_slider::kPosition) + 1) % count;
        instrument->InvokeMethod(switch_slider::kSetPositionNoEvent, {(long long)next});
        EXPECT_TRUE(instrument->FireControlEvent(switch_slider::kEventPositionChange, {}))
            << "nothing took it";
    } else if (instrument && (kind == "TiSwitchRocker" || kind == "TiSwitchToggle")) {
        instrument->SetBoolProperty(switch_toggle::kActive,
                                    !instrument->GetBoolProperty(switch_toggle::kActive));
        EXPECT_TRUE(instrument->FireControlEvent(switch_toggle::kEventClick, {})) << "nothing took it";
    } else if (instrument && kind == "TiModeComboBox") {
        const long count = std::max(1L, instrument->GetLongProperty(mode_combo::kItemCount));
        instrument->SetLongProperty(mode_combo::kSelectedValue,
                                    (instrument->GetLongProperty(mode_combo::kSelectedValue) + 1) % count);
        EXPECT_TRUE(instrument->FireControlEvent(mode_combo::kEventChange, {})) << "nothing took it";
    } else if (auto* list = dynamic_cast<CComboBox*>(control)) {
        list->SetCurSel((list->GetCurSel() + 1) % std::max(1, list->GetCount()));
        view.SendMessage(WM_COMMAND, MAKEWPARAM(item.id, CBN_SELCHANGE), LPARAM(control->m_hWnd));
    } else {
        view.SendMessage(WM_COMMAND, MAKEWPARAM(item.id, BN_CLICKED), LPARAM(control->m_hWnd));
    }
}

// `use` is refused as a radio that does not run refuses the window's commands, told once with
// `reason`, and leaves the window as it was.
void ExpectRefused(CRadioView& view, const std::string& reason, const std::string& name,
                   const std::function<void()>& use) {
    SCOPED_TRACE(name);
    const WindowState before(view);
    const unsigned refusals = RefusalsShown();
    use();
    ProcessPendingEvents();
    EXPECT_EQ(RefusalsShown(), refusals + 1);
    EXPECT_EQ(LastRefusal(), reason);
    const std::string changed = ChangedBetween(before, WindowState(view));
    EXPECT_TRUE(changed.empty()) << "the window changed:" << changed;
}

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

// The mini status window shows the frequency the panel shows, from the one reading of it, with the
// radio up (on HOLD, then scanning) and down (its cable pulled), and when it is opened on a radio
// that is down: never the VFO record the panel does not show.
TEST_F(PulledCableTest, TheMiniWindowShowsThePanelsFrequencyWithTheRadioUpAndDown) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(RunUntil([&] { return Lit(1); }, 10000)) << "a window opened to browse starts on HOLD";
    frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    auto* mini = dynamic_cast<CMiniStatus*>(frame->MiniStatusRole());
    ASSERT_NE(mini, nullptr);
    const auto same = [&] { return mini->Bar().m_frequency.GetValue() == view->m_mainDisplay.GetValue(); };
    ProcessPendingEvents();
    EXPECT_TRUE(same()) << "on HOLD: the window " << mini->Bar().m_frequency.GetValue() << ", the panel "
                        << view->m_mainDisplay.GetValue();

    // Scanning: every refresh shows both the same channel.
    ASSERT_NO_FATAL_FAILURE(Scan());
    std::set<double> seen;
    ASSERT_TRUE(RunUntil(
        [&] {
            EXPECT_TRUE(same()) << "scanning: the window " << mini->Bar().m_frequency.GetValue()
                                << ", the panel " << view->m_mainDisplay.GetValue();
            seen.insert(view->m_mainDisplay.GetValue());
            return seen.size() >= 3;
        },
        15000))
        << "the scan showed no three channels";

    // The cable pulled: the radio is not answering, and both keep what it last reported.
    DuringTheWait lost;
    ASSERT_NO_FATAL_FAILURE(RedialAfterThePull(lost, false));
    ASSERT_TRUE(*alive);
    ASSERT_TRUE(frame->m_notAnswering);
    mini = dynamic_cast<CMiniStatus*>(frame->MiniStatusRole());
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(same()) << "not answering: the window " << mini->Bar().m_frequency.GetValue()
                        << ", the panel " << view->m_mainDisplay.GetValue();
    EXPECT_FALSE(mini->Bar().m_scanning.GetActive()) << "the SCAN lamp is lit under Not answering";

    // Opened again on the radio that is down.
    frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    ASSERT_EQ(frame->MiniStatusRole(), nullptr);
    frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    mini = dynamic_cast<CMiniStatus*>(frame->MiniStatusRole());
    ASSERT_NE(mini, nullptr);
    ProcessPendingEvents();
    EXPECT_TRUE(same()) << "opened on the radio down: the window " << mini->Bar().m_frequency.GetValue()
                        << ", the panel " << view->m_mainDisplay.GetValue();
    EXPECT_FALSE(mini->Bar().m_scanning.GetActive());
    frame->SendMessage(WM_COMMAND, ID_RADIO_MINI_STATUS, 0);
    adapter().PlugIn();
}

// A radio that is not answering takes nothing from its panel: each control that would tune it is
// refused as VFO 1 is, and the panel goes on showing what is true: its switches and buttons as
// they were, the line still saying that the radio is not answering. So are the tuning controls,
// the memory buttons, the caption's text (the VFO's), a tune asked by another window and the VFO
// tab's scan. What changes only the window (the step spinner, a store into a VFO by right-click)
// is taken, untold.
TEST_F(PulledCableTest, ThePanelOfARadioNotAnsweringRefusesWhatWouldTuneIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Scan());
    auto* panel = dynamic_cast<CPCR1000View*>(view);
    ASSERT_NE(panel, nullptr);
    // The panel follows the scan before the cable is pulled: it shows the radio's record, not
    // what it showed before the scan's first refreshes (a window's own tuning holds them off).
    ASSERT_TRUE(RunUntil(
        [&] {
            const scan_vfo_record& radio = view->m_device.current_vfo;
            return !view->m_vfoMode && !view->m_resumePending &&
                   panel->m_modeSlider.GetPosition() == CPCR1000View::kModes.PositionOf(radio.modulation) &&
                   panel->m_filterSlider.GetPosition() == model_view::Reduce(radio.bandwidth, 5);
        },
        10000))
        << "the panel shows mode " << panel->m_modeSlider.GetPosition() << " and filter "
        << panel->m_filterSlider.GetPosition();
    DuringTheWait seen;
    ASSERT_NO_FATAL_FAILURE(RedialAfterThePull(seen, false));
    ASSERT_TRUE(*alive);
    ASSERT_TRUE(frame->m_notAnswering);
    ASSERT_EQ(view->m_shownCaption, CString("Not answering"));

    const long fm = CPCR1000View::kModes.PositionOf(MOD_FM);
    const auto command = [&](UINT id) { view->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
    // The operator moves a switch: it takes the position, then tells of the change.
    const auto choose = [](CiSwitchSliderX& slider, long position) {
        slider.SetPositionNoEvent(position);
        slider.FireControlEvent(switch_slider::kEventPositionChange, {});
    };
    // A band dialog would wait for its answer: one opened is cancelled as soon as it shows.
    const auto cancelShownDialog = [] {
        QTimer::singleShot(0, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = modal ? dynamic_cast<CDialog*>(CWnd::FromWidget(modal)) : nullptr)
                dialog->EndDialog(IDCANCEL);
        });
    };
    short upKey = VK_UP;
    CVFOView* vfoTab = TabOf<CVFOView>(*frame);
    ASSERT_NE(vfoTab, nullptr);
    struct Control {
        const char* name;
        std::function<void()> use;
    };
    const Control controls[] = {
        {"VFO 1", [&] { command(IDC_RV_VFO1); }},
        {"mode", [&] { choose(panel->m_modeSlider, panel->m_modeSlider.GetPosition() == fm ? fm + 1 : fm); }},
        {"filter", [&] { choose(panel->m_filterSlider, panel->m_filterSlider.GetPosition() == 0 ? 1 : 0); }},
        {"AGC", [&] { command(IDC_PCR_AGC); }},
        {"attenuator", [&] { command(IDC_PCR_ATTENUATOR); }},
        {"noise blanker", [&] { command(IDC_PCR_NOISE_BLANKER); }},
        {"auto notch", [&] { command(IDC_PCR_AUTO_NOTCH); }},
        {"DSP", [&] { command(IDC_PCR_DSP); }},
        {"tone", [&] { command(IDC_PCR_TONE); }},
        {"IF shift knob pressed",
         [&] { panel->m_pIFShiftKnob->FireControlEvent(knob::kEventMouseDown, {}); }},
        {"tuning knob turned",
         [&] {
             view->m_tuningKnob.SetPositionNoEvent(view->m_tuningKnob.GetPosition() + 5000);
             view->m_tuningKnob.FireControlEvent(knob::kEventPositionChange, {});
         }},
        {"arrow key on the knob",
         [&] {
             view->m_tuningKnob.FireControlEvent(knob::kEventKeyDown, {static_cast<void*>(&upKey), 0LL});
         }},
        {"step up pressed",
         [&] {
             view->m_stepUp.FireControlEvent(led_rectangle::kEventMouseDown, {1LL, 0LL, 3LL, 3LL});
             view->m_stepUp.FireControlEvent(led_rectangle::kEventMouseUp, {1LL, 0LL, 3LL, 3LL});
         }},
        {"quick tune step", [&] { view->SendMessage(WM_RADIO_STEP, 5000, 0); }},
        {"snap to the band step", [&] { command(IDC_RV_SNAP_BAND_STEP); }},
        {"snap to the tuning step", [&] { command(IDC_RV_SNAP_TUNING_STEP); }},
        {"select band",
         [&] {
             cancelShownDialog();
             command(IDC_RV_SELECT_BAND);
         }},
        {"memory write", [&] { command(IDC_RV_MEMORY_WRITE); }},
        {"memory read", [&] { command(IDC_RV_MEMORY_READ); }},
        {"a tune asked by another window", [&] { frame->SendMessage(WM_RADIO_TUNE, 7200000, 0); }},
        {"the caption's text entered (the VFO's text)",
         [&] {
             view->m_captionEdit.SetText("Tower");
             view->m_captionEdit.FireControlEvent(edit::kEventEntered, {});
         }},
        {"the VFO tab's scan", [&] { vfoTab->SendMessage(WM_COMMAND, IDC_VFO_START, 0); }},
    };
    for (const Control& control : controls)
        ExpectRefused(*view, NotAnswering(kRigName), control.name, control.use);
    EXPECT_EQ(view->m_shownCaption, CString("Not answering"));

    // The step spinner changes only the window's tuning step, as its form declares: it passes.
    const unsigned refusals = RefusalsShown();
    const DWORD step = view->m_vfo[view->m_activeVfo].step;
    NMUPDOWN spin{};
    spin.hdr.hwndFrom = view->GetDlgItem(IDC_RV_STEP_SPIN)->GetSafeHwnd();
    spin.hdr.idFrom = IDC_RV_STEP_SPIN;
    spin.hdr.code = UDN_DELTAPOS;
    spin.iDelta = -1;
    view->SendMessage(WM_NOTIFY, IDC_RV_STEP_SPIN, reinterpret_cast<LPARAM>(&spin));
    EXPECT_EQ(RefusalsShown(), refusals) << LastRefusal();
    EXPECT_NE(view->m_vfo[view->m_activeVfo].step, step) << "the step did not change";
    // So does a store into a VFO by right-click: VFO 3 takes what the panel shows.
    view->m_vfoButtons[2].FireControlEvent(CButton::kEventMouseDown, {2LL, 0LL, 3LL, 3LL});
    EXPECT_EQ(RefusalsShown(), refusals) << LastRefusal();
    EXPECT_EQ(view->m_vfo[3].frequency, view->m_shownFrequency) << "VFO 3 did not take the store";
    EXPECT_DOUBLE_EQ(view->m_mainDisplay.GetValue(), view->m_vfo[3].frequency / 1e6)
        << "VFO 3 took a frequency the panel does not show";
    adapter().PlugIn();

    // The next session's window opens with VFO 3 as it was stored: what the panel showed.
    const DWORD shown = view->m_shownFrequency;
    frame->DestroyWindow();
    ProcessPendingEvents();
    ASSERT_FALSE(*alive);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(view->m_vfo[3].frequency, shown) << "the window opened again on another VFO 3";
}

// A radio lost while the operator tuned it by hand on VFO 2: the VFO tab's edits of VFO 2 would
// retune it and are refused as the panel's controls are, the tab showing VFO 2 again; VFO 3,
// which tunes nothing, still takes an edit.
TEST_F(PulledCableTest, TheVfoTabRefusesToRetuneARadioNotAnswering) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Scan());
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RV_VFO1 + 1, BN_CLICKED), 0);
    ASSERT_EQ(view->m_activeVfo, 2);
    ASSERT_NE(view->m_vfoMode, 0);
    DuringTheWait seen;
    ASSERT_NO_FATAL_FAILURE(RedialAfterThePull(seen, false));
    ASSERT_TRUE(*alive);
    ASSERT_TRUE(frame->m_notAnswering);
    ASSERT_EQ(view->m_activeVfo, 2);
    CVFOView* tab = TabOf<CVFOView>(*frame);
    ASSERT_NE(tab, nullptr);
    const auto otherMode = [&](int n) {
        return view->m_vfo[std::size_t(n)].modulation == MOD_AM ? MOD_FM : MOD_AM;
    };

    ExpectRefused(*view, NotAnswering(kRigName), "VFO 2's mode", [&] {
        tab->m_modes[1].SetSelectedItemValue(otherMode(2));
        tab->m_modes[1].FireControlEvent(mode_combo::kEventChange, {});
    });
    EXPECT_EQ(tab->m_modes[1].GetSelectedItemValue(), view->m_vfo[2].modulation)
        << "the tab shows VFO 2 again";
    ExpectRefused(*view, NotAnswering(kRigName), "VFO 2's text", [&] {
        tab->m_info[1].SetText("Tower");
        tab->m_info[1].FireControlEvent(edit::kEventEntered, {});
    });
    ExpectRefused(*view, NotAnswering(kRigName), "VFO 2's frequency", [&] {
        tab->m_frequency[1].SetValue(145.5);
        tab->m_frequency[1].FireControlEvent(analog_output::kEventValueChange, {});
    });

    const unsigned refusals = RefusalsShown();
    const BYTE mode = otherMode(3);
    tab->m_modes[2].SetSelectedItemValue(mode);
    tab->m_modes[2].FireControlEvent(mode_combo::kEventChange, {});
    EXPECT_EQ(view->m_vfo[3].modulation, mode) << "VFO 3 tunes nothing: its edit is kept";
    EXPECT_EQ(RefusalsShown(), refusals);
    adapter().PlugIn();
}

// A band scope that holds the radio while the operator tunes VFO 2 by hand: an edit of VFO 2 in
// the VFO tab is judged as the VFO buttons are, and never takes the radio back from the scope.
TEST_F(PulledCableTest, TheVfoTabNeverTakesTheRadioFromAWindowHoldingIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(Scan());
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RV_VFO1 + 1, BN_CLICKED), 0);
    ASSERT_EQ(view->m_activeVfo, 2);
    ASSERT_NE(view->m_vfoMode, 0);
    constexpr int kBandScopeWindow = 27301;
    CWnd scope;
    ASSERT_EQ(rig->AttachWindow(kBandScopeWindow, &scope), 0);
    ASSERT_EQ(rig->activeWindow, &scope);
    ASSERT_EQ(view->m_activeVfo, 2) << "the scope's take-over left the window on VFO 2";
    ASSERT_NE(view->m_vfoMode, 0);
    CVFOView* tab = TabOf<CVFOView>(*frame);
    ASSERT_NE(tab, nullptr);

    const BYTE mode = view->m_vfo[2].modulation == MOD_AM ? MOD_FM : MOD_AM;
    tab->m_modes[1].SetSelectedItemValue(mode);
    tab->m_modes[1].FireControlEvent(mode_combo::kEventChange, {});
    EXPECT_EQ(rig->activeWindow, &scope) << "the edit took the radio from the band scope";
    EXPECT_EQ(view->m_vfo[2].modulation, mode) << "the running radio takes the edit";
    rig->DetachWindow(&scope);
    ProcessPendingEvents();
}

// Every model's panel opened on a radio that does not answer says so, and refuses while its radio
// does not run, as the PCR panel does: each control of its own (switches, rockers, lists,
// buttons) changes nothing the window would tune the radio to, and the operator is told why.
TEST_F(PulledCableTest, EveryModelsPanelRefusesWhileItsRadioDoesNotRun) {
    const std::string configuration = app().ConfigurationFile();
    const DialogTemplate* radioForm = AfxFindDialogTemplate(IDD_RADIO_VIEW);
    ASSERT_NE(radioForm, nullptr);
    const auto inRadioForm = [&](UINT id) {
        return std::any_of(radioForm->controls.begin(), radioForm->controls.end(),
                           [id](const DialogControlTemplate& item) { return item.id == id; });
    };
    for (const ModelPanel& model : kModelPanels) {
        SCOPED_TRACE(model.view);
        // The radio is configured as this model, and the rigs made again, as the configuration's
        // Done makes them.
        WritePrivateProfileStringA(kCableOutRigName, "Type", std::to_string(model.type).c_str(),
                                   configuration.c_str());
        app().CreateRigs();
        Rig* radio = FindRigByName(kCableOutRigName);
        ASSERT_NE(radio, nullptr);
        PulledCableProgram::program.boxes->Clear();
        CRadioFrame* window = OpenRadioControl(radio);
        ASSERT_NE(window, nullptr);
        const std::shared_ptr<const bool> open = window->LifeToken();
        CRadioView* panel = window->GetRadioView();
        ASSERT_NE(panel, nullptr);
        EXPECT_STREQ(panel->GetRuntimeClass()->m_lpszClassName, model.view);
        EXPECT_FALSE(radio->IsEngineOpen());
        EXPECT_EQ(PulledCableProgram::program.boxes->Boxes().size(), 1u) << "the start's failure";
        EXPECT_EQ(panel->m_shownCaption, CString("Not answering"));

        // A radio that did not answer its start is told as not answering, as the window says.
        const std::string reason =
            window->m_notAnswering ? NotAnswering(kCableOutRigName) : NotRunning(kCableOutRigName);

        // The controls the model's form adds to the radio form.
        int used = 0;
        for (const DialogControlTemplate& item : FormControls(*panel)) {
            if (item.id == IDC_STATIC || inRadioForm(item.id) || !SetsTheRadio(item)) continue;
            ExpectRefused(*panel, reason, item.className + " " + std::to_string(item.id),
                          [&] { UseControl(*panel, item); });
            ++used;
        }
        EXPECT_GT(used, 0) << "the panel has no control of its own";
        if (*open && window->GetSafeHwnd()) window->DestroyWindow();
        ProcessPendingEvents();
    }
    WritePrivateProfileStringA(kCableOutRigName, "Type", std::to_string(kPcr1000).c_str(),
                               configuration.c_str());
    app().CreateRigs();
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

// The program's own boxes, shown with Qt, in place of the recorder's while a test looks at where
// they show.
class ProgramBoxes {
public:
    ProgramBoxes()
        : box_(SetMessageBoxHook(nullptr)), messageBeep_(SetMessageBeepHook(nullptr)),
          tone_(SetBeepHook(nullptr)) {
        AfxInstallQtDialogHooks();
    }
    ~ProgramBoxes() {
        SetMessageBoxHook(box_);
        SetMessageBeepHook(messageBeep_);
        SetBeepHook(tone_);
    }

private:
    MessageBoxHook box_;
    MessageBeepHook messageBeep_;
    BeepHook tone_;
};

// Two radios lost at once, their failed starts told in the program's own boxes: each box sits
// over the window whose radio it names, and neither hides the other (both went to the middle of
// the main window, the second exactly over the first).
class FailureBoxTest : public PulledCableTest {
protected:
    static QRect PlaceOf(const QWidget* widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }

    // The two windows put at `first` and `second` (in the main window's client area), both
    // cables pulled: the boxes of the failed starts, once both are up, are looked at and answered.
    void ExpectEachFailureOverItsOwnWindow(const QRect& first, const QRect& second) {
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(Scan());
        ASSERT_NO_FATAL_FAILURE(OpenSecond());
        frame->MoveWindow(first.x(), first.y(), first.width(), first.height());
        other->MoveWindow(second.x(), second.y(), second.width(), second.height());
        ProcessPendingEvents();
        const std::map<std::string, QRect> windows = {{kRigName, PlaceOf(frame->GetWidget())},
                                                      {kSecondRigName, PlaceOf(other->GetWidget())}};

        struct Shown {
            std::string text;
            QRect place;
        };
        std::vector<Shown> shown;
        {
            ProgramBoxes programBoxes;
            QTimer boxes;
            QObject::connect(&boxes, &QTimer::timeout, [&] {
                std::vector<QMessageBox*> up;
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                        up.push_back(box);
                if (up.size() < 2) return;
                boxes.stop();
                for (QMessageBox* box : up) {
                    shown.push_back({box->text().toStdString(), box->frameGeometry()});
                    box->accept();
                }
            });
            boxes.start(10);
            QTimer poll;
            PullBoth(poll);
            const bool both = RunUntil([&] { return !shown.empty(); }, 40000);
            boxes.stop();
            poll.stop();
            ProcessPendingEvents();
            ASSERT_TRUE(both) << "the two failures, up together";
        }

        ASSERT_EQ(shown.size(), 2u);
        EXPECT_FALSE(shown[0].place.intersects(shown[1].place))
            << "one box covers the other: " << shown[0].place.x() << "," << shown[0].place.y() << " and "
            << shown[1].place.x() << "," << shown[1].place.y();
        std::vector<std::string> named;
        for (const Shown& box : shown)
            for (const auto& [name, window] : windows)
                if (box.text.find(name + ": Engine Open") != std::string::npos) {
                    named.push_back(name);
                    EXPECT_TRUE(window.contains(box.place.center()))
                        << name << "'s box at " << box.place.x() << "," << box.place.y()
                        << " is not over its window";
                }
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, (std::vector<std::string>{kRigName, kSecondRigName})) << "each box names its radio";

        CloseSecondAndPlugBothIn();
    }
    // The screen's width halved, the windows' height.
    static QSize Half() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        return QSize(screen.width() / 2 - 20, screen.height() / 2);
    }
};

TEST_F(FailureBoxTest, WindowsSideBySideEachShowTheirFailureOverThem) {
    const QSize size = Half();
    ExpectEachFailureOverItsOwnWindow(QRect(QPoint(0, 0), size), QRect(QPoint(size.width() + 20, 0), size));
}

TEST_F(FailureBoxTest, WindowsOneOverTheOtherShowBothFailures) {
    const QSize size = Half();
    ExpectEachFailureOverItsOwnWindow(QRect(QPoint(0, 0), size), QRect(QPoint(0, 0), size));
}

} // namespace

// The PCR band scope as the "Band Scope" tab of a radio window on an emulated PCR-1000: the
// program starts on the sample configuration with the receiver added (its port mapped to the
// emulator's pseudo-terminal); the pane switches the receiver's scope on and off, draws its
// levels, reads out the bar under the pointer and tunes the window to a clicked bar.
#include "../../../shell/tests/ui_environment.h"

#include "dravik/scan_app.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "radio/RadioFrame.h"
#include "radio/tests/radio_frame_tabs.h"
#include "scopes/pcr_scope.h"
#include "scopes/pcr_scope_math.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "shell/tab_view_container.h"
#include "testing/checkout_paths.h"
#include "testing/pcr_emulator.h"
#include "testing/temporary_home.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kRigName = "PCR1000-1";
constexpr int kPcr1000 = 38;
constexpr uint32_t kTuned = 145500000;

class PcrProgram : public ::testing::Environment {
public:
    void SetUp() override {
        home = std::make_unique<TemporaryVeltrimHome>();
        radio = std::make_unique<PcrEmulator>(9600);
        std::string ini = SampleConfigurationText();
        const auto replace = [&ini](const std::string& from, const std::string& to) {
            const std::size_t at = ini.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            ini.replace(at, from.size(), to);
        };
        replace("RadiosInstalled=2", "RadiosInstalled=3");
        replace("Radio#2=SIMHF-2\n", std::string("Radio#2=SIMHF-2\nRadio#3=") + kRigName + "\n");
        replace("[Ports]\n", "[Ports]\nCOM7=" + radio->PortPath() + "\n");
        const std::size_t vhf = ini.find("[SIMVHF-1]");
        std::string section = ini.substr(vhf, ini.find("\n\n", vhf) - vhf);
        const auto set = [&section](const std::string& key, const std::string& value) {
            const std::size_t at = section.find("\n" + key + "=");
            section.replace(at, section.find('\n', at + 1) - at, "\n" + key + "=" + value);
        };
        section.replace(0, std::string("[SIMVHF-1]").size(), std::string("[") + kRigName + "]");
        set("Type", std::to_string(kPcr1000));
        set("Baud", "9600");
        set("Dbits", "3");
        set("PortName", "COM7");
        set("AudioInput", "-1");
        ini += "\n" + section + "\n";
        std::ofstream(home->ConfigPath("Veltrim.ini")) << ini;
        boxes = std::make_unique<DialogRecorder>();
        app = std::make_unique<CVeltrimApp>();
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        app->SetArguments(1, argv);
        started = app->InitInstance() != FALSE;
    }
    void TearDown() override {
        if (app)
            if (CWnd* frame = app->GetMainWnd()) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        if (app) app->ExitInstance();
        app.reset();
        radio.reset();
        boxes.reset();
        home.reset();
    }
    static inline std::unique_ptr<TemporaryVeltrimHome> home;
    static inline std::unique_ptr<DialogRecorder> boxes;
    static inline std::unique_ptr<PcrEmulator> radio;
    static inline std::unique_ptr<CVeltrimApp> app;
    static inline bool started = false;
};

::testing::Environment* const program = ::testing::AddGlobalTestEnvironment(new PcrProgram);

// The operator's mouse over a control, delivered as Qt delivers it.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::NoButton
                                      : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, QPoint at) {
    SendMouse(widget, QEvent::MouseButtonPress, at);
    SendMouse(widget, QEvent::MouseButtonRelease, at);
}

// The shared wait (it sleeps between events rather than spinning), with this file's time-out.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    return RunUntil(done, timeoutMs);
}

class PCRScopeTest : public ::testing::Test {
protected:
    void SetUp() override { OpenRadioWindow(true); }
    // The radio window as the program opens it; `resized` makes it the tests' usual size
    // rather than the one it chooses for itself; `tuned` has the window tune the radio.
    void OpenRadioWindow(bool resized, bool tuned = true) {
        ASSERT_TRUE(PcrProgram::started);
        rig = FindRigByName(kRigName);
        ASSERT_NE(rig, nullptr);
        const std::string path = CScanApp::GetScanApp()->MakeDocPath(rig->FileStem() + ".qws");
        if (rig->CheckScanList(int(IDR_RADIO_CONTROL), path) != 0) rig->CreateEzSearchList(nullptr);
        app.chosenRigs.fill(nullptr);
        app.chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app.DocTemplate(IDR_RADIO_CONTROL);
        ASSERT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate->OpenDocumentFile(path.c_str(), TRUE);
        ASSERT_TRUE(doc && !doc->GetViews().empty());
        frame = dynamic_cast<CRadioFrame*>(doc->GetViews().front()->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        if (resized) frame->MoveWindow(0, 0, 1000, 720);
        scope = TabOf<CPCRScope>(*frame);
        ASSERT_NE(scope, nullptr) << "the radio window has no PCR band scope";
        // The window tunes the radio, as the operator would, and the radio follows.
        if (tuned) frame->SendMessage(WM_RADIO_TUNE, WPARAM(kTuned), 0);
        device probe{};
        ASSERT_TRUE(PumpUntil([&] {
            device status{};
            return (rig->DeviceStatus(&status) & 0xFFFF) == 0 &&
                   (!tuned || status.current_vfo.frequency == kTuned);
        })) << "the receiver never came up: status "
            << std::hex << rig->DeviceStatus(&probe) << std::dec << " at " << probe.current_vfo.frequency
            << "; " << ::testing::PrintToString(radio().Commands());
    }
    void TearDown() override {
        if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
        app.chosenRigs.fill(nullptr);
    }

    // Whether the radio heard a command starting with `prefix`, from its command number `from` on.
    bool Received(const std::string& prefix, std::size_t from = 0) {
        const std::vector<std::string> commands = radio().Commands();
        return std::any_of(commands.begin() + std::ptrdiff_t(std::min(from, commands.size())), commands.end(),
                           [&prefix](const std::string& command) { return command.rfind(prefix, 0) == 0; });
    }
    void ClickPower(bool on) {
        scope->m_power.SetActiveNoEvent(on);
        EventArgs none;
        scope->OnControlEvent(IDC_PCR_SCOPE_POWER, switch_led::kEventClick, none);
    }
    void MoveSlider(UINT id, long position) {
        auto* slider = dynamic_cast<CiSwitchSliderX*>(scope->GetDlgItem(int(id)));
        ASSERT_NE(slider, nullptr);
        slider->SetPositionNoEvent(position);
        EventArgs none;
        scope->OnControlEvent(id, switch_slider::kEventPositionChange, none);
    }
    uint32_t Frequency() {
        device status{};
        rig->DeviceStatus(&status);
        return status.current_vfo.frequency;
    }
    // The middle pixel of bar `index` as the display lays its fixed bars out.
    int PixelOfBar(int index) {
        CiSpectrumDisplayX& display = scope->m_display;
        const int left = int(display.GetMarginLeft());
        const int area = display.GetWidget()->width() - left - int(display.GetMarginRight());
        const int count = int(display.GetBarCount());
        int cell = int(display.GetBarWidth() + display.GetBarGap());
        while (count * cell > area && cell > 1)
            --cell;
        return left + (area - count * cell) / 2 + index * cell + cell / 2;
    }
    PcrEmulator& radio() { return *PcrProgram::radio; }

    CVeltrimApp& app = *PcrProgram::app;
    Rig* rig = nullptr;
    CRadioFrame* frame = nullptr;
    CPCRScope* scope = nullptr;
};

TEST_F(PCRScopeTest, PowerSendsTheScopeRecordAndTheTimerDrawsTheLevels) {
    EXPECT_FALSE(scope->m_power.GetActive()) << "the scope starts off";
    MoveSlider(IDC_PCR_SCOPE_WIDTH, 2);
    MoveSlider(IDC_PCR_SCOPE_RESOLUTION, 2);
    ClickPower(true);
    EXPECT_EQ(app.GetProfileIntA("BandScope", "Power", -1), 1);
    EXPECT_EQ(pcr_scope::StepOf(scope->scopeRecord), 12500u);
    EXPECT_EQ(pcr_scope::StepsOf(scope->scopeRecord), 32u);
    EXPECT_EQ(scope->m_display.GetBarCount(), 33);
    EXPECT_DOUBLE_EQ(scope->m_step.GetValue(), 12.5);
    // The scope-on command for 32 steps (hex 20) of kind 5; the off command starts "ME00001" too.
    EXPECT_TRUE(PumpUntil([&] { return Received("ME000012005"); }))
        << ::testing::PrintToString(radio().Commands());

    // The emulator's scope byte i carries level i: bars 0..32 show buffer bytes 112..144, the
    // strong half from 128 on as high as it is. The receiver sends its buffer sixteen bytes a
    // line and the timer draws what has come, so the bars fill in as the lines arrive.
    const auto allBarsDrawn = [&] {
        if (scope->drawn != 255) return false;
        for (int bar = 0; bar <= 32; ++bar)
            if (scope->m_display.GetBar(bar) != 112 + bar) return false;
        return true;
    };
    ASSERT_TRUE(PumpUntil(allBarsDrawn))
        << "bars 0 and 32 are " << scope->m_display.GetBar(0) << " and " << scope->m_display.GetBar(32);
    EXPECT_NEAR(scope->m_centre.GetValue(), Frequency() / 1e6, 1e-6);

    // The pointer on the last bar reads its frequency and the byte 0x90 as 144; another bar
    // resets the pointer's peak.
    QWidget* display = scope->m_display.GetWidget();
    SendMouse(display, QEvent::MouseMove, QPoint(PixelOfBar(32), 20));
    EXPECT_EQ(scope->pointerBar, 32);
    EXPECT_NEAR(scope->m_pointerFrequency.GetValue(), (Frequency() + 200000) / 1e6, 1e-6);
    ASSERT_TRUE(PumpUntil([&] { return scope->m_pointerLevel.GetValue() == 144; }));
    SendMouse(display, QEvent::MouseMove, QPoint(PixelOfBar(4), 20));
    EXPECT_EQ(scope->pointerBar, 4);
    EXPECT_EQ(scope->m_pointerPeak.GetValue(), 0);
    ASSERT_TRUE(PumpUntil([&] { return scope->m_pointerPeak.GetValue() == 116; }));
    scope->SendMessage(WM_COMMAND, ID_PCR_SCOPE_RESET_PEAK, 0);
    EXPECT_EQ(scope->m_pointerPeak.GetValue(), 0);

    // Switched off: the receiver hears the off command, the record is zero but its flag, and
    // the read-outs go back to 0.
    ClickPower(false);
    EXPECT_EQ(app.GetProfileIntA("BandScope", "Power", -1), 0);
    EXPECT_TRUE(PumpUntil([&] { return Received("ME0000100000000000000"); }));
    const scan_vfo_record off = pcr_scope::OffRecord();
    EXPECT_EQ(std::memcmp(&scope->scopeRecord, &off, sizeof off), 0);
    EXPECT_EQ(scope->pointerBar, CPCRScope::kNoBar);
    EXPECT_EQ(scope->m_pointerFrequency.GetValue(), 0);
    EXPECT_EQ(scope->drawn, 0);
}

class PCRScopeUntunedTest : public PCRScopeTest {
protected:
    void SetUp() override { OpenRadioWindow(true, false); }
};

// Switched on in a window that has not tuned the receiver yet, the scope's record carries no
// frequency, which the receiver takes for "off": once the window tunes it, the scope is asked for
// again and the levels come, without the operator switching Power off and on.
TEST_F(PCRScopeUntunedTest, AScopeSwitchedOnBeforeTheRadioIsTunedDrawsOnceItIs) {
    ASSERT_EQ(Frequency(), 0u) << "the receiver opens untuned";
    MoveSlider(IDC_PCR_SCOPE_WIDTH, 2);
    MoveSlider(IDC_PCR_SCOPE_RESOLUTION, 2);
    const std::size_t before = radio().Commands().size();
    ClickPower(true);
    EXPECT_TRUE(scope->m_power.GetActive());
    EXPECT_EQ(scope->m_display.GetBarCount(), 33);

    frame->SendMessage(WM_RADIO_TUNE, WPARAM(kTuned), 0);
    ASSERT_TRUE(PumpUntil([&] { return Frequency() == kTuned; }));
    EXPECT_TRUE(PumpUntil([&] { return Received("ME000012005", before); }))
        << "the scope is switched on once the radio has a frequency; "
        << ::testing::PrintToString(radio().Commands());
    EXPECT_EQ(scope->scopeRecord.frequency, kTuned);
    ASSERT_TRUE(PumpUntil([&] { return scope->drawn == 255 && scope->m_display.GetBar(0) == 112; }))
        << "no levels drawn; bar 0 is " << scope->m_display.GetBar(0);
    EXPECT_NEAR(scope->m_centre.GetValue(), kTuned / 1e6, 1e-6);
    ClickPower(false);
}

TEST_F(PCRScopeTest, AClickTunesTheRadioWindowToTheBar) {
    MoveSlider(IDC_PCR_SCOPE_WIDTH, 2);
    MoveSlider(IDC_PCR_SCOPE_RESOLUTION, 2);
    ClickPower(true);
    const uint32_t centre = Frequency();
    Click(scope->m_display.GetWidget(), QPoint(PixelOfBar(24), 20));
    const uint32_t wanted = centre - 16 * 12500 + 24 * 12500;
    EXPECT_TRUE(PumpUntil([&] { return Frequency() == wanted; }))
        << "tuned to " << Frequency() << " instead of " << wanted;
    ClickPower(false);
}

TEST_F(PCRScopeTest, SettingsComeFromAndGoToTheBandScopeSection) {
    // Peak, Decay and the sliders are stored as they change; Decay's double-click restores 40.
    scope->m_peak.SetActiveNoEvent(FALSE);
    EventArgs none;
    scope->OnControlEvent(IDC_PCR_SCOPE_PEAK, switch_led::kEventClick, none);
    EXPECT_EQ(app.GetProfileIntA("BandScope", "Peak", -1), 0);
    EXPECT_FALSE(scope->m_display.GetPeakHold());
    scope->m_decay.SetPositionNoEvent(72.6);
    scope->OnControlEvent(IDC_PCR_SCOPE_DECAY, knob::kEventMouseUp, none);
    EXPECT_EQ(app.GetProfileIntA("BandScope", "Decay", -1), 72);
    EXPECT_DOUBLE_EQ(scope->m_display.GetDecay(), 72.6);
    scope->OnControlEvent(IDC_PCR_SCOPE_DECAY, knob::kEventReset, none);
    EXPECT_EQ(app.GetProfileIntA("BandScope", "Decay", -1), 40);
    EXPECT_DOUBLE_EQ(scope->m_decay.GetPosition(), 40);
    MoveSlider(IDC_PCR_SCOPE_WIDTH, 0);
    MoveSlider(IDC_PCR_SCOPE_RESOLUTION, 0);
    EXPECT_EQ(app.GetProfileIntA("BandScope", "Width", -1), 0);
    EXPECT_EQ(app.GetProfileIntA("BandScope", "Resolution", -1), 0);

    // A new pane reads them back, with the scope off whatever "Power" says.
    app.WriteProfileInt("BandScope", "Power", 1);
    app.WriteProfileInt("BandScope", "Peak", 1);
    frame->DestroyWindow();
    ProcessPendingEvents();
    frame = nullptr;
    OpenRadioWindow(true);
    EXPECT_FALSE(scope->m_power.GetActive());
    EXPECT_TRUE(scope->m_peak.GetActive());
    EXPECT_TRUE(scope->m_display.GetPeakHold());
    EXPECT_EQ(scope->m_width.GetPosition(), 0);
    EXPECT_EQ(scope->m_resolution.GetPosition(), 0);
    EXPECT_DOUBLE_EQ(scope->m_decay.GetPosition(), 40);

    // Position 0 for both: 100,000 / 254 = 393 Hz, 255 bars narrowed to fit the display,
    // which shows the emulator's whole ramp of levels 1 to 255.
    ClickPower(true);
    EXPECT_EQ(pcr_scope::StepOf(scope->scopeRecord), 393u);
    EXPECT_EQ(scope->m_display.GetBarCount(), 255);
    ASSERT_TRUE(PumpUntil([&] { return scope->drawn == 255 && scope->m_display.GetBar(254) == 255; }))
        << "the top of the ramp is drawn as " << scope->m_display.GetBar(254);
    for (int bar = 0; bar < 255; bar += 17)
        EXPECT_EQ(scope->m_display.GetBar(bar), bar + 1) << "bar " << bar;
    SendMouse(scope->m_display.GetWidget(), QEvent::MouseMove, QPoint(PixelOfBar(200), 20));
    EXPECT_EQ(scope->pointerBar, 200);
    ClickPower(false);
}

// The radio window opens at a size of its own choosing, with the tabs under the control panel:
// there the whole pane shows without scrolling and the display takes most of it (the pane once
// needed scrolling for its read-outs, beside a display of half the width).
TEST_F(PCRScopeTest, TheWholePaneShowsAtTheSizeTheRadioWindowOpens) {
    frame->DestroyWindow();
    ProcessPendingEvents();
    frame = nullptr;
    // The main window as a first start places it on a usual 1600 x 1000 screen (the offscreen
    // screen is smaller), and the radio window inside it.
    QWidget* main = app.GetMainWnd()->GetWidget();
    const QSize before = main->size();
    main->resize(CVeltrimApp::FirstStartGeometry(QRect(0, 0, 1600, 1000), before).size());
    ProcessPendingEvents();
    OpenRadioWindow(false);
    CTabViewContainer& tabs = frame->GetTabContainer();
    for (int i = 0; i < tabs.GetViewCount(); ++i)
        if (tabs.GetView(i) == scope) tabs.SetActiveIndex(i);
    ProcessPendingEvents();
    QWidget* page = scope->GetClientWidget();
    ASSERT_TRUE(page && page->isVisible());
    const QRect shown = page->rect();
    for (QWidget* control :
         scope->GetChildHost()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect at(control->mapTo(page, QPoint(0, 0)), control->size());
        EXPECT_TRUE(shown.contains(at))
            << control->metaObject()->className() << " at " << at.x() << "," << at.y() << " " << at.width()
            << "x" << at.height() << " outside " << shown.width() << "x" << shown.height();
    }
    const QWidget* display = scope->m_display.GetWidget();
    EXPECT_GE(display->width(), shown.width() / 2);
    EXPECT_GE(display->height(), shown.height() * 3 / 4);
    main->resize(before);
}

TEST_F(PCRScopeTest, FormLintAndScreenshot) {
    for (const std::string& problem : LintDialogTemplate(PCRScopeFormTemplate()))
        ADD_FAILURE() << problem;
    for (const std::string& problem : LintDialogWindow(*scope))
        ADD_FAILURE() << problem;
    MoveSlider(IDC_PCR_SCOPE_WIDTH, 2);
    MoveSlider(IDC_PCR_SCOPE_RESOLUTION, 2);
    ClickPower(true);
    ASSERT_TRUE(PumpUntil([&] { return scope->drawn == 255 && scope->m_display.GetBar(0) == 112; }));
    // A known picture: levels that do not depend on the emulator's timing.
    ClickPower(false);
    scope->m_display.SetBarCount(33);
    for (int bar = 0; bar <= 32; ++bar)
        scope->m_display.SetBar(bar, 40 + (bar * 37) % 150);
    scope->m_centre.SetValue(145.5);
    scope->m_step.SetValue(12.5);
    CTabViewContainer& tabs = frame->GetTabContainer();
    for (int i = 0; i < tabs.GetViewCount(); ++i)
        if (tabs.GetView(i) == scope) tabs.SetActiveIndex(i);
    ProcessPendingEvents();
    ASSERT_TRUE(scope->GetWidget()->isVisible()) << "the Band Scope tab shows";
    ExpectScreenshot(scope->GetWidget(), "pcr_band_scope");
}

} // namespace

// The logger rack in a frame of its own: the bar is made from its template, HF frequencies show
// in kHz whatever the setting, its level meter stays its own, and the mute lamp follows the
// recorder.
#include "../../shell/tests/ui_environment.h"

#include "audio/audio_rack.h"

#include "dravik/scan_app.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include "mfc/frame.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cstring>

namespace {

// A window that shows a recorder's displays and counts its level reports.
class LevelCountingWindow : public CWnd, public CRecorderDisplay {
public:
    void ShowRecorderStatus(CAudioRec*) override {}
    void ShowRecorderSegment(CAudioRec*, const std::string&, const wlseg*) override {}
    void ShowRecorderPosition(CAudioRec*) override {}
    void ShowRecorderTime(CAudioRec*, DWORD, int) override {}
    void ShowRecorderInfo(CAudioRec*, const dal*, const char*) override {}
    void ShowRecorderIndicator(CAudioRec*, int, int) override {}
    void ShowRecorderAnnotation(CAudioRec*, const wlseg*) override {}
    void ShowRecorderLevel(CAudioRec*, double, double) override { ++levels; }
    bool TunedByHand() override { return false; }
    int levels = 0;
};

class AudioRackTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        TemporaryHomeTest::SetUp();
        ASSERT_TRUE(frame.Open(900, 200));
        ok = rack.CreateBar(&frame, CAudioRack::IDD, WS_CHILD | WS_VISIBLE | CBRS_TOP);
        ASSERT_TRUE(rack.m_hWnd) << "the bar stays up even without a sound card";
    }
    void TearDown() override {
        if (rack.m_hWnd) rack.DestroyWindow();
        if (frame.m_hWnd) frame.DestroyWindow();
        TemporaryHomeTest::TearDown();
    }
    HostFrame frame;
    CAudioRack rack{"R_AudioRecorder", "R"};
    BOOL ok = FALSE;
};

TEST_F(AudioRackTest, MadeFromItsTemplateWithTheSharedControls) {
    EXPECT_TRUE(rack.m_panel.m_fileName.m_hWnd);
    EXPECT_TRUE(rack.m_panel.m_clock.m_hWnd);
    EXPECT_TRUE(rack.m_panel.m_mute.m_hWnd);
    if (!ok) {
        EXPECT_EQ(std::string(rack.m_panel.MessageText()),
                  "No sound card was detected.\r\nAudio logging is disabled.");
    }
}

// A mode the recorder refuses puts the switch back, and a Play that cannot play does nothing:
// both say why on the panel's message line (without a sound card nothing plays or records; with
// one there is no file to play yet).
TEST_F(AudioRackTest, ARefusedModeOrPlaySaysWhyOnThePanel) {
    ASSERT_TRUE(rack.m_panel.m_modeSwitch.m_hWnd);
    ASSERT_FALSE(rack.File()->IsOpen());
    rack.m_panel.m_modeSwitch.SetPositionNoEvent(AUDIO_MODE_PLAY);
    EventArgs moved;
    rack.OnControlEvent(recorder_ids::ModeSwitch, switch_slider::kEventPositionChangeUser, moved);
    EXPECT_EQ(rack.m_mode, AUDIO_MODE_OFF);
    EXPECT_EQ(rack.m_panel.m_modeSwitch.GetPosition(), AUDIO_MODE_OFF) << "the switch goes back";
    EXPECT_EQ(std::string(rack.m_panel.MessageText()),
              ok ? recorder_panel::kNothingToPlay : recorder_panel::kNoSoundCard);

    // Play with nothing to play says the same rather than beep alone.
    rack.m_panel.SetMessageText("");
    rack.SendMessage(WM_COMMAND, 26007, 0);
    EXPECT_EQ(std::string(rack.m_panel.MessageText()),
              ok ? recorder_panel::kNothingToPlay : recorder_panel::kNoSoundCard);
}

// The message line shows its longest everyday text whole: a segment's text, frequency and
// radio, or the disk-space warning, three lines each.
TEST_F(AudioRackTest, ThreeLinesOfMessageShowWhole) {
    CWnd* message = rack.GetDlgItem(int(recorder_ids::Message));
    ASSERT_NE(message, nullptr);
    QWidget* widget = message->GetWidget();
    ASSERT_NE(widget, nullptr);
    const QString text = "RECORDING STOPPED\nFREE DISK SPACE BELOW\nMINIMUM.";
    const QRect needed = widget->fontMetrics().boundingRect(QRect(0, 0, widget->width(), 10000),
                                                            Qt::AlignLeft | Qt::TextWordWrap, text);
    EXPECT_LE(needed.height(), widget->height());
    EXPECT_LE(needed.width(), widget->width());
}

TEST_F(AudioRackTest, TwentyMegahertzShowsInTheHfFormat) {
    CScanApp::GetScanApp()->WriteProfileInt("Settings", "HFFreqDisplayMHz", 1);
    dal record{};
    const DWORD hz = 20000000;
    std::memcpy(record.bytes + 4, &hz, 4);
    std::strcpy(reinterpret_cast<char*>(record.bytes + 33), "R");
    rack.UpdateInfo(&record, nullptr);
    EXPECT_EQ(std::string(rack.m_panel.MessageText()), "20000.000\r\nR");
    EXPECT_DOUBLE_EQ(rack.m_panel.m_frequency.GetValue(), 20.0) << "the display is in MHz";
}

TEST_F(AudioRackTest, TheMeterIsNotForwardedAndTheMuteLampFollowsTheRecorder) {
    ASSERT_TRUE(WriteSampleConfiguration(CScanApp::GetScanApp()->ConfigurationFile()));
    Rig rig("SIMVHF-1", 1, Radio::CreateRadio(1));
    rack.m_pRig = &rig;
    LevelCountingWindow window;
    rig.activeWindow = &window;
    rack.UpdateVUMeter(40, 10);
    rig.activeWindow = nullptr;
    EXPECT_EQ(window.levels, 0);
    EXPECT_DOUBLE_EQ(rack.m_panel.m_level.GetValue(), 40);

    rack.UpdateIndicators(1, 1);
    EXPECT_TRUE(rack.m_panel.m_mute.GetActive());
    rack.UpdateIndicators(1, 0);
    EXPECT_FALSE(rack.m_panel.m_mute.GetActive());
    rack.m_pRig = nullptr;
}

// A floating rack sits in a small frame of its own; the rack names it on its next tick unless it
// already has a title.
TEST_F(AudioRackTest, AFloatingRackNamesItsUntitledFrame) {
    const struct {
        const char* title;
        const char* after;
    } cases[] = {{"", "Digital Audio Logger"}, {"Scope rack", "Scope rack"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto* floating = new CMiniFrameWnd; // its window's end deletes it
        ASSERT_TRUE(floating->Create(nullptr, c.title, WS_POPUP | WS_CAPTION, CRect(0, 0, 600, 120), &frame));
        rack.SetParent(floating);
        rack.SendMessage(WM_TIMER, 1, 0);
        EXPECT_EQ(std::string(floating->GetWindowText()), c.after);
        rack.SetParent(&frame);
        floating->DestroyWindow();
    }
    rack.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(std::string(frame.GetWindowText()), "Radio") << "docked, its frame keeps its own title";
}

} // namespace

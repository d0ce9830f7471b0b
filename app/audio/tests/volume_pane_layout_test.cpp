// The Volume pane in the main frame across a restart: floated, it comes back as fixed to the
// size of its strips as it was when the operator floated it.
#include "../../shell/tests/main_frame_fixture.h"

#include "audio/audio_module.h"
#include "audio/mixer_view.h"
#include "dravik/audio_device.h"
#include "dravik/mixer.h"
#include "toolkit/docking_pane.h"

#include <QDockWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class VolumePaneLayoutTest : public MainFrameFixture {
protected:
    void SetUp() override {
        InstallAudioWindows();
        auto backEnd = std::make_unique<NullAudioBackEnd>();
        backEnd->SetDevices({{0, 0, "Card 0", "Out", true, true}});
        SetAudioBackEnd(std::move(backEnd));
        CMixer::BuildAudioDeviceList(1);
    }
    void TearDown() override {
        MainFrameFixture::TearDown();
        SetAudioBackEnd(nullptr);
        CMixer::BuildAudioDeviceList(1);
        g_mixerRebuild = false;
    }
    CDockingPane* Pane() const { return frame->paneManager.FindPane(CMainFrame::VolumePaneId()); }
    CMixerView* Mixer() const { return dynamic_cast<CMixerView*>(frame->mixerView); }
};

// The pane restored floating is filled while the frame is still being made: its strips' size
// must still fix it, or the operator can shrink the floating pane below its strips.
TEST_F(VolumePaneLayoutTest, AFloatingVolumePaneComesBackFixedToItsStrips) {
    app.WriteProfileInt("Settings", "DockingWindowsInit", 1);
    Open();
    frame->ShowWindow(SW_SHOW);
    ASSERT_NE(Pane(), nullptr);
    frame->paneManager.ShowPane(Pane());
    QDockWidget* dock = Pane()->Dock();
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Mixer() && Mixer()->m_cardStrips == 1; })) << "no strips";
    dock->setFloating(true);
    dock->show();
    ProcessPendingEvents();
    const CSize track = Pane()->GetMinTrackSize();
    const QSize fixed = dock->minimumSize();
    ASSERT_GT(track.cx, 0);
    ASSERT_EQ(Pane()->GetMaxTrackSize(), track);
    ASSERT_EQ(dock->maximumSize(), fixed) << "floated in the session, the pane keeps its size";
    Close();

    Open();
    frame->ShowWindow(SW_SHOW);
    dock = Pane()->Dock();
    ASSERT_TRUE(RunUntil([&] { return dock->isVisible() && Mixer() && Mixer()->m_cardStrips == 1; }))
        << "the floating pane never came up with its strips";
    ProcessPendingEvents();
    EXPECT_TRUE(Pane()->IsFloating());
    EXPECT_EQ(Pane()->GetMinTrackSize(), track);
    EXPECT_EQ(Pane()->GetMaxTrackSize(), track);
    EXPECT_EQ(dock->minimumSize(), fixed) << "can be made smaller than its strips";
    EXPECT_EQ(dock->maximumSize(), fixed);
}

} // namespace

// The panel's actions on a real recorder: a refused mode change, recording without an input
// line, the position slider's seek guards, holding playback for positioning, and the transport
// buttons that have nothing to act on saying so.
#include "audio/recorder_panel.h"

#include "audio/recorder_controls.h"
#include "mfc/refusal.h"

#include "shell/audio_rec.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

namespace {

using namespace recorder_panel;

class CountingRec : public CAudioRec {
public:
    CountingRec() : CAudioRec("P_AudioRecorder", "P") {}
    void UpdateStatus() override { ++statusUpdates; }
    int SetMode(int mode) override {
        if (refuse) return -1;
        m_mode = BYTE(mode);
        return 0;
    }
    void Skip() override { ++skips; }
    void OnPauseButton() override { ++pauses; }
    void OnStopButton() override { ++stops; }
    int statusUpdates = 0;
    int skips = 0;
    int pauses = 0;
    int stops = 0;
    bool refuse = false;
};

class RecorderPanelBehaviourTest : public TemporaryHomeTest {};

class WindowlessControls : public RecorderControls {
public:
    void SetLamp(UINT, bool) override {}
};

TEST_F(RecorderPanelBehaviourTest, ModeChanges) {
    CountingRec rec;
    rec.m_audioInput = 3;
    ModeChange change = ChangeMode(rec, 2);
    EXPECT_FALSE(change.refused);
    EXPECT_FALSE(change.noInputLine);
    rec.refuse = true;
    change = ChangeMode(rec, 1);
    EXPECT_TRUE(change.refused) << "the switch goes back";
    EXPECT_STREQ(change.reason, kNoSoundCard) << "a recorder never made has no sound card";
    EXPECT_EQ(rec.m_mode, AUDIO_MODE_PLAY);
    rec.refuse = false;
    rec.m_audioInput = -1;
    change = ChangeMode(rec, 1);
    EXPECT_FALSE(change.refused);
    EXPECT_TRUE(change.noInputLine);
    EXPECT_EQ(rec.m_mode, AUDIO_MODE_RECORD) << "the recorder stays in record mode";
}

TEST_F(RecorderPanelBehaviourTest, SeekOnlyWhilePlayingAndNotForTheProgramsOwnMoves) {
    CountingRec rec;
    rec.m_mode = AUDIO_MODE_RECORD;
    Seek(rec, 50);
    EXPECT_EQ(rec.statusUpdates, 0);
    rec.m_mode = AUDIO_MODE_PLAY;
    rec.m_programMove = 1;
    Seek(rec, 50);
    EXPECT_EQ(rec.statusUpdates, 0);
    rec.m_programMove = 0;
    Seek(rec, 50); // no file: nothing to step, the displays refresh
    EXPECT_EQ(rec.statusUpdates, 1);
}

TEST_F(RecorderPanelBehaviourTest, HoldAndReleaseByPlayState) {
    const struct {
        BYTE mode, state, held, released;
        int skips;
    } cases[] = {
        {AUDIO_MODE_PLAY, 2, 6, 2, 1}, {AUDIO_MODE_PLAY, 1, 6, 2, 1}, {AUDIO_MODE_PLAY, 5, 6, 2, 1},
        {AUDIO_MODE_PLAY, 7, 7, 7, 1}, {AUDIO_MODE_PLAY, 0, 0, 0, 0}, {AUDIO_MODE_RECORD, 2, 2, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.state));
        CountingRec rec;
        rec.m_mode = c.mode;
        rec.m_playState = c.state;
        HoldForPositioning(rec);
        EXPECT_EQ(rec.m_playState, c.held);
        EXPECT_EQ(rec.skips, c.skips);
        ReleasePositioning(rec);
        EXPECT_EQ(rec.m_playState, c.released);
    }
}

// Pause acts on playback alone and Stop on a playback that runs or is paused: with nothing to act
// on each says why instead of doing nothing.
TEST_F(RecorderPanelBehaviourTest, PauseAndStopWithNothingToActOnSayWhy) {
    const struct {
        UINT command;
        BYTE state;
        const char* refusal; // null: the recorder acts
    } cases[] = {
        {26005, AUDIO_PLAY_STOPPED, kNothingToPause}, {26005, AUDIO_PLAY_HELD, kNothingToPause},
        {26005, AUDIO_PLAY_PLAYING, nullptr},         {26005, AUDIO_PLAY_PAUSED, nullptr},
        {26006, AUDIO_PLAY_STOPPED, kNothingToStop},  {26006, AUDIO_PLAY_PLAYING, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << "/" << int(c.state));
        CountingRec rec;
        rec.m_playState = c.state;
        WindowlessControls panel;
        const unsigned refusals = RefusalsShown();
        EXPECT_TRUE(RunRecorderCommand(rec, panel, c.command));
        EXPECT_EQ(RefusalsShown() != refusals, c.refusal != nullptr);
        if (c.refusal) {
            EXPECT_EQ(LastRefusal(), c.refusal);
        }
        EXPECT_EQ(rec.pauses + rec.stops, c.refusal ? 0 : 1) << "a refused command leaves the recorder";
    }
}

} // namespace

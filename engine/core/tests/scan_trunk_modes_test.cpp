#include "core/scan_trunk_modes.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr DWORD kControl = 851012500;
constexpr DWORD kVoice1 = 851512500;
constexpr DWORD kVoice2 = 852012500;
constexpr BYTE kEdacs = 6;
constexpr DWORD kGroup = 500;
constexpr WORD kToneHangMs = 300;
constexpr WORD kIdHoldMs = 2000;

ScanHeard Heard(DWORD frequency, scan_id_record id = {}, DWORD grant_channel = 0) {
    ScanHeard heard;
    heard.frequency = frequency;
    heard.squelch_open = true;
    heard.signal = 70;
    heard.id = id;
    heard.grant_channel = grant_channel;
    return heard;
}

class ScanTrunkModesTest : public ScanFixture {
protected:
    void SetUp() override {
        ScanFixture::SetUp();
        scan_trunk_modes_register();
    }

    // One trunked channel whose device follows the system itself: the control channel first,
    // then two voice channels numbered 1 and 2 (logical channels 2 and 3). Talk group 500 is
    // in the channel's ID list. Main device 1, decoder 2.
    void LoadTrunk(int channels = 1) {
        ScanProgramBuilder builder;
        const int trunk = builder.AddTokenChannel(TokenList()
                                                      .Frequency(kControl)
                                                      .ChannelNumber(0)
                                                      .Tag(50)
                                                      .Yield()
                                                      .Frequency(kVoice1)
                                                      .ChannelNumber(1)
                                                      .Yield()
                                                      .Frequency(kVoice2)
                                                      .ChannelNumber(2)
                                                      .Yield()
                                                      .End());
        scan_channel& channel = builder.Channel(trunk);
        channel.chan_flags = 0x800;
        channel.required_system = kEdacs;
        channel.tone_hang_ms = kToneHangMs;
        channel.id_hold_ms = kIdHoldMs;
        builder.SetIdList(trunk, {ScanId(kGroup, kEdacs)});
        for (int i = 1; i < channels; ++i)
            builder.AddSingle(121500000 + DWORD(i) * 25000);
        driver_.SetAnswer(DRV_TRUNK_CAPABLE, 0x4000);
        // The dwell hooks hold while the signal lasts; here they let the engine go on at once.
        driver_.SetAnswer(DRV_SCAN_MODE_BASE + SCAN_MODE_VOICE_DWELL, 0);
        driver_.SetAnswer(DRV_SCAN_MODE_BASE + SCAN_MODE_CC_RETURN_DWELL, 0);
        Load(builder, 1, 2);
        Device(2).ToneWait = 1000;
    }

    // Steps once and notes the mode the step left the engine in.
    void StepNoting(DWORD elapsed = 10) {
        Step(elapsed);
        modes_.push_back(Mode());
    }

    // From the load to a locked control channel (mode 21): the decoder locks when asked.
    void AcquireControlChannel() {
        ASSERT_TRUE(StepUntil(SCAN_MODE_CC_ACQUIRE, 20));
        EXPECT_EQ(ScanValue(engine_->current.frequency), kControl);
        engine_->control_lock = 255;
        StepNoting();
        ASSERT_EQ(Mode(), SCAN_MODE_CC_WATCH);
    }

    // From the locked control channel, a grant of the talk group to logical channel 3 is
    // followed into a voice call (mode 26).
    void FollowGrantIntoCall() {
        driver_.Hear(Heard(kControl, ScanId(kGroup, kEdacs), 3));
        driver_.Hear(Heard(kVoice2, ScanId(kGroup, kEdacs)));
        driver_.Redeliver();
        modes_.clear();
        for (int i = 0; i < 5 && Mode() != SCAN_MODE_VOICE_HIT; ++i)
            StepNoting();
        ASSERT_EQ(modes_, (std::vector<int>{SCAN_MODE_VOICE_TUNE, SCAN_MODE_VOICE_SETTLE,
                                            SCAN_MODE_VOICE_DWELL, SCAN_MODE_VOICE_HIT}));
        EXPECT_EQ(ScanValue(engine_->current.frequency), kVoice2);
        EXPECT_EQ(ScanValue(engine_->followed_channel), 3u);
        EXPECT_EQ(ScanValue(Channel(0)->hit_id.value), kGroup);
        // The decoder confirms the talk group on the voice channel.
        StepNoting();
        EXPECT_EQ(Mode(), SCAN_MODE_VOICE_HIT);
        EXPECT_EQ(ScanValue(engine_->current_id.value), kGroup);
    }

    std::vector<int> modes_;
};

TEST_F(ScanTrunkModesTest, TheControlChannelIsTunedAndAcquired) {
    LoadTrunk();
    driver_.Hear(Heard(kControl));
    for (int i = 0; i < 6 && Mode() != SCAN_MODE_CC_ACQUIRE; ++i)
        StepNoting();
    EXPECT_EQ(modes_, (std::vector<int>{SCAN_MODE_NEXT, SCAN_MODE_CC_SETTLE, SCAN_MODE_CC_DWELL,
                                        SCAN_MODE_CC_ACQUIRE}));
    EXPECT_EQ(driver_.FrequenciesOf(DRV_SCAN_MODE_BASE + SCAN_MODE_CC_TUNE), std::vector<DWORD>{kControl});
    EXPECT_EQ(ScanValue(Channel(0)->cached.frequency), kControl);
    // Both decoder and radio are asked while the decoder locks.
    Step();
    EXPECT_EQ(driver_.CountOf(DRV_SCAN_MODE_BASE + SCAN_MODE_CC_ACQUIRE), 1);
    EXPECT_EQ(driver_.CountOf(DRV_SECOND_MODE_BASE + SCAN_MODE_CC_ACQUIRE), 1);
    EXPECT_EQ(Mode(), SCAN_MODE_CC_ACQUIRE);
    engine_->control_lock = 255;
    EXPECT_EQ(Step(), SCAN_DELAY_FAST_MS);
    EXPECT_EQ(Mode(), SCAN_MODE_CC_WATCH);
}

TEST_F(ScanTrunkModesTest, AQuietControlChannelOrADecoderThatNeverLocksDropsTheChannel) {
    // Nothing heard: the dwell hears no signal and the channel is dropped with its cache.
    LoadTrunk();
    ASSERT_TRUE(StepUntil(SCAN_MODE_CC_DWELL, 10));
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
    EXPECT_EQ(ScanValue(Channel(0)->cached.frequency), 0u);
    engine_free_all();

    // A carrier, but the decoder never locks: 2000 ms in mode 20.
    LoadTrunk();
    driver_.Hear(Heard(kControl));
    ASSERT_TRUE(StepUntil(SCAN_MODE_CC_ACQUIRE, 10));
    for (int i = 0; i < 19; ++i)
        Step(100);
    EXPECT_EQ(Mode(), SCAN_MODE_CC_ACQUIRE);
    Step(100);
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
    EXPECT_EQ(ScanValue(Channel(0)->cached.frequency), 0u);
}

TEST_F(ScanTrunkModesTest, ALostControlChannelIsReacquiredOrDropped) {
    LoadTrunk();
    driver_.Hear(Heard(kControl));
    AcquireControlChannel();
    engine_->control_lock = 0;
    StepNoting();
    EXPECT_EQ(Mode(), SCAN_MODE_CC_LOST);
    // The carrier is still there: back to waiting for the decoder.
    StepNoting();
    EXPECT_EQ(Mode(), SCAN_MODE_CC_ACQUIRE);

    engine_->control_lock = 255;
    Step();
    ASSERT_EQ(Mode(), SCAN_MODE_CC_WATCH);
    driver_.Silence(kControl);
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_CC_LOST);
    for (int i = 0; i < 4; ++i)
        Step(100);
    EXPECT_EQ(Mode(), SCAN_MODE_CC_LOST);
    Step(100);
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
}

TEST_F(ScanTrunkModesTest, AOneChannelProgramWatchesTenSecondsForAGrantItAccepts) {
    LoadTrunk();
    // A grant for a talk group outside the list is not followed.
    driver_.Hear(Heard(kControl, ScanId(kGroup + 1, kEdacs), 3));
    AcquireControlChannel();
    for (int i = 0; i < 9; ++i)
        Step(1000);
    EXPECT_EQ(Mode(), SCAN_MODE_CC_WATCH);
    EXPECT_EQ(ScanValue(engine_->current.frequency), kControl);
    Step(1000);
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
}

TEST_F(ScanTrunkModesTest, ACallThatEndsReturnsToTheControlChannelWithAHistoryRecord) {
    LoadTrunk();
    driver_.Hear(Heard(kControl));
    AcquireControlChannel();
    FollowGrantIntoCall();

    engine_->call_end = 1;
    StepNoting();
    EXPECT_EQ(Mode(), SCAN_MODE_CC_RETURN);
    EXPECT_EQ(ScanValue(engine_->current.frequency), kControl);
    EXPECT_EQ(ScanValue(Channel(0)->last_emit), ScanValue(Channel(0)->cached_emit));
    const std::vector<scan_history_record> history = History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(ScanValue(history[0].frequency), kVoice2);
    EXPECT_EQ(ScanValue(history[0].flags) & 0x2000, 0x2000u);

    // Back on the control channel: retune, settle, hear it, wait for the decoder again.
    modes_.clear();
    for (int i = 0; i < 3; ++i)
        StepNoting();
    EXPECT_EQ(modes_,
              (std::vector<int>{SCAN_MODE_CC_RETURN_SETTLE, SCAN_MODE_CC_RETURN_DWELL, SCAN_MODE_CC_RELOCK}));
    EXPECT_EQ(driver_.FrequenciesOf(DRV_SCAN_MODE_BASE + SCAN_MODE_CC_RETURN), std::vector<DWORD>{kControl});
    engine_->control_lock = 255;
    StepNoting();
    EXPECT_EQ(Mode(), SCAN_MODE_CC_ID_HOLD);
}

TEST_F(ScanTrunkModesTest, TheVoiceHangHoldsTheTalkGroupForANewGrant) {
    LoadTrunk();
    driver_.Hear(Heard(kControl));
    AcquireControlChannel();
    FollowGrantIntoCall();
    for (int i = 0; i < 3; ++i)
        Step(100);
    ASSERT_EQ(Mode(), SCAN_MODE_VOICE_HIT);

    driver_.Silence(kVoice2);
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_VOICE_HANG);
    Step(100);
    Step(100);
    EXPECT_EQ(Mode(), SCAN_MODE_VOICE_HANG);
    Step(100);
    EXPECT_EQ(Mode(), SCAN_MODE_CC_RETURN);
    EXPECT_EQ(ScanValue(engine_->stay), 255);
    EXPECT_EQ(ScanValue(engine_->id_hold_tick), Tick());
    EXPECT_EQ(ScanValue(Channel(0)->hit_id.value), kGroup);
    EXPECT_EQ(History().size(), 1u);

    ASSERT_TRUE(StepUntil(SCAN_MODE_CC_RELOCK, 5));
    engine_->control_lock = 255;
    Step();
    ASSERT_EQ(Mode(), SCAN_MODE_CC_ID_HOLD);

    // A grant to another talk group is taken and not followed.
    driver_.Hear(Heard(kControl, ScanId(kGroup + 1, kEdacs), 2));
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_CC_ID_HOLD);
    EXPECT_EQ(ScanValue(Device(2).status_word) & DEVICE_STATUS_NEW_ID, 0);
    // The held talk group is followed at once.
    driver_.Hear(Heard(kControl, ScanId(kGroup, kEdacs), 2));
    driver_.Hear(Heard(kVoice1, ScanId(kGroup, kEdacs)));
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_VOICE_TUNE);
    EXPECT_EQ(ScanValue(engine_->current.frequency), kVoice1);
    EXPECT_EQ(ScanValue(engine_->followed_channel), 2u);
}

TEST_F(ScanTrunkModesTest, TheIdHoldEndsWithoutARegrant) {
    LoadTrunk();
    driver_.Hear(Heard(kControl));
    AcquireControlChannel();
    FollowGrantIntoCall();
    engine_->call_end = 1;
    Step();
    ASSERT_TRUE(StepUntil(SCAN_MODE_CC_RELOCK, 5));
    engine_->control_lock = 255;
    Step();
    ASSERT_EQ(Mode(), SCAN_MODE_CC_ID_HOLD);
    engine_->stay = 255;
    // The hold began when the voice channel was tuned; it lasts 2000 ms from then.
    while (Mode() == SCAN_MODE_CC_ID_HOLD && Tick() - ScanValue(engine_->id_hold_tick) < 3000)
        Step(100);
    EXPECT_EQ(Mode(), SCAN_MODE_CC_ACQUIRE);
    EXPECT_GT(Tick() - ScanValue(engine_->id_hold_tick), DWORD(kIdHoldMs));
    EXPECT_EQ(ScanValue(engine_->stay), 0);
}

TEST_F(ScanTrunkModesTest, ARepeatedGrantOfACallJustEndedIsIgnoredForHalfASecond) {
    LoadTrunk();
    driver_.Hear(Heard(kControl));
    AcquireControlChannel();
    FollowGrantIntoCall();
    engine_->call_end = 2;
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_CC_RETURN);
    EXPECT_EQ(ScanValue(engine_->grant_end_tick), Tick());
    EXPECT_EQ(ScanValue(engine_->grant_end_channel), 3u);
    EXPECT_EQ(ScanValue(engine_->grant_end_id), kGroup);
    EXPECT_EQ(ScanValue(History()[0].flags) & 0x4000, 0x4000u);

    ASSERT_TRUE(StepUntil(SCAN_MODE_CC_RELOCK, 5));
    engine_->control_lock = 255;
    Step();
    ASSERT_EQ(Mode(), SCAN_MODE_CC_ID_HOLD);
    // The control channel repeats the grant of the call that just ended.
    driver_.Redeliver();
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_CC_ID_HOLD);
    Step(500);
    driver_.Redeliver();
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_VOICE_TUNE);
}

TEST_F(ScanTrunkModesTest, ACallEndsOnAnotherTalkGroupOrOnRequest) {
    LoadTrunk();
    driver_.Hear(Heard(kControl));
    AcquireControlChannel();
    FollowGrantIntoCall();
    driver_.Hear(Heard(kVoice2, ScanId(kGroup + 7, kEdacs)));
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_CC_RETURN);
    EXPECT_EQ(ScanValue(History()[0].flags) & 0x8000, 0x8000u);
    engine_free_all();

    LoadTrunk();
    driver_.Hear(Heard(kControl));
    AcquireControlChannel();
    FollowGrantIntoCall();
    engine_->end_hit = 255;
    Step();
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
    EXPECT_EQ(History().size(), 1u);
}

TEST_F(ScanTrunkModesTest, AVoiceChannelWithoutTrafficGoesBackToTheControlChannel) {
    LoadTrunk();
    driver_.Hear(Heard(kControl, ScanId(kGroup, kEdacs), 3));
    AcquireControlChannel();
    // The granted channel carries nothing.
    modes_.clear();
    for (int i = 0; i < 4; ++i)
        StepNoting();
    EXPECT_EQ(modes_, (std::vector<int>{SCAN_MODE_VOICE_TUNE, SCAN_MODE_VOICE_SETTLE, SCAN_MODE_VOICE_DWELL,
                                        SCAN_MODE_CC_TUNE}));
    EXPECT_EQ(ScanValue(engine_->current.frequency), kControl);
    EXPECT_EQ(History().size(), 0u);
}

} // namespace

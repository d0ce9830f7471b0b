// The Volume pane on the null back end's cards and on loggers made here: which cards get a
// strip, loggers after the cards (as many as fit), labels, a released knob left alone for five
// ticks, card mute and unmute, and the mixers let go at a rebuild.
#include "../../shell/tests/ui_environment.h"

#include "audio/mixer_view.h"

#include "dravik/audio_log.h"
#include "dravik/mixer.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace mixer_ids;

class MixerViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        auto backEnd = std::make_unique<NullAudioBackEnd>();
        cards = backEnd.get();
        std::vector<AudioDevice> devices;
        for (int card = 0; card < 3; ++card)
            devices.push_back({card, 0, "Card " + std::to_string(card), "Out", true, true});
        cards->SetDevices(devices);
        SetAudioBackEnd(std::move(backEnd));
        CMixer::BuildAudioDeviceList(1);
        ASSERT_TRUE(frame.Open(900, 300));
        frame.ShowWindow(SW_SHOW); // the strips follow their loggers while the pane shows
    }
    void TearDown() override {
        if (frame.m_hWnd) frame.DestroyWindow();
        loggers.clear();
        SetAudioBackEnd(nullptr);
        CMixer::BuildAudioDeviceList(1);
        g_mixerRebuild = false;
    }
    CMixerView* Make() {
        auto* view = new CMixerView;
        EXPECT_TRUE(view->Create(nullptr, "Volume", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 280), &frame,
                                 ID_PANE_VOLUME_ID, nullptr));
        ProcessPendingEvents(); // its first update
        return view;
    }
    void AddLoggers(int count) {
        for (int i = 0; i < count; ++i)
            loggers.push_back(
                std::make_unique<CAudioLog>("L" + std::to_string(i), "Radio " + std::to_string(i)));
    }
    bool Shown(CMixerView* view, UINT base, int strip) {
        CWnd* control = view->GetDlgItem(int(base) + strip);
        return control && (control->GetStyle() & WS_VISIBLE);
    }
    static constexpr UINT ID_PANE_VOLUME_ID = 29592;
    NullAudioBackEnd* cards = nullptr;
    HostFrame frame;
    std::vector<std::unique_ptr<CAudioLog>> loggers;
};

TEST_F(MixerViewTest, CardsWithTheDefaultOutputOrARigsLineAndLoggersAfterThemAsFarAsTenStrips) {
    // Three wave-out devices: only the default output's card is taken on its own.
    MixerCardEntry other{"Other", 2, 0};
    MixerCardEntry flagged{"Default", 0, 1};
    CMixerView* view = Make();
    EXPECT_TRUE(view->AcceptCard(flagged));
    EXPECT_FALSE(view->AcceptCard(other));
    const int cardStrips = view->m_cardStrips;
    EXPECT_GE(cardStrips, 1);

    AddLoggers(12);
    view->SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(view->m_recorderCount, 12);
    for (int i = 0; i < Strips; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Shown(view, Knob, i), i >= cardStrips) << "loggers' knobs after the cards";
        EXPECT_EQ(Shown(view, SpeakerSlider, i), i < cardStrips);
    }
    CString label;
    view->GetDlgItemText(int(Label) + cardStrips, label);
    EXPECT_EQ(std::string(label), "Local RX Radio 0");
    loggers[0]->m_title = "Audio Manager";
    EXPECT_EQ(CMixerView::LoggerLabel(*loggers[0]), "Audio Manager");
    loggers[1]->m_role = AUDIO_ROLE_LIVE;
    EXPECT_EQ(CMixerView::LoggerLabel(*loggers[1]), "Remote RX Radio 1");

    loggers.resize(3);
    view->SendMessage(WM_TIMER, 1, 0);
    // The strips' texts and output lists are read whole ("Default Ou" was all a list showed).
    // (Each strip's panel is a static under the strip's controls, so their overlaps are meant.)
    for (const std::string& problem : LintDialogWindow(*view)) {
        const bool panel = problem.find(" overlaps ") != std::string::npos &&
                           problem.rfind("control " + std::to_string(GroupBox / 10), 0) == 0;
        if (!panel) ADD_FAILURE() << problem;
    }
    ExpectScreenshot(view->GetWidget(), "mixer_pane");

    // A logger gone: the strips follow at the next tick.
    loggers.resize(2);
    view->SendMessage(WM_TIMER, 1, 0);
    EXPECT_TRUE(Shown(view, Knob, cardStrips + 1));
    EXPECT_FALSE(Shown(view, Knob, cardStrips + 2));
}

TEST_F(MixerViewTest, AReleasedKnobIsLeftAloneForFiveTicksThenFollowsItsLogger) {
    AddLoggers(1);
    CMixerView* view = Make();
    view->SendMessage(WM_TIMER, 1, 0);
    const int strip = view->m_cardStrips;
    CiKnobX& knob = view->m_knobs[std::size_t(strip)];
    EventArgs none;
    view->OnControlEvent(Knob + strip, knob::kEventMouseDown, none);
    knob.SetPositionNoEvent(30);
    view->OnControlEvent(Knob + strip, knob::kEventPositionChangeUser, none);
    EXPECT_DOUBLE_EQ(loggers[0]->m_volume, 0.3);
    view->OnControlEvent(Knob + strip, knob::kEventMouseUp, none);
    loggers[0]->m_volume = 0.8;
    for (int tick = 0; tick < 5; ++tick) {
        view->SendMessage(WM_TIMER, 1, 0);
        EXPECT_DOUBLE_EQ(knob.GetPosition(), 30) << "tick " << tick;
    }
    view->SendMessage(WM_TIMER, 1, 0);
    EXPECT_DOUBLE_EQ(knob.GetPosition(), 80);
}

TEST_F(MixerViewTest, MutingACardSetsItsSpeakerMuteAndUnmutingClearsBoth) {
    CMixerView* view = Make();
    ASSERT_GE(view->m_cardStrips, 1);
    const int mixer = view->m_hMixer[0];
    CMixer::SetControlValue(mixer, view->m_waveMuteId[0], 1);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(Mute, BN_CLICKED), 0);
    DWORD speaker = 0, wave = 0;
    CMixer::GetControlValue(mixer, view->m_speakerMuteId[0], &speaker);
    EXPECT_EQ(speaker, 1u);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(Mute, BN_CLICKED), 0);
    CMixer::GetControlValue(mixer, view->m_speakerMuteId[0], &speaker);
    CMixer::GetControlValue(mixer, view->m_waveMuteId[0], &wave);
    EXPECT_EQ(speaker, 0u);
    EXPECT_EQ(wave, 0u) << "unmuting clears the wave-out mute too";
    ProcessPendingEvents(); // the change notices
    EXPECT_EQ(view->m_muteButtons[0].GetCheck(), BST_UNCHECKED);

    // A rebuild lets the old mixers go before it opens new ones.
    g_mixerRebuild = true;
    view->SendMessage(WM_TIMER, 1, 0);
    EXPECT_FALSE(g_mixerRebuild);
    DWORD value = 0;
    EXPECT_FALSE(
        CMixer::GetControlValue(mixer, view->m_speakerMuteId[0] ? view->m_speakerMuteId[0] : 2, &value))
        << "the old handle is closed";
}

} // namespace

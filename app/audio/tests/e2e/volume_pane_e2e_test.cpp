// The Volume pane in the running program: brought back from the frame's edge, it shows a strip
// for each radio window's recorder, follows the windows as they open and close, mutes and
// solos their recorders, and with a sound card takes the size of its strips, scroll bars none.
#include "../../../radio/tests/e2e/radio_window_fixture.h"

#include "audio/audio_module.h"
#include "audio/mixer_view.h"
#include "dravik/audio_device.h"
#include "dravik/audio_log.h"
#include "dravik/mixer.h"
#include "shell/MainFrm.h"
#include "shell/audio_rec.h"
#include "toolkit/docking_pane.h"

#include <QAction>
#include <QToolBar>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace mixer_ids;

class VolumePaneTest : public RadioWindowTest {
protected:
    void SetUp() override {
        RadioWindowTest::SetUp();
        InstallAudioWindows();
        main = dynamic_cast<CMainFrame*>(app.GetMainWnd());
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        RadioWindowTest::TearDown();
        if (cardsInstalled) {
            SetAudioBackEnd(nullptr);
            CMixer::BuildAudioDeviceList(1);
            g_mixerRebuild = true;
            if (CMixerView* view = Mixer()) Tick(view);
        }
    }

    // The pane as the operator brings it: from its button on the strip at the frame's edge
    // while it is hidden.
    CMixerView* ShowVolumePane() {
        CDockingPane* pane = main->paneManager.FindPane(CMainFrame::VolumePaneId());
        EXPECT_NE(pane, nullptr) << "the Volume pane is made at start";
        if (!pane) return nullptr;
        main->paneManager.HidePane(pane);
        QToolBar* strip = main->paneManager.GetHiddenStrip();
        EXPECT_NE(strip, nullptr);
        if (!strip) return nullptr;
        const auto actions = strip->actions();
        auto button = std::find_if(actions.begin(), actions.end(),
                                   [](QAction* action) { return action->text() == "Volume"; });
        EXPECT_NE(button, actions.end()) << "a Volume button waits at the edge";
        if (button == actions.end()) return nullptr;
        (*button)->trigger();
        ProcessPendingEvents();
        EXPECT_FALSE(pane->IsHidden());
        return Mixer();
    }
    CMixerView* Mixer() const { return dynamic_cast<CMixerView*>(main->mixerView); }
    static void Tick(CMixerView* view) { view->SendMessage(WM_TIMER, 1, 0); }
    static bool Shown(CMixerView* view, UINT base, int strip) {
        CWnd* control = view->GetDlgItem(int(base) + strip);
        return control && (control->GetStyle() & WS_VISIBLE);
    }
    // The strip of `rig`'s recorder; -1 when it has none.
    static int StripOf(CMixerView* view, Rig* rig) {
        const auto& loggers = CAudioLog::al_list;
        const auto found = std::find(loggers.begin(), loggers.end(), rig->GetAudioLog());
        return found == loggers.end() ? -1 : view->m_cardStrips + int(found - loggers.begin());
    }
    static std::string Text(CWnd* window) {
        CString text;
        if (window) window->GetWindowText(text);
        return std::string(text);
    }
    void InstallCard() {
        auto cards = std::make_unique<NullAudioBackEnd>();
        cards->SetDevices({{0, 0, "Card 0", "Out", true, true}});
        SetAudioBackEnd(std::move(cards));
        CMixer::BuildAudioDeviceList(1);
        cardsInstalled = true;
    }

    CMainFrame* main = nullptr;
    bool cardsInstalled = false;
};

TEST_F(VolumePaneTest, EachRadioWindowsRecorderHasAStripThatMutesSolosAndGoesWithTheWindow) {
    CRadioFrame* vhfFrame = Open(vhf);
    ASSERT_NE(vhfFrame, nullptr);
    CMixerView* view = ShowVolumePane();
    ASSERT_NE(view, nullptr);
    Tick(view);
    const int vhfStrip = StripOf(view, vhf);
    ASSERT_GE(vhfStrip, 0) << "the radio window's recorder is a logger";
    EXPECT_EQ(view->m_recorderCount, int(CAudioLog::al_list.size()));
    EXPECT_TRUE(Shown(view, Knob, vhfStrip));
    EXPECT_TRUE(Shown(view, Solo, vhfStrip));
    EXPECT_FALSE(Shown(view, SpeakerSlider, vhfStrip));
    CAudioLog* vhfLog = vhf->GetAudioLog();
    EXPECT_EQ(Text(view->GetDlgItem(int(Label) + vhfStrip)), CMixerView::LoggerLabel(*vhfLog));
    EXPECT_EQ(Text(view->GetDlgItem(int(GroupBox) + vhfStrip)), vhfLog->m_title);

    CRadioFrame* hfFrame = Open(hf);
    ASSERT_NE(hfFrame, nullptr);
    Tick(view);
    const int hfStrip = StripOf(view, hf);
    ASSERT_GE(hfStrip, 0);
    EXPECT_TRUE(Shown(view, Knob, hfStrip));

    // Mute: the strip's button mutes its own recorder only.
    CAudioLog* hfLog = hf->GetAudioLog();
    const BYTE vhfMuted = vhfLog->m_mute, hfMuted = hfLog->m_mute;
    view->SendMessage(WM_COMMAND, MAKEWPARAM(Mute + vhfStrip, BN_CLICKED), 0);
    EXPECT_NE(vhfLog->m_mute, vhfMuted);
    EXPECT_EQ(hfLog->m_mute, hfMuted);
    EXPECT_EQ(view->m_muteButtons[std::size_t(vhfStrip)].GetCheck(),
              vhfLog->m_mute ? BST_CHECKED : BST_UNCHECKED);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(Mute + vhfStrip, BN_CLICKED), 0);
    EXPECT_EQ(vhfLog->m_mute, vhfMuted);

    // Solo: the others are muted and the recorder's radio window comes to the front.
    main->MDIActivate(hfFrame);
    ProcessPendingEvents();
    view->SendMessage(WM_COMMAND, MAKEWPARAM(Solo + vhfStrip, BN_CLICKED), 0);
    ProcessPendingEvents();
    EXPECT_EQ(main->MDIGetActive(), vhfFrame);
    EXPECT_EQ(hfLog->m_mute, 1);
    hfLog->Mute(0);

    // The HF window closed: its strip goes at the next tick.
    hfFrame->DestroyWindow();
    ProcessPendingEvents();
    Tick(view);
    EXPECT_EQ(view->m_recorderCount, int(CAudioLog::al_list.size()));
    EXPECT_FALSE(Shown(view, Knob, view->m_cardStrips + int(CAudioLog::al_list.size())));
    EXPECT_EQ(StripOf(view, vhf), vhfStrip < hfStrip ? vhfStrip : vhfStrip - 1);
}

TEST_F(VolumePaneTest, WithASoundCardThePaneHoldsItsStripsWholeWithoutScrollBars) {
    InstallCard();
    ASSERT_NE(Open(vhf), nullptr);
    CMixerView* view = ShowVolumePane();
    ASSERT_NE(view, nullptr);
    g_mixerRebuild = true; // as a monitor line change asks
    Tick(view);
    Tick(view);
    ProcessPendingEvents();
    EXPECT_EQ(view->m_cardStrips, 1);
    EXPECT_TRUE(Shown(view, SpeakerSlider, 0));
    const int vhfStrip = StripOf(view, vhf);
    ASSERT_GE(vhfStrip, 1) << "loggers after the card";
    EXPECT_TRUE(Shown(view, Knob, vhfStrip));

    // The strips' extent is the pane's content: the view shows all of it.
    CRect client;
    view->GetClientRect(&client);
    EXPECT_GE(client.Width(), view->m_paneSize.cx);
    EXPECT_GE(client.Height(), view->m_paneSize.cy);
    EXPECT_EQ(view->GetScrollLimit(SB_HORZ), 0);
    EXPECT_EQ(view->GetScrollLimit(SB_VERT), 0);
    CRect strip, shown;
    view->GetDlgItem(int(GroupBox) + vhfStrip)->GetWindowRect(&strip);
    view->GetWindowRect(&shown);
    EXPECT_LE(strip.right, shown.right) << "the last strip is whole";
    EXPECT_LE(strip.bottom, shown.bottom);
}

} // namespace

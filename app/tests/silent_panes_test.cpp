// No push button of the main window's panes is silent: the GPS pane (the sample has a GPS
// receiver, whose port the walk's program leaves unmapped: it never answers) is shown from its
// button on the strip of hidden panes, and each push button of the panes in sight is clicked
// once as the silence walk clicks a form's buttons. The PC clock is never set from here: the
// pane's clock setter is replaced for the walk.
#include "silence_walk.h"

#include "logs/GPSBar.h"
#include "shell/MainFrm.h"
#include "testing/ui/mouse.h"

#include <QAction>
#include <QToolBar>

#include <ctime>
#include <functional>
#include <vector>

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentPanes : public SilenceWalk {};

TEST_F(SilentPanes, EveryButtonOfTheGpsPaneActsOrSaysWhy) {
    CloseWindows();
    auto* frame = dynamic_cast<CMainFrame*>(main);
    ASSERT_NE(frame, nullptr);
    CDockingPane* pane = frame->paneManager.FindPane(ID_PANE_GPS);
    ASSERT_NE(pane, nullptr) << "the sample's GPS receiver has no pane";
    // The start hides the pane once its content is made; its button on the strip of hidden
    // panes shows it, as the operator's click does.
    ASSERT_TRUE(RunUntil([pane] { return pane->IsHidden(); }, 20000))
        << "the start did not hide the GPS pane";
    QToolBar* strip = frame->paneManager.GetHiddenStrip(pane->GetDirection());
    ASSERT_NE(strip, nullptr) << "the hidden GPS pane has no strip";
    QAction* show = strip->findChild<QAction*>(QStringLiteral("show-pane-%1").arg(ID_PANE_GPS));
    ASSERT_NE(show, nullptr) << "the hidden GPS pane has no button to show it";
    ClickAt(strip->widgetForAction(show), strip->widgetForAction(show)->rect().center());
    auto* gps = dynamic_cast<CGPSBar*>(frame->gpsBar);
    ASSERT_NE(gps, nullptr) << "the GPS pane has no view";
    ASSERT_TRUE(RunUntil([gps] { return gps->GetWidget()->isVisible(); }, 10000))
        << "the GPS pane is not in sight";
    // The pane's first try of its receiver blanks its displays: the walk starts after it.
    ASSERT_TRUE(RunUntil([gps] { return gps->m_initialised; }, 20000))
        << "the GPS pane never tried its receiver";
    ProcessPendingEvents();
    EXPECT_EQ(FormButtons(static_cast<CFrameWnd*>(main)).size(), 2u) << "the GPS pane shows no buttons";
    std::vector<std::time_t> clockSet;
    gps->m_fix.setPcClock = [&clockSet](std::time_t when, const ClockSetDone&) { clockSet.push_back(when); };
    // The pane's local-time display ticks by itself each second: held still, it changes with a
    // command only.
    const std::function<std::time_t()> now = gps->m_now;
    const std::time_t held = std::time(nullptr);
    gps->m_now = [held] { return held; };
    ProcessPendingEvents();
    {
        SilenceWatch watch(*sweep, "GPS pane, its receiver not answering");
        watch.radios = Emulators();
        PressFormButtons({"main window", IDR_MAINFRAME, [this] { return static_cast<CFrameWnd*>(main); }},
                         watch);
        silent.insert(silent.end(), watch.silent.begin(), watch.silent.end());
    }
    gps->m_fix.setPcClock = nullptr;
    gps->m_now = now;
    EXPECT_TRUE(clockSet.empty()) << "the clock was set from a receiver with no fix";
    ExpectNoneSilent();
}

} // namespace

// File > Exit with windows of every kind open, through the program's own entry: the event loop
// returns, the exit code is 0, and nothing the program made on Qt is left for after Qt has
// gone (a menu or window deleted after the application object took the display connection
// with it, and the program ended in a segmentation fault at the real display).
#include "../program_fixture.h"

#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

namespace {

constexpr int kDmaScannerType = 104; // a DMA scanner: its groups are profiles

TEST(ProgramExit, FileExitWithEveryKindOfWindowOpenEndsTheLoopWithCodeZeroAndLeavesNoWidget) {
    ASSERT_TRUE(ProgramWidgets().isEmpty()) << LiveWidgets();
    TemporaryVeltrimHome home;
    // AfxWinMain shows boxes with Qt; once it runs, the recorder answers them (the traffic
    // analyzer and the signal recorder tell that the radio's scan list is empty).
    std::optional<DialogRecorder> boxes;
    CVeltrimApp app;
    app.SetModules(ProgramModules());

    int opened = 0;
    bool exitSent = false;
    // The operator's session, once start-up is over and the loop runs.
    QTimer startedYet;
    QObject::connect(&startedYet, &QTimer::timeout, [&] {
        if (!app.m_started) return;
        startedYet.stop();
        boxes.emplace();
        CWnd* main = app.GetMainWnd();
        ASSERT_NE(main, nullptr);
        const ProgramWindows windows{main};
        windows.OpenRadioWindow("SIMVHF-1");
        windows.OpenForRadioType(ID_NEW_DMA_PROFILE, kDmaScannerType);
        Rig* vhf = FindRigByName("SIMVHF-1");
        ASSERT_NE(vhf, nullptr);
        windows.OpenForRadioType(ID_NEW_GROUP, vhf->radio->type);
        for (UINT tool : {ID_SPECTRUM_ANALYZER, ID_BAND_SCOPE, ID_OCCUPANCY_SCOPE, ID_INTERFERENCE_ANALYZER,
                          ID_TRAFFIC_ANALYZER, ID_SIGNAL_DATA_RECORDER})
            windows.OpenForRig(tool, "SIMHF-2");
        windows.Open(ID_AUDIO_PLAYER);
        windows.Open(ID_SYSTEM_BUILDER);
        opened = windows.ChildCount();
        // File > Exit: the menu posts its command to the main window.
        exitSent = ::PostMessage(main->m_hWnd, WM_COMMAND, MAKEWPARAM(WORD(ID_APP_EXIT), 0), 0) != FALSE;
    });
    startedYet.start(10);
    const int code = RunProgramUntilItEnds();

    EXPECT_TRUE(exitSent);
    EXPECT_EQ(opened, 11) << "a radio window, a DMA profile, a group editor and eight tool windows";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    // What is still alive here would be deleted after the application object, when the
    // display connection is gone.
    EXPECT_TRUE(ProgramWidgets().isEmpty()) << LiveWidgets();
}

} // namespace

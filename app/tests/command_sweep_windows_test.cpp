// The command sweep over the main window with nothing open and over the editors, the audio
// player and the System Builder; File > Exit ends it.
#include "command_sweep.h"

namespace {

TEST_F(CommandSweepTest, EveryCommandOfTheMainWindowWithNothingOpen) {
    CommandSweep sweep(main);
    sweep.Sweep({"main window", IDR_MAINFRAME, [this] { return static_cast<CFrameWnd*>(main); }});
    EXPECT_GT(sweep.sent, 50);
}

TEST_F(CommandSweepTest, EveryCommandOfTheEditorsAndPlayers) {
    CommandSweep sweep(main);
    Rig* vhf = FindRigByName("SIMVHF-1");
    ASSERT_NE(vhf, nullptr);
    const int receiver = vhf->radio->type;
    const CommandSweep::Window windows[] = {
        Kind("DMA profile", [](const ProgramWindows& w) { w.OpenForRadioType(ID_NEW_DMA_PROFILE, 104); }),
        Kind("group editor",
             [receiver](const ProgramWindows& w) { w.OpenForRadioType(ID_NEW_GROUP, receiver); }),
        Kind("range editor", [](const ProgramWindows& w) { w.Open(ID_NEW_SEARCH_RANGE); }),
        Kind("audio player", [](const ProgramWindows& w) { w.Open(ID_AUDIO_PLAYER); }),
        Kind("System Builder", [](const ProgramWindows& w) { w.Open(ID_SYSTEM_BUILDER); }),
    };
    for (const CommandSweep::Window& window : windows)
        sweep.Sweep(window);
}

} // namespace

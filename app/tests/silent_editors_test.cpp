// No command of the main window with nothing open, of the editors and of the players is silent,
// with the sample radios up and again with the emulated radios' cables pulled: the editors'
// transfers and the main window's tools reach the radios.
#include "silence_walk.h"

#include "mfc/doc_template.h"

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentEditors : public SilenceWalk {
protected:
    // A window kind a main-window command opens; null when none opened.
    CommandSweep::Window Opened(const std::string& name, std::function<void(const ProgramWindows&)> how) {
        return {name, 0, [this, how]() -> CFrameWnd* {
                    const int before = ProgramWindows{main}.ChildCount();
                    how(ProgramWindows{main});
                    ProcessPendingEvents();
                    return ProgramWindows{main}.ChildCount() > before ? main->MDIGetActive() : nullptr;
                }};
    }
    void WalkAll(const std::string& state) {
        // The main window itself: its menus and its tool bar, nothing open inside it.
        {
            SCOPED_TRACE("main window " + state);
            SilenceWatch watch(*sweep, "main window " + state);
            watch.radios = Emulators();
            sweep->Sweep({"main window", IDR_MAINFRAME, [this] { return static_cast<CFrameWnd*>(main); }},
                         kArrangements);
            silent.insert(silent.end(), watch.silent.begin(), watch.silent.end());
            CloseWindows();
        }
        for (const Pulled& radio : PulledRadios()) {
            Rig* rig = FindRigByName(radio.rig);
            ASSERT_NE(rig, nullptr);
            const int type = rig->radio->type;
            EXPECT_TRUE(
                Walk(Opened(std::string("group editor for ") + radio.rig,
                            [type](const ProgramWindows& w) { w.OpenForRadioType(ID_NEW_GROUP, type); }),
                     state, kArrangements))
                << "no group editor opened for " << radio.rig;
        }
        EXPECT_TRUE(Walk(Opened("DMA profile",
                                [](const ProgramWindows& w) { w.OpenForRadioType(ID_NEW_DMA_PROFILE, 104); }),
                         state, kArrangements))
            << "the DMA profile did not open";
        EXPECT_TRUE(Walk(Opened("range editor", [](const ProgramWindows& w) { w.Open(ID_NEW_SEARCH_RANGE); }),
                         state, kArrangements))
            << "the range editor did not open";
        EXPECT_TRUE(Walk(Opened("audio player", [](const ProgramWindows& w) { w.Open(ID_AUDIO_PLAYER); }),
                         state, kArrangements))
            << "the audio player did not open";
        EXPECT_TRUE(Walk(Opened("System Builder", [](const ProgramWindows& w) { w.Open(ID_SYSTEM_BUILDER); }),
                         state, kArrangements))
            << "the System Builder did not open";
    }
};

TEST_F(SilentEditors, EveryCommandActsOrSaysWhyWithTheRadiosUpAndPulled) {
    WalkAll("up");
    ExpectNoneSilent();
    for (const Pulled& radio : PulledRadios())
        radio.emulator->Vanish();
    WalkAll("pulled");
    ExpectNoneSilent();
}

} // namespace

// No command of the windows that open through a file chooser is silent: the scanning journal
// (Open Any File) and the dBASE window (File > Open > Database > DBase Files) open as their
// commands open them, the chooser answered with a sample file of the kind made in the test's
// own documents folder (sample_files.h); every command of the window is chosen once and each
// push button of its forms clicked once, with the sample radios up and again with the emulated
// radios' cables pulled.
#include "silence_walk.h"

#include "sample_files.h"

#include "testing/ui/modal_dialog.h"

#include <QDialog>
#include <QFileDialog>

#include <string>

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentFiles : public SilenceWalk {
protected:
    // The window command `command` opens, its file chooser answered with `path` as the
    // operator types it; null when none opened.
    CommandSweep::Window ThroughChooser(const std::string& name, UINT command, std::string path) {
        return {name, 0, [this, name, command, path]() -> CFrameWnd* {
                    const int before = ProgramWindows{main}.ChildCount();
                    sweep->answering = false;
                    bool shown = false;
                    WhenFileDialogShown([&](QFileDialog* chooser) {
                        shown = true;
                        TypeFileName(chooser, path);
                        static_cast<QDialog*>(chooser)->accept();
                    });
                    main->SendMessage(WM_COMMAND, command);
                    ProcessPendingEvents();
                    sweep->answering = true;
                    EXPECT_TRUE(shown) << name << ": no file chooser";
                    return ProgramWindows{main}.ChildCount() > before ? main->MDIGetActive() : nullptr;
                }};
    }
    void WalkAll(const std::string& state) {
        EXPECT_TRUE(Walk(ThroughChooser("journal", ID_OPEN_ANY_FILE, SampleJournal()), state, kArrangements))
            << "the journal did not open";
        EXPECT_TRUE(Walk(ThroughChooser("dBASE window", ID_OPEN_DBASE_FILES, SampleHistoryTable()), state,
                         kArrangements))
            << "the dBASE window did not open";
    }
};

TEST_F(SilentFiles, EveryCommandActsOrSaysWhyWithTheRadiosUpAndPulled) {
    WalkAll("up");
    ExpectNoneSilent();
    for (const Pulled& radio : PulledRadios())
        radio.emulator->Vanish();
    WalkAll("pulled");
    ExpectNoneSilent();
}

} // namespace

// No command of the windows that open through a file chooser is silent: the scanning journal
// (Open Any File) and the dBASE window (File > Open > Database > DBase Files) open as their
// commands open them, the chooser answered with a sample file of the kind made in the test's
// own documents folder (sample_files.h), and the group editor, the range editor and the DMA
// profile open on copies of the samples the program ships. Every command of the window is
// chosen once and each push button of its forms clicked once, with the sample radios up and
// again with the emulated radios' cables pulled.
#include "silence_walk.h"

#include "sample_files.h"

#include "shell/Veltrim.h"
#include "testing/ui/modal_dialog.h"

#include <QDialog>
#include <QFileDialog>

#include <filesystem>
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
                        // What the opening asks next is the sweep's to answer.
                        sweep->answering = true;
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
        const struct {
            const char* name;
            UINT command;
            const char* sample;
        } documents[] = {{"group editor on a group", ID_OPEN_GROUP_FILES, "VHFSample.qwg"},
                         {"range editor on a range", ID_OPEN_SEARCH_RANGE_FILES, "Aviation.qwr"},
                         {"DMA profile on a profile", ID_OPEN_DMA_PROFILE, "DMASample.qxr"}};
        for (const auto& document : documents)
            EXPECT_TRUE(Walk(ThroughChooser(document.name, document.command, SampleCopy(document.sample)),
                             state, kArrangements))
                << document.name << " did not open";
    }
    // A copy of one of the program's sample files in the documents folder: the walk's saves
    // never reach the files the program ships.
    static std::string SampleCopy(const std::string& name) {
        auto* app = dynamic_cast<CVeltrimApp*>(CScanApp::GetScanApp());
        const std::filesystem::path from = std::filesystem::path(app->ProgramFolder()) / "samples" / name;
        const std::string to = CScanApp::GetScanApp()->MakeDocPath("samples/" + name);
        std::filesystem::create_directories(std::filesystem::path(to).parent_path());
        std::error_code error;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << from << ": " << error.message();
        return to;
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

// One radio window per radio, whichever way the operator asks for it: Radio Control, File >
// Open > Scan List Files, Open Any File, a list not named after a radio with that radio chosen.
// The radio's window comes to the front instead of a second, dead window that would share its
// recorder; a list other than the one it shows is refused in a box that names the window. A
// command that opens no window because its radio is held says so in a box naming the holder.
#include "../program_fixture.h"

#include "dravik/scan_app.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"

#include <QDialog>
#include <QFileDialog>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

::testing::Environment* const one_window_program =
    ::testing::AddGlobalTestEnvironment(new WholeProgramEnvironment);

class OneRadioWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WholeProgram& program = WholeProgramEnvironment::program;
        if (!program.started) {
            ASSERT_TRUE(program.Start({}));
        }
        main = program.Main();
        ASSERT_NE(main, nullptr);
        vhf = FindRigByName("SIMVHF-1");
        ASSERT_NE(vhf, nullptr);
    }
    void TearDown() override {
        for (CMDIChildWnd* child = main->MDIGetActive(); child; child = main->MDIGetActive()) {
            child->DestroyWindow();
            ProcessPendingEvents();
        }
    }
    CVeltrimApp& App() { return *WholeProgramEnvironment::program.app; }
    void Command(UINT id) { main->SendMessage(WM_COMMAND, id, 0); }
    // The radio window Radio Control opens on `rig`.
    CRadioFrame* RadioControl(const std::string& rig) {
        ProgramWindows{main}.OpenRadioWindow(rig);
        return dynamic_cast<CRadioFrame*>(main->MDIGetActive());
    }
    // An open command whose file chooser is answered with `path`, as the operator types it.
    void OpenThroughChooser(UINT id, const std::string& path) {
        bool shown = false;
        WhenFileDialogShown([&](QFileDialog* chooser) {
            shown = true;
            TypeFileName(chooser, path);
            static_cast<QDialog*>(chooser)->accept();
        });
        Command(id);
        EXPECT_TRUE(shown) << "no file chooser";
    }
    std::vector<CRadioFrame*> RadioWindows() {
        std::vector<CRadioFrame*> found;
        for (CDocument* doc : App().DocTemplate(IDR_RADIO_CONTROL)->GetDocuments())
            for (CView* view : doc->GetViews())
                if (auto* frame = dynamic_cast<CRadioFrame*>(view->GetParentFrame());
                    frame && std::find(found.begin(), found.end(), frame) == found.end())
                    found.push_back(frame);
        return found;
    }
    // A copy of a list as `name` in a folder of the documents folder.
    static std::string CopyOfList(const std::string& from, const std::string& name) {
        const std::filesystem::path target =
            std::filesystem::path(CScanApp::GetScanApp()->MakeDocPath("copies")) / name;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(from, target, std::filesystem::copy_options::overwrite_existing);
        return target.string();
    }

    CMDIFrameWnd* main = nullptr;
    Rig* vhf = nullptr;
    DialogRecorder dialogs;
};

TEST_F(OneRadioWindowTest, AskingForAnOpenRadiosWindowAgainBringsItForwardAndChangesNothing) {
    CRadioFrame* first = RadioControl("SIMVHF-1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(vhf->IsEngineOpenFor(first));
    CRadioView* view = first->GetRadioView();
    ASSERT_NE(view, nullptr);
    const std::string list = first->GetActiveDocument()->GetPathName().c_str();
    CRadioFrame* other = RadioControl("SIMHF-2");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, first);
    ProcessPendingEvents();
    CAudioRec* recorder = vhf->GetAudioLog();
    const double level = view->m_levelKnob.m_hWnd ? view->m_levelKnob.GetPosition() : -1;

    struct Case {
        const char* how;
        std::function<void()> ask;
        std::string refusal; // the box, when the list asked for is not the one the window shows
    };
    const std::string copy = CopyOfList(list, "Other list.qws");
    const std::string namesake = CopyOfList(list, "SIMVHF-1.qws");
    const std::string held = "SIMVHF-1 is in use by its radio window";
    const Case cases[] = {
        {"Radio Control", [&] { ProgramWindows{main}.OpenRadioWindow("SIMVHF-1"); }, ""},
        {"File > Open > Scan List Files", [&] { OpenThroughChooser(IDR_RADIO_CONTROL, list); }, ""},
        {"Open Any File", [&] { OpenThroughChooser(ID_OPEN_ANY_FILE, list); }, ""},
        {"another list, the radio chosen",
         [&] {
             ChooseWhenShown<CGlobalRigSelect>("SIMVHF-1");
             OpenThroughChooser(IDR_RADIO_CONTROL, copy);
         },
         held},
        {"a list of the radio's name elsewhere", [&] { OpenThroughChooser(IDR_RADIO_CONTROL, namesake); },
         held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        main->MDIActivate(other);
        ASSERT_EQ(main->MDIGetActive(), other);
        dialogs.Clear();
        c.ask();
        ProcessPendingEvents();
        EXPECT_EQ(RadioWindows().size(), 2u) << "a second window for the radio";
        EXPECT_EQ(main->MDIGetActive(), first) << "its window did not come to the front";
        if (c.refusal.empty()) {
            EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
        } else {
            ASSERT_EQ(dialogs.Boxes().size(), 1u);
            EXPECT_EQ(dialogs.Boxes()[0].text, c.refusal);
        }
        // A second window closed again must not take anything of the first with it.
        for (CRadioFrame* frame : RadioWindows())
            if (frame != first && frame != other) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
    }

    // The window the requests came to is as it was: the radio's, with its recorder and level.
    EXPECT_TRUE(vhf->IsEngineOpenFor(first));
    EXPECT_EQ(vhf->GetAudioLog(), recorder);
    if (view->m_levelKnob.m_hWnd) {
        EXPECT_EQ(view->m_levelKnob.GetPosition(), level);
    }
    EXPECT_EQ(std::string(first->GetActiveDocument()->GetPathName().c_str()), list);
}

// Tools and Radio Calibration on a radio its window holds: no window, and a box over the
// active window names the holder (the status bar's few seconds were easily missed).
TEST_F(OneRadioWindowTest, AToolCommandOnAHeldRadioSaysInABoxWhoHoldsIt) {
    CRadioFrame* first = RadioControl("SIMVHF-1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(vhf->IsEngineOpenFor(first));
    const struct {
        UINT command;
        const char* caption;
    } cases[] = {{ID_SPECTRUM_ANALYZER, "Spectrum Analyzer"},
                 {ID_BAND_SCOPE, "RF Band Scope"},
                 {ID_RADIO_CALIBRATION, "Radio Calibration"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        dialogs.Clear();
        ProgramWindows{main}.OpenForRig(c.command, "SIMVHF-1");
        ProcessPendingEvents();
        EXPECT_EQ(main->MDIGetActive(), first) << "a window opened";
        ASSERT_EQ(dialogs.Boxes().size(), 1u) << "said nowhere the operator looks";
        EXPECT_EQ(dialogs.Boxes()[0].text, "SIMVHF-1 is in use by its radio window");
        EXPECT_EQ(dialogs.Boxes()[0].caption, c.caption);
        EXPECT_EQ(dialogs.Boxes()[0].owner, main->GetSafeHwnd()) << "over the active window";
    }
}

} // namespace

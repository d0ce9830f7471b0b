// The setup wizard driven page by page as the operator drives it: what each step shows and
// where Next and Back lead on both tracks, the file-name and scan-list checks, the browse and band
// buttons, the range page, the DMA reading on an emulated scanner, the resume point, the template
// lint and pictures of the pages.
#include "../../shell/tests/main_frame_fixture.h"

#include "wizard/wizard.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "dravik/ui/band_list_dialog.h"
#include "engine/scan_api.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/controls.h"
#include "mfc/resources.h"
#include "shell/rig.h"
#include "testing/file_contents.h"
#include "testing/refused_rename.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"
#include "testing/uniden_gss_emulator.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The wizard with the rig chooser answered by the test.
class TestWizard : public CWizard {
public:
    // The member and the parameter share the name `offered`; in the initialiser the outer one is
    // the member, the inner one the parameter. While the base constructor runs, the override of
    // ChooseRig below is not yet in force, so a rig asked for there would not come from the test.
    TestWizard(int track, CWnd* parent, Rig* rig, Rig* offered)
        : CWizard(track, parent, rig), offered(offered) {}
    // The title is recorded before the answer goes back, so `asked` shows both which step asked
    // for a radio and how often. A null `offered` stands for an operator who cancels the choice.
    Rig* ChooseRig(const char* title) override {
        asked.push_back(title);
        return offered;
    }
    // Public and read at the moment of the call, so a test can change the answer after the wizard
    // is made. The spectrum test relies on this, since Start() turns a null argument into `vhf`.
    Rig* offered;
    std::vector<std::string> asked;
};

// Single bits that add up to the set of buttons the operator can press: Back with Next is 3, Back
// with Finish is 5. The tests compare the whole set, so a button too many fails as surely as one
// missing.
constexpr DWORD kNoButton = 0, kBack = 1, kNext = 2, kFinish = 4;

// Drives one wizard at a time: Start() makes it, Walk() and SetFileName() act as the operator, and
// Page(), Caption(), Text(), Buttons() and Choices() read back what is on screen. Rigs live in
// `rigs`, while RigList() holds plain pointers to them, which is why TearDown() has an order to
// keep.
class WizardTest : public MainFrameFixture {
protected:
    void SetUp() override {
        Open();
        // MakeDocPath gives the path of a file called "x" in the documents folder; its parent is
        // the folder itself, made here so that tests can write there. No file "x" is created.
        std::filesystem::create_directories(std::filesystem::path(Doc("x")).parent_path());
        vhf = AddRig("Test VHF", 1, 0);
    }
    // The wizard goes first because it holds a plain pointer to a rig. Next the rigs' pointers
    // leave the shared list, and only then are the rigs destroyed; clearing `rigs` earlier would
    // leave dangling entries in RigList().
    void TearDown() override {
        wizard.reset();
        for (Rig* rig : made)
            std::erase(RigList(), rig);
        rigs.clear();
        MainFrameFixture::TearDown();
    }
    // The rig's number is worked out before the rig is stored, so the first gets 1 and the second
    // 2. The returned pointer stays good when `rigs` grows, as the vector moves its owning
    // pointers and not the rigs themselves.
    Rig* AddRig(const char* name, int type, DWORD flags) {
        Radio* radio = Radio::CreateRadio(type);
        radio->flags |= flags;
        rigs.push_back(std::make_unique<Rig>(name, int(rigs.size()) + 1, radio));
        made.push_back(rigs.back().get());
        RigList().push_back(rigs.back().get());
        return rigs.back().get();
    }
    static std::string Doc(const std::string& name) { return CScanApp::GetScanApp()->MakeDocPath(name); }
    static std::string Product() { return CScanApp::GetScanApp()->ProductName(); }

    // An `offered` of null means `vhf` here, not a cancelled choice; a test that wants the cancel
    // sets wizard->offered to null afterwards. The new wizard is built before the assignment
    // destroys the previous one. It is opened with Create and not DoModal, so control comes
    // straight back and the test can press the buttons itself.
    TestWizard& Start(int track, Rig* rig = nullptr, Rig* offered = nullptr) {
        wizard = std::make_unique<TestWizard>(track, frame, rig, offered ? offered : vhf);
        EXPECT_TRUE(wizard->Create(frame));
        return *wizard;
    }
    // Walks a script: 'N' Next, 'B' Back, '0'..'4' picks that choice and presses Next.
    void Walk(const std::string& script) {
        // "N4B" on the task track presses Next to reach step 1, picks choice 4 and presses Next to
        // reach step 2, then goes Back to step 1. A digit stands for two actions, so "N4N" would
        // press Next three times.
        for (char key : script) {
            if (key == 'B') {
                wizard->PressButton(PSBTN_BACK);
            } else {
                // The choice is set just before the press. An 'N' skips this and leaves page 1 as
                // it is, which is how the scripts try Next without a choice.
                if (key >= '0' && key <= '4') Pick(key - '0');
                wizard->PressButton(PSBTN_NEXT);
            }
        }
    }
    // Every button gets its state, not just the chosen one, so a choice left from before is
    // cleared and at most one stays checked. The state is set directly, without a click; Next is
    // what makes the wizard act on it.
    void Pick(int choice) {
        for (int i = 0; i < kWizardChoices; ++i)
            if (auto* button =
                    DYNAMIC_DOWNCAST(CButton, wizard->m_page1.GetDlgItem(int(IDC_WIZARD_CHOICE_FIRST) + i)))
                button->SetCheck(i == choice ? BST_CHECKED : BST_UNCHECKED);
    }
    CPropertyPage* Page() const { return wizard->GetActivePage(); }
    // "(none)" tells a control that is missing, or is not an instrument control, from one whose
    // caption is empty. Looking it up through Page() means that a control of the same id on a
    // hidden page is not read by mistake.
    std::string Caption(UINT id) const {
        auto* control = DYNAMIC_DOWNCAST(CInstrumentCtrl, Page()->GetDlgItem(int(id)));
        return control ? std::string(control->GetCaption()) : std::string("(none)");
    }
    std::string Text(UINT id) const {
        CWnd* control = Page()->GetDlgItem(int(id));
        if (!control) return "(none)";
        CString text;
        control->GetWindowText(text);
        return std::string(text);
    }
    // Back, Next and Finish as the operator can press them.
    DWORD Buttons() const {
        DWORD buttons = 0;
        // A button has to exist, be visible and be enabled to count. A Next that is greyed out and
        // a Next that is hidden therefore both read as absent.
        auto usable = [this](UINT id) {
            CWnd* button = wizard->GetDlgItem(int(id));
            return button && button->IsWindowVisible() && button->IsWindowEnabled();
        };
        if (usable(ID_WIZBACK)) buttons |= kBack;
        if (usable(ID_WIZNEXT)) buttons |= kNext;
        if (usable(ID_WIZFINISH)) buttons |= kFinish;
        return buttons;
    }
    // The choices shown on page 1.
    std::vector<std::string> Choices() const {
        // Hidden buttons are left out, so a position in this list need not be the button's number.
        // On the view-type page three labels are shown, yet scripts pick them with '1' to '3':
        // entry 0 here is button 1.
        std::vector<std::string> shown;
        for (int i = 0; i < kWizardChoices; ++i) {
            CWnd* button = wizard->m_page1.GetDlgItem(int(IDC_WIZARD_CHOICE_FIRST) + i);
            if (button && button->IsWindowVisible()) {
                CString text;
                button->GetWindowText(text);
                shown.push_back(std::string(text));
            }
        }
        return shown;
    }
    // Gives the button's own number, the one Pick() takes, and not a position in the list from
    // Choices(). With several checked the lowest wins; with none it is -1.
    int Checked() const {
        for (int i = 0; i < kWizardChoices; ++i)
            if (auto* button =
                    DYNAMIC_DOWNCAST(CButton, wizard->m_page1.GetDlgItem(int(IDC_WIZARD_CHOICE_FIRST) + i));
                button && button->GetCheck() == BST_CHECKED)
                return i;
        return -1;
    }
    void SetFileName(CWizardFilePage& page, const std::string& name) {
        page.GetDlgItem(int(IDC_WIZARD_FILE_NAME))->SetWindowText(name.c_str());
    }
    // Without a channel the group gets no bank either, which is the empty group the scan-list
    // check has to refuse. The ASSERT here leaves just this helper when writing fails; the calling
    // test records the failure and runs on.
    static void WriteGroup(const std::string& path, int radioType, bool withChannel) {
        Group group;
        group.m_radioType = uint16_t(radioType);
        if (withChannel) {
            auto* bank = new Bank;
            auto* channel = new Chan;
            channel->parm.frequency = 155000000;
            bank->AddObject(channel);
            group.AddObject(bank);
        }
        ASSERT_EQ(WriteObjectFile(path, group), FILE_OK);
    }
    // Values are in Hz, although the page shows MHz for the edges and kHz for the step: 150000000,
    // 151000000 and 12500 appear as 150.0, 151.0 and 12.5.
    static void WriteRange(const std::string& path, DWORD start, DWORD stop, DWORD step) {
        Range range;
        range.m_name = "Mine";
        range.parm.low_limit = start;
        range.parm.high_limit = stop;
        range.parm.step = step;
        range.parm.frequency = start;
        ASSERT_EQ(WriteObjectFile(path, range), FILE_OK);
    }
    // The stored range's edges, or none.
    static std::optional<std::pair<DWORD, DWORD>> ReadRange(const std::string& path) {
        // A file that yields no object and one that holds another type both end as a null cast,
        // and so as "none". The edges are copied into the pair before the File and its object go
        // out of scope.
        File file(path, FILE_MODE_READ, OBJECT_TYPE_RANGE);
        file.abandon();
        auto* range = dynamic_cast<Range*>(file.GetObject());
        if (!range) return std::nullopt;
        return std::make_pair(DWORD(range->parm.low_limit), DWORD(range->parm.high_limit));
    }

    // Boxes and beeps pile up over a whole test. A test that counts them per case, or from a
    // certain step on, has to call Clear() first.
    DialogRecorder dialogs;
    Rig* vhf = nullptr;
    // Owns the rigs. `made` keeps the same pointers in plain form, for taking them out of
    // RigList() in TearDown().
    std::vector<std::unique_ptr<Rig>> rigs;
    std::vector<Rig*> made;
    // Null after a reset(), which some tests use as the operator's cancel; Page() and the readers
    // built on it need it set.
    std::unique_ptr<TestWizard> wizard;
};

// One row of the walk table: how the wizard is started, the script to walk, and everything that
// must be on screen when the script ends.
struct StepCase {
    const char* name;
    int track;
    // Zero uses the shared `vhf`. Any other value makes a new rig with these flags, so that a flag
    // set for one row cannot change the routes of the next.
    DWORD radioFlags;
    std::string script;
    int page;
    int step;
    std::string heading; // "%s": the product name
    std::string title;   // "%s": the rig's name
    // The exact set of usable buttons, not a minimum.
    DWORD buttons;
    std::vector<std::string> choices; // page 1 only
};

TEST_F(WizardTest, EachStepShowsItsPageTextsAndButtons) {
    // The order is that of the buttons, so the digits in the scripts index this list: "N0" leads
    // to step 1001, and "N4" to the second list of tasks at step 2.
    const std::vector<std::string> tasks = {"My radio does not have any frequencies programmed yet.",
                                            "My radio is already programmed - I want to start scanning now.",
                                            "Get frequencies from the Internet.",
                                            "Create a group file to store frequencies.", "More choices..."};
    // Digits index this list too, after "N4": '0' goes to step 1700, '1' to 1800, '2' to 1900, '3'
    // to 1500 and '4' to 1600. Swapping two labels without their routes would break the rows
    // below.
    const std::vector<std::string> more = {
        "Program a radio from an existing group file.", "Perform spectrum analysis on a band.",
        "Copy radio memory to a group file.", "Search a band for activity using the band scope.",
        "Review previously recorded audio with the audio player."};
    // Each row starts a fresh wizard, so each script counts from step 0. Step numbers mean
    // something only together with the track: step 0 is page 0 on the task track but page 8 on the
    // rig track, and step 1000 is the group-file page on the rig track while the task track passes
    // over it. A new row should therefore state page and step both.
    const StepCase cases[] = {
        {"welcome", 0, 0, "", 0, 0, "Welcome to %s!", "Getting Started", kNext, {}},
        {"task choice", 0, 0, "N", 1, 1, "Task Selection", "Task Selection", kBack | kNext, tasks},
        {"no choice beeps and stays", 0, 0, "NN", 1, 1, "Task Selection", "Task Selection", kBack | kNext,
         tasks},
        {"more choices", 0, 0, "N4", 1, 2, "Task Selection", "More Task Selections", kBack | kNext, more},
        {"back from more", 0, 0, "N4B", 1, 1, "Task Selection", "Task Selection", kBack | kNext, tasks},
        {"first scanning steps",
         0,
         0,
         "N0",
         8,
         1001,
         "Initial Scanning Steps",
         "Starting Out with Scanning",
         kBack | kNext,
         {}},
        // Step 1000 has neither texts nor routes: Back lands on the task choice.
        {"back from the first branch page", 0, 0, "N0B", 1, 1, "Task Selection", "Task Selection",
         kBack | kNext, tasks},
        {"new group name",
         0,
         0,
         "N0N",
         2,
         1002,
         "Name Your New Group",
         "About Group Files",
         kBack | kNext,
         {}},
        {"programmed radio joins the rig track",
         0,
         0,
         "N1",
         8,
         0,
         "Scan List Setup Wizard",
         "Scan List for %s",
         kNext,
         {}},
        {"web grabber",
         0,
         0,
         "N2N",
         9,
         1201,
         "Finding Frequencies on the Internet",
         "Ready to run the Web Grabber",
         kBack | kFinish,
         {}},
        {"audio player",
         0,
         0,
         "N44",
         9,
         1600,
         "Audio Player",
         "Ready to Run Audio Player",
         kBack | kFinish,
         {}},
        {"back from a branch start: the 99 rule", 0, 0, "N40B", 1, 1, "Task Selection", "Task Selection",
         kBack | kNext, tasks},
        {"group to radio",
         0,
         0,
         "N40",
         5,
         1700,
         "Transfer Group to Radio",
         "Select Group File",
         kBack | kNext,
         {}},
        {"radio to group",
         0,
         0,
         "N42",
         2,
         1900,
         "Transfer Radio to Group",
         "Select Group File",
         kBack | kNext,
         {}},
        {"rig welcome", 1, 0, "", 8, 0, "Scan List Setup Wizard", "Scan List for %s", kNext, {}},
        {"about scan lists",
         1,
         0,
         "N",
         8,
         1,
         "Scan List Setup Wizard",
         "About Scan Lists",
         kBack | kNext,
         {}},
        {"view types",
         1,
         0,
         "NN",
         1,
         2,
         "Scan List Setup Wizard",
         "Radio View Type Selection",
         kBack | kNext,
         {"Use the browse view. Recommended for HF receivers and beginning users.",
          "Use the easy search view. Recommended for spectrum searching.",
          "Use the scanning view. Recommended for VHF/UHF receivers and advanced users."}},
        {"scan list choices",
         1,
         0,
         "NN3",
         1,
         3,
         "Scan List Setup Wizard",
         "Scan List Selection Choices",
         kBack | kNext,
         {"Select one of my existing group files to use as a scan list.",
          "Transfer the radio memory to a group file and use that as a scan list.",
          "Create an example scan list using common frequencies."}},
        {"browse-only radio creates a group by hand",
         1,
         RADIO_FLAG_BROWSE_ONLY,
         "NN3",
         1,
         3,
         "Scan List Setup Wizard",
         "Scan List Selection Choices",
         kBack | kNext,
         {"Select one of my existing group files to use as a scan list.",
          "Transfer the radio memory to a group file and use that as a scan list.",
          "Create a new group file and enter frequencies manually."}},
        {"existing group",
         1,
         0,
         "NN30",
         5,
         1000,
         "Scan List Setup Wizard",
         "Select Group File",
         kBack | kNext,
         {}},
        {"back from 1000 gives 3",
         1,
         0,
         "NN30B",
         1,
         3,
         "Scan List Setup Wizard",
         "Scan List Selection Choices",
         kBack | kNext,
         {"Select one of my existing group files to use as a scan list.",
          "Transfer the radio memory to a group file and use that as a scan list.",
          "Create an example scan list using common frequencies."}},
        {"radio memory to a group",
         1,
         0,
         "NN31",
         2,
         1100,
         "Scan List Setup Wizard",
         "Create a Group File to use as a Scan List",
         kBack | kNext,
         {}},
        {"browse-only hand-filled group",
         1,
         RADIO_FLAG_BROWSE_ONLY,
         "NN32",
         2,
         1200,
         "Scan List Setup Wizard",
         "Select Group File",
         kBack | kNext,
         {}},
        {"example scan list",
         1,
         0,
         "NN32",
         8,
         1300,
         "Scan List Setup Wizard",
         "Example Scan List Created",
         kBack | kNext,
         {}},
        // No route of its own: the sheet's next page, 9.
        {"example list ready",
         1,
         0,
         "NN32N",
         9,
         1301,
         "Scan List Setup Wizard",
         "Ready to Start Scanning",
         kBack | kFinish,
         {}},
        {"DMA scanner",
         1,
         RADIO_FLAG_DMA_PROFILES,
         "N",
         8,
         11,
         "Scan List Setup Wizard",
         "DMA Scanners",
         kBack | kNext,
         {}},
        {"DMA choices",
         1,
         RADIO_FLAG_DMA_PROFILES,
         "NN",
         1,
         12,
         "Scan List Setup Wizard",
         "Scan List Selection Choices",
         kBack | kNext,
         {"Select one of my existing DMA profiles to use as a scan list.",
          "Transfer the radio memory to a DMA profile and use that as a scan list."}},
        {"new DMA profile",
         1,
         RADIO_FLAG_DMA_PROFILES,
         "NN1",
         11,
         1110,
         "Scan List Setup Wizard",
         "Create a DMA Profile to use as a Scan List",
         kBack | kNext,
         {}},
        {"back from the DMA branch",
         1,
         RADIO_FLAG_DMA_PROFILES,
         "NN1B",
         1,
         12,
         "Scan List Setup Wizard",
         "Scan List Selection Choices",
         kBack | kNext,
         {"Select one of my existing DMA profiles to use as a scan list.",
          "Transfer the radio memory to a DMA profile and use that as a scan list."}},
    };
    // Counts the flagged rows alone and keeps their rig names apart, from "Flagged 0" to "Flagged
    // 5". The name matters: the view type is stored under it, and the scan list file is named
    // after it.
    int index = 0;
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig* rig =
            c.radioFlags ? AddRig(("Flagged " + std::to_string(index++)).c_str(), 1, c.radioFlags) : vhf;
        // On the rig track the wizard is handed the row's rig. On the task track it starts with
        // none and has to get it through ChooseRig, so "N1" ends at "Scan List for Test VHF"
        // because the chooser answered.
        Start(c.track, c.track == 1 ? rig : nullptr, rig);
        Walk(c.script);
        EXPECT_EQ(wizard->GetActiveIndex(), c.page);
        EXPECT_EQ(wizard->m_step, c.step);
        // Copies, since the rows are const. The product name and the rig's name are filled in here
        // because the first comes from the application and the second may have been made up a few
        // lines above.
        std::string heading = c.heading, title = c.title;
        if (auto at = heading.find("%s"); at != std::string::npos) heading.replace(at, 2, Product());
        if (auto at = title.find("%s"); at != std::string::npos) title.replace(at, 2, rig->name);
        EXPECT_EQ(Caption(IDC_WIZARD_HEADING), heading);
        EXPECT_EQ(Caption(IDC_WIZARD_PANEL), title);
        EXPECT_EQ(Buttons(), c.buttons);
        if (c.page == 1) {
            EXPECT_EQ(Choices(), c.choices);
            // Row "N4B" is the telling one: choice 4 was checked on this very page before, and
            // coming Back must not show it still checked.
            EXPECT_EQ(Checked(), -1) << "every visit starts without a choice";
        }
        CString caption;
        wizard->GetWindowText(caption);
        EXPECT_EQ(std::string(caption), Product() + " Wizard");
        // Closes the window before the next row opens its own. The object itself stays until
        // Start() replaces it.
        wizard->DestroyWindow();
    }
}

TEST_F(WizardTest, BodiesCarryTheProductAndRigNames) {
    Start(1, vhf);
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // "begins with". The rest of the text is free to change without breaking the test.
    EXPECT_EQ(
        Text(IDC_WIZARD_BODY).rfind(Product() + " needs to set up a scan list for the Test VHF radio.", 0),
        0u)
        << Text(IDC_WIZARD_BODY);
    Walk("N");
    EXPECT_EQ(Text(IDC_WIZARD_BODY).rfind(Product() + " uses scan lists", 0), 0u);
    wizard->DestroyWindow();

    Start(0);
    // Next leads to the task choice, '0' to step 1001, Next to the name page at 1002; the last
    // Next meets an empty name box and must stay on page 2.
    Walk("N0NN");
    ASSERT_EQ(wizard->GetActiveIndex(), 2) << "an empty name stays";
    SetFileName(wizard->m_page2, "first");
    Walk("N");
    ASSERT_EQ(wizard->m_step, 1003);
    EXPECT_EQ(Text(IDC_WIZARD_TOOLBAR_HINT),
              "To return to the wizard later, press this button on the tool bar:");
    EXPECT_EQ(Text(IDC_WIZARD_FINISH_HINT), "Press the FINISH button to create your new group file now.");
    auto* picture = DYNAMIC_DOWNCAST(CStatic, Page()->GetDlgItem(int(IDC_WIZARD_PICTURE)));
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(picture->GetIcon(), nullptr) << "the wizard's tool-bar picture";
    // One entry: the radio was asked for once in the whole walk, under the heading of the branch's
    // first page, and the later steps went on with that answer.
    EXPECT_EQ(wizard->asked, std::vector<std::string>{"Initial Scanning Steps"});
}

TEST_F(WizardTest, NoChoiceBeepsAndTheViewTypeIsWrittenAsChosen) {
    Start(0);
    Walk("NN");
    // Comparing the whole vector also proves that there was a single beep: the first Next, which
    // does move on, must be silent.
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK});
    EXPECT_EQ(MainStatusMessage(), CWizard::kNoChoice);
    wizard->DestroyWindow();

    struct Case {
        char choice;
        int viewType;
    };
    // Choice and stored value differ on purpose: the scanning view is button 3 but view type 0.
    // The last row presses Next with nothing chosen; unlike on the task page this does move on to
    // step 3, with view type 0.
    for (const Case c : {Case{'1', 1}, Case{'2', 2}, Case{'3', 0}, Case{'N', 0}}) {
        SCOPED_TRACE(c.choice);
        Start(1, vhf);
        Walk(std::string("NN") + c.choice);
        EXPECT_EQ(wizard->m_step, 3);
        EXPECT_EQ(vhf->ViewType, c.viewType);
        // The default of -1 is no view type, so a value that was never written cannot pass for the
        // 0 that two of the rows expect.
        EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("Test VHF", "ViewType", -1), c.viewType);
        wizard->DestroyWindow();
    }
}

// One name typed into a file page, and what Next makes of it: the completed name, a box or none,
// and whether the wizard moves on.
struct NameCase {
    const char* name;
    int page; // 2 new group, 5 existing group
    std::string typed;
    // Scripted for each row, also where no box is expected. It matters for the existing file,
    // where OK goes on and Cancel stays.
    int answer; // to the overwrite question
    bool moves;
    std::string fileName; // relative to the documents folder
    std::string box;      // caption of the box shown, "" none
};

TEST_F(WizardTest, TheFileNameCheckCompletesNamesAndGuardsFiles) {
    // Serves both kinds of row: on the new-group page its presence brings up the overwrite
    // question, on the existing-group page it is the file to be found.
    WriteGroup(Doc("old.qwg"), 1, true);
    // Only the group extension counts as one, in either case: "Mine.QWG" is left as typed, while
    // "notes.txt" becomes "notes.txt.qwg". A full path into the documents folder ends at the same
    // short name as a bare one.
    const NameCase cases[] = {
        {"no extension", 2, "mine", IDOK, true, "mine.qwg", ""},
        {"capital extension kept", 2, "Mine.QWG", IDOK, true, "Mine.QWG", ""},
        {"another extension gets one after it", 2, "notes.txt", IDOK, true, "notes.txt.qwg", ""},
        {"empty name", 2, "", IDOK, false, "", ""},
        {"existing file, OK", 2, "old", IDOK, true, "old.qwg", "WARNING: File Already Exists"},
        {"existing file, Cancel", 2, "old.qwg", IDCANCEL, false, "old.qwg", "WARNING: File Already Exists"},
        {"full path in the documents folder", 2, Doc("whole.qwg"), IDOK, true, "whole.qwg", ""},
        {"existing group found", 5, "old", IDOK, true, "old.qwg", ""},
        {"missing group", 5, "gone", IDOK, false, "gone.qwg", "File Not Found"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Clear();
        dialogs.ScriptAnswer(c.answer);
        Start(0);
        // "N0N" ends on the new-group page at step 1002, "N40" on the existing-group page at step
        // 1700.
        Walk(c.page == 2 ? "N0N" : "N40");
        ASSERT_EQ(wizard->GetActiveIndex(), c.page);
        const int before = wizard->m_step;
        // The cast gives both arms of the conditional the same base type, so the reference binds
        // to the wizard's own page and the name lands in its edit box.
        SetFileName(c.page == 2 ? static_cast<CWizardFilePage&>(wizard->m_page2) : wizard->m_page5, c.typed);
        Walk("N");
        EXPECT_EQ(wizard->GetActiveIndex() != c.page, c.moves);
        // An accepted name moves exactly one step, 1002 to 1003 or 1700 to 1701; a refused one
        // leaves the step alone as well as the page.
        EXPECT_EQ(wizard->m_step, c.moves ? before + 1 : before);
        // The completed name is kept even when Next refuses it: "gone" gives "gone.qwg" with the
        // page still open. Only the empty name leaves nothing.
        EXPECT_EQ(CScanApp::GetScanApp()->RemoveDocPath(std::string(wizard->m_fileName)), c.fileName);
        const auto boxes = dialogs.Boxes();
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, c.box);
            EXPECT_NE(boxes[0].text.find(", " + c.fileName + ", "), std::string::npos) << boxes[0].text;
        }
        if (!c.moves) {
            EXPECT_FALSE(dialogs.MessageBeeps().empty());
        }
        // Without a box the status bar says why Next stayed.
        if (!c.moves && c.box.empty()) {
            EXPECT_EQ(MainStatusMessage(), CWizard::kNoFileName);
        }
        wizard->DestroyWindow();
    }
}

TEST_F(WizardTest, TheScanListCheckReplacesTheRigsListOnlyWhenTheRigTakesIt) {
    const std::string list = Doc("Test VHF.qws");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the check runs. It is not a real list; all that matters is that it can be recognised
    // afterwards.
    std::ofstream(list, std::ios::binary) << "the rig's old list";
    WriteGroup(Doc("empty.qwg"), 1, false);
    WriteGroup(Doc("full.qwg"), 1, true);

    Start(1, nullptr);
    // Set by hand, because Start() offers `vhf` whenever the wizard asks for a radio. Without a
    // rig the check refuses with 1 and shows no box.
    wizard->m_rig = nullptr;
    EXPECT_EQ(wizard->CheckGroupFile(Doc("full.qwg").c_str(), OBJECT_TYPE_GROUP), 1) << "no rig";
    EXPECT_TRUE(dialogs.Boxes().empty());
    wizard->m_rig = vhf;

    // The group has no channels, so the trial list built from it is refused. The result is again
    // 1, but this time with a box, and the lines below check that the refusal left no trace: old
    // list intact, trial file gone, no scan list name set.
    EXPECT_EQ(wizard->CheckGroupFile(Doc("empty.qwg").c_str(), OBJECT_TYPE_GROUP), 1);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Unable to Use Group File");
    EXPECT_EQ(dialogs.Boxes()[0].text, Product() + " is unable to use " + Doc("empty.qwg") +
                                           " because this group is empty, or is not set up for the same type "
                                           "of radio. Please select a different group, or press CANCEL.");
    EXPECT_EQ(FileContents(list), "the rig's old list");
    EXPECT_FALSE(std::filesystem::exists(list + ".new")) << "the refused list is removed";
    EXPECT_TRUE(wizard->m_scanListName.IsEmpty());

    // Result 0 is acceptance. Only now does the new list take the place of the old one, under the
    // rig's own file name.
    EXPECT_EQ(wizard->CheckGroupFile(Doc("full.qwg").c_str(), OBJECT_TYPE_GROUP), 0);
    EXPECT_EQ(std::string(wizard->m_scanListName), list);
    File made(list, FILE_MODE_READ, OBJECT_TYPE_ROSTER);
    made.abandon();
    auto* roster = dynamic_cast<Roster*>(made.GetObject());
    ASSERT_NE(roster, nullptr);
    auto* first = dynamic_cast<Slot*>(roster->List().front());
    ASSERT_NE(first, nullptr);
    // The list refers to the group by its full path and does not copy its channels. The type code
    // beside it has to match the kind of file, here a group; the scanner test expects a root
    // object's code in the same place.
    EXPECT_EQ(first->m_path, Doc("full.qwg"));
    EXPECT_EQ(first->m_typeCode, uint32_t(OBJECT_TYPE_GROUP));
    EXPECT_EQ(first->m_enabled, 255);
}

// In a documents folder others may change, someone else could put a file of their own under the
// trial list's name once it was checked: the rig's list is the list tried, whatever the trial's
// name holds by then, and what took that name is left as it is.
TEST_F(WizardTest, TheRigsListIsTheListTriedWhateverTookTheTrialsName) {
    const std::string list = Doc("Test VHF.qws");
    WriteGroup(Doc("full.qwg"), 1, true);
    Start(1, nullptr);
    wizard->m_rig = vhf;
    // Names the file to be swapped just before the wizard moves it into place. It is cleared
    // straight after the call and before the checks, so that no later move is hit by it.
    SwappedBeforeMove() = list + ".new";
    const int checked = wizard->CheckGroupFile(Doc("full.qwg").c_str(), OBJECT_TYPE_GROUP);
    SwappedBeforeMove().clear();
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(std::string(wizard->m_scanListName), list);
    File made(list, FILE_MODE_READ, OBJECT_TYPE_ROSTER);
    made.abandon();
    auto* roster = dynamic_cast<Roster*>(made.GetObject());
    ASSERT_NE(roster, nullptr) << FileContents(list);
    auto* first = dynamic_cast<Slot*>(roster->List().front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_path, Doc("full.qwg"));
    // The trial's removal removes only the file it judged: what took its name stays as it is.
    EXPECT_EQ(FileContents(list + ".new"), "swapped in by someone else");
}

TEST_F(WizardTest, TheRangePageKeepsAStoredRangeAndStoresOnlyOnNext) {
    const std::string file = Doc("Test VHF.qwa");
    // One visit to the range page: what is on disk before, what is typed, how the page is left,
    // and what must be shown and stored afterwards.
    struct Case {
        const char* name;
        bool stored;        // a range file is there before
        // A start of 0 leaves both boxes as the page filled them, whatever `stop` says. The
        // negative start is a real value and is typed.
        double start, stop; // typed, MHz (0: as shown)
        std::string finish; // "N" Next, "B" Back, "C" cancel
        std::string box;    // the message shown
        // Edges in MHz, step in kHz, as the page shows them; the written values below are in Hz. A
        // typed 50.5 to 51.25 must come out as 50500000 to 51250000.
        double shownStart, shownStop, shownStep;
        DWORD writtenStart, writtenStop; // 0: nothing written
    };
    const Case cases[] = {
        {"defaults stored on Next", false, 0, 0, "N", "", 460.0, 460.625, 25.0, 460000000, 460625000},
        {"stored range kept", true, 0, 0, "N", "", 150.0, 151.0, 12.5, 150000000, 151000000},
        {"typed range stored", false, 50.5, 51.25, "N", "", 460.0, 460.625, 25.0, 50500000, 51250000},
        {"start outside the radio", false, 5000, 51, "N", "Invalid Start Frequency", 460.0, 460.625, 25.0, 0,
         0},
        {"negative start", false, -1, 51, "N", "Invalid Start Frequency", 460.0, 460.625, 25.0, 0, 0},
        {"stop outside the radio", false, 50, 1e9, "N", "Invalid Ending Frequency", 460.0, 460.625, 25.0, 0,
         0},
        {"Back abandons", false, 50, 51, "B", "", 460.0, 460.625, 25.0, 0, 0},
        {"Cancel writes nothing", false, 50, 51, "C", "", 460.0, 460.625, 25.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one file name, so what an earlier row stored has to go first; otherwise
        // it would show up in place of the defaults.
        std::filesystem::remove(file);
        if (c.stored) WriteRange(file, 150000000, 151000000, 12500);
        dialogs.Clear();
        Start(0);
        Walk("N43");
        ASSERT_EQ(wizard->GetActiveIndex(), 3);
        ASSERT_EQ(wizard->m_step, 1500);
        EXPECT_EQ(wizard->m_page3.Start(), c.shownStart);
        EXPECT_EQ(wizard->m_page3.Stop(), c.shownStop);
        EXPECT_EQ(wizard->m_page3.Step(), c.shownStep);
        EXPECT_TRUE(wizard->m_page3.GetDlgItem(int(IDC_WIZARD_STEP))->IsWindowVisible())
            << "the band scope's step";
        if (c.start != 0) wizard->m_page3.SetBoxes(c.start, c.stop, 10);
        // Destroying the wizard plays the cancel. `wizard` is null from here on, so a row that
        // ends in "C" must expect nothing written: the checks for a stored range look at the
        // wizard's page.
        if (c.finish == "C")
            wizard.reset();
        else
            Walk(c.finish);
        if (c.box.empty()) {
            EXPECT_TRUE(dialogs.Boxes().empty());
        } else {
            ASSERT_EQ(dialogs.Boxes().size(), 1u);
            EXPECT_EQ(dialogs.Boxes()[0].caption, c.box);
            EXPECT_EQ(wizard->GetActiveIndex(), 3);
            EXPECT_EQ(wizard->m_step, 1500);
            // The file is read once the wizard is gone, so that a refused range slipping out while
            // the wizard closes would be noticed too.
            wizard.reset(); // cancelled after the refusal
        }
        const auto range = ReadRange(file);
        if (c.writtenStart == 0) {
            if (c.stored) {
                ASSERT_TRUE(range);
                EXPECT_EQ(range->first, 150000000u) << "the stored range stays";
            } else {
                EXPECT_FALSE(range) << "nothing written";
            }
        } else {
            ASSERT_TRUE(range);
            EXPECT_EQ(range->first, c.writtenStart);
            EXPECT_EQ(range->second, c.writtenStop);
            EXPECT_EQ(wizard->GetActiveIndex(), 9);
            EXPECT_EQ(wizard->m_step, 1501);
        }
        // Already null after a cancel or a refusal; the other rows still have their window open.
        if (wizard) wizard->DestroyWindow();
    }
}

// A range the file cannot take keeps the page: the operator reads which file and why, the file
// keeps what it held, and Next stores it once the file can be written.
TEST_F(WizardTest, ARangeThatCannotBeStoredKeepsThePageAndSaysWhy) {
    const std::string file = Doc("Test VHF.qwa");
    std::filesystem::remove(file);
    // The stored range has to be written before the file becomes read-only. The mode binds an
    // ordinary user only: run as root, the write would go through and no box would appear.
    WriteRange(file, 150000000, 151000000, 12500);
    ::chmod(file.c_str(), 0444);
    dialogs.Clear();
    Start(0);
    Walk("N43");
    ASSERT_EQ(wizard->m_step, 1500);
    wizard->m_page3.SetBoxes(50.5, 51.25, 10);
    Walk("N");
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    const std::string text = dialogs.Boxes()[0].text;
    EXPECT_NE(text.find("\"" + file + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(FileStatusText(FILE_ACCESS_DENIED)), std::string::npos) << text;
    EXPECT_EQ(wizard->GetActiveIndex(), 3);
    EXPECT_EQ(wizard->m_step, 1500);
    ASSERT_TRUE(ReadRange(file));
    EXPECT_EQ(ReadRange(file)->first, 150000000u) << "the stored range stays";

    ::chmod(file.c_str(), 0644);
    // Nothing is typed again: the page must still hold 50.5 to 51.25 from before the failure. The
    // recorder is not cleared either, so the count of 1 below means that the second try brought no
    // further box.
    Walk("N");
    EXPECT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(wizard->GetActiveIndex(), 9);
    ASSERT_TRUE(ReadRange(file));
    EXPECT_EQ(ReadRange(file)->first, 50500000u);
    EXPECT_EQ(ReadRange(file)->second, 51250000u);
}

TEST_F(WizardTest, TheSpectrumTaskHidesTheStepAndWithoutARigOpensNothing) {
    Start(0, nullptr, nullptr);
    // Start() has just replaced the null argument with `vhf`; the cancelled choice has to be set
    // here, before the walk reaches the step that asks.
    wizard->offered = nullptr; // the operator cancels the radio choice
    Walk("N41");
    ASSERT_EQ(wizard->m_step, 1800);
    // The same page 3 serves the band scope, where the step box is shown, and the spectrum task,
    // where it is hidden. The default edges differ as well: 162.4 to 162.55 here, 460.0 to 460.625
    // there.
    EXPECT_FALSE(wizard->m_page3.GetDlgItem(int(IDC_WIZARD_STEP))->IsWindowVisible());
    EXPECT_EQ(wizard->m_page3.Start(), 162.4);
    EXPECT_EQ(wizard->m_page3.Stop(), 162.55);
    EXPECT_EQ(wizard->m_taskFile, nullptr);
    // Drops whatever the walk recorded, so that the single beep expected below belongs to the Next
    // that follows.
    dialogs.Clear();
    Walk("N");
    EXPECT_EQ(wizard->m_step, 1800) << "no radio to check the range with";
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONASTERISK});
    EXPECT_EQ(MainStatusMessage(), CWizard::kNoRadioForRange);
}

TEST_F(WizardTest, AGroupOfAnotherRadioNeverReachesTheRadio) {
    // Radio type 2, while the offered rig is of type 1. The file itself is sound, so the name page
    // lets it through to step 1701, and the mismatch comes out only at Finish.
    WriteGroup(Doc("other.qwg"), 2, true);
    Start(0);
    Walk("N40");
    SetFileName(wizard->m_page5, "other");
    Walk("N");
    ASSERT_EQ(wizard->m_step, 1701);
    // False from PageFinish means that the wizard stays open. It has moved itself to step 100, a
    // page that offers Finish and nothing else, so there is no way back into the transfer.
    EXPECT_FALSE(wizard->PageFinish(Page())) << "Finish stays open on the mismatch page";
    EXPECT_EQ(wizard->m_step, 100);
    EXPECT_EQ(wizard->GetActiveIndex(), 8);
    EXPECT_EQ(Caption(IDC_WIZARD_HEADING), "Radio Type Mismatch");
    EXPECT_EQ(Buttons(), kFinish);
    EXPECT_TRUE(wizard->PageFinish(Page())) << "Finish at the mismatch page closes, doing nothing";
}

TEST_F(WizardTest, ResumePointsReopenTheWizardOnceNoWindowIsOpen) {
    struct Case {
        int track, page, step;
        const char* heading;
    };
    for (const Case c :
         {Case{0, 4, 1010, "Transfer Group to Radio"}, Case{1, 8, 1202, "Scan List Setup Wizard"}}) {
        SCOPED_TRACE(c.step);
        CScanApp& app = *CScanApp::GetScanApp();
        // The same entries the wizard leaves when it makes a group at step 1003; the first row
        // uses that very pair, page 4 and step 1010. Here they are written by hand, so that the
        // second row can also resume on the rig track.
        app.WriteProfileInt(kWizardSection, "SavePage", c.page);
        app.WriteProfileInt(kWizardSection, "SaveStep", c.step);
        app.WriteProfileInt(kWizardSection, "SaveTrack", c.track);
        // Written in lower case on purpose: the rig is called "Test VHF" and must be found all the
        // same.
        app.WriteProfileStringA(kWizardSection, "SaveRig", "test vhf");
        app.WriteProfileStringA(kWizardSection, "SaveFileName", Doc("mine.qwg").c_str());
        int shown = 0;
        // Set up before the timer message is sent, because the resumed wizard runs inside that
        // message. The Cancel at the end is what lets SendMessage return.
        WhenShown<CWizard>([&](CWizard& resumed) {
            ++shown;
            EXPECT_EQ(resumed.GetActiveIndex(), c.page);
            EXPECT_EQ(resumed.m_step, c.step);
            EXPECT_EQ(resumed.m_track, c.track);
            EXPECT_EQ(resumed.m_rig, vhf) << "found by its name";
            auto* heading = DYNAMIC_DOWNCAST(CInstrumentCtrl,
                                             resumed.GetActivePage()->GetDlgItem(int(IDC_WIZARD_HEADING)));
            ASSERT_NE(heading, nullptr);
            EXPECT_EQ(std::string(heading->GetCaption()), c.heading);
            resumed.PressButton(PSBTN_CANCEL);
        });
        // The timer is armed as the wizard would arm it, but its message is sent by hand, so the
        // test does not wait for the interval to pass.
        frame->SetTimer(kTimerWizardResume, kWizardResumeMs);
        frame->SendMessage(WM_TIMER, kTimerWizardResume);
        EXPECT_EQ(shown, 1);
        // KillTimer fails because the handler has already stopped the timer. Were it still
        // running, the wizard would come up again after each interval.
        EXPECT_FALSE(frame->KillTimer(kTimerWizardResume));
    }
}

TEST_F(WizardTest, WithoutARigTheRigTrackEndsAndAResumeFindsNone) {
    // Built directly and not through Start(), which would offer `vhf` in place of null. DoModal
    // can be called without a callback to close it, since the cancelled choice ends the wizard by
    // itself.
    TestWizard lone(1, frame, nullptr, nullptr);
    EXPECT_EQ(lone.DoModal(), IDCANCEL) << "the radio choice was cancelled";
    EXPECT_EQ(lone.asked, std::vector<std::string>{"Scan List Setup Wizard"});

    CScanApp::GetScanApp()->WriteProfileStringA(kWizardSection, "SaveRig", "nobody");
    // With track -1 the wizard takes its state from the saved entries. The rig passed in is no
    // fallback: an unknown saved name gives a null rig, and not `vhf`.
    CWizard resumed(-1, frame, vhf);
    EXPECT_EQ(resumed.m_rig, nullptr) << "no configured radio has that name";
}

TEST_F(WizardTest, TheGroupMadeAtStep1003LeavesAResumePoint) {
    Start(0);
    Walk("N0N");
    SetFileName(wizard->m_page2, "first");
    Walk("N");
    ASSERT_EQ(wizard->m_step, 1003);
    EXPECT_TRUE(wizard->PageFinish(Page()));
    CScanApp& app = *CScanApp::GetScanApp();
    EXPECT_TRUE(std::filesystem::exists(Doc("first.qwg")));
    // The "?" and the -1 below are defaults no saved value equals, so a missing entry fails
    // instead of looking like an empty name or track 0.
    EXPECT_EQ(app.GetProfileStringA(kWizardSection, "InitialGroupFile", "?"), Doc("first.qwg"));
    EXPECT_EQ(app.GetProfileIntA(kWizardSection, "SavePage", -1), 4);
    EXPECT_EQ(app.GetProfileIntA(kWizardSection, "SaveStep", -1), 1010);
    EXPECT_EQ(app.GetProfileIntA(kWizardSection, "SaveTrack", -1), 0);
    EXPECT_EQ(app.GetProfileStringA(kWizardSection, "SaveRig", "?"), "Test VHF");
    EXPECT_EQ(app.GetProfileStringA(kWizardSection, "SaveFileName", "?"), Doc("first.qwg"));
    // KillTimer succeeds only on a running timer, so this proves that it was armed and also keeps
    // it from reopening the wizard during the rest of the test.
    EXPECT_TRUE(frame->KillTimer(kTimerWizardResume)) << "timer 2 armed";
}

// The browse button of each file page: its chooser as the page sets it up, and the answer shown
// as a bare name when it lies in the documents folder.
TEST_F(WizardTest, TheBrowseButtonsChooseAFileAndShowItShortWhereTheyCan) {
    Rig* dma = AddRig("Scanner", 104, 0);
    const std::filesystem::path documents = std::filesystem::path(Doc("x")).parent_path();
    // Beside the documents folder and not in it, so this file has to be shown with its full path,
    // while "near.qwg" is shown by name alone.
    const std::string elsewhere = (documents.parent_path() / "far.qwg").string();
    WriteGroup(elsewhere, 1, true);
    WriteGroup(Doc("near.qwg"), 1, true);
    // An empty file will do: the chooser needs it to exist, and the test stops at the name in the
    // box without pressing Next.
    std::ofstream(Doc("mine.qxr")) << "";
    struct Case {
        const char* name;
        int track;
        std::string script;
        int page;
        const char* title;
        bool save;
        const char* filter;
        std::string chosen; // "" cancels
        std::string shown;
    };
    const Case cases[] = {
        {"new group", 0, "N0N", 2, "Select New Group", true, "Group files (*.qwg)", Doc("picked.qwg"),
         "picked.qwg"},
        {"existing group outside the folder", 0, "N40", 5, "Select Existing Group", false,
         "Group files (*.qwg)", elsewhere, elsewhere},
        {"existing group inside", 0, "N40", 5, "Select Existing Group", false, "Group files (*.qwg)",
         Doc("near.qwg"), "near.qwg"},
        {"cancelled keeps the name", 0, "N40", 5, "Select Existing Group", false, "Group files (*.qwg)", "",
         "typed"},
        {"existing DMA profile", 1, "NN0", 10, "Select Existing DMA Profile", false, "DMA Profiles (*.qxr)",
         Doc("mine.qxr"), "mine.qxr"},
        {"new DMA profile", 1, "NN1", 11, "Select New DMA Profile", true, "DMA Profiles (*.qxr)",
         Doc("new.qxr"), "new.qxr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.track, c.track == 1 ? dma : nullptr);
        Walk(c.script);
        ASSERT_EQ(wizard->GetActiveIndex(), c.page);
        auto* page = DYNAMIC_DOWNCAST(CWizardFilePage, Page());
        ASSERT_NE(page, nullptr);
        // A known text to start from: the cancelled row must find it untouched, and the other rows
        // must see it replaced.
        SetFileName(*page, "typed");
        bool shown = false;
        WhenFileDialogShown([&](QFileDialog* chooser) {
            shown = true;
            EXPECT_EQ(chooser->windowTitle().toStdString(), c.title);
            EXPECT_EQ(chooser->acceptMode(), c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            EXPECT_EQ(chooser->nameFilters(), QStringList{c.filter});
            EXPECT_EQ(std::filesystem::path(chooser->directory().absolutePath().toStdString()), documents);
            if (c.chosen.empty()) return;
            // The operator types the name and presses the button at once: the chooser's own
            // first selection, which may still be on its way, cannot come between.
            TypeFileName(chooser, c.chosen);
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base is virtual, so the file dialog's own handling still runs.
            static_cast<QDialog*>(chooser)->accept();
        });
        CWnd* browse = page->GetDlgItem(int(IDC_WIZARD_BROWSE));
        ASSERT_NE(browse, nullptr);
        // SendMessage returns after the chooser has closed, so `shown` and the text in the box are
        // settled when the next lines read them.
        page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WIZARD_BROWSE, BN_CLICKED), LPARAM(browse->m_hWnd));
        EXPECT_TRUE(shown);
        EXPECT_EQ(Text(IDC_WIZARD_FILE_NAME), c.shown);
        wizard->DestroyWindow();
    }
}

// The band button of the range page: the chosen band's edges and step fill the boxes; a
// cancelled choice leaves them.
TEST_F(WizardTest, TheBandButtonFillsTheRangeFromTheChosenBand) {
    Start(0);
    Walk("N43");
    ASSERT_EQ(wizard->GetActiveIndex(), 3);
    CWnd* band = Page()->GetDlgItem(int(IDC_WIZARD_BAND));
    ASSERT_NE(band, nullptr);
    // Both halves of the test press the same button, and each must set its WhenShown callback
    // first: the band list is open during the press, and nothing else would answer it.
    const auto press = [&] {
        Page()->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WIZARD_BAND, BN_CLICKED), LPARAM(band->m_hWnd));
    };
    WhenShown<CBandListDialog>([](CBandListDialog& dialog) {
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(int(IDC_BAND_LIST)));
        // A start of -1 searches from the top of the list, and the text has to match the beginning
        // of an entry. The test thus depends on the band's name but not on its place in the list.
        list->SetCurSel(list->FindString(-1, "2m Amateur"));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    press();
    EXPECT_EQ(wizard->m_page3.Start(), 144.0);
    EXPECT_DOUBLE_EQ(wizard->m_page3.Stop(), 148.0);
    EXPECT_EQ(wizard->m_page3.Step(), 5.0);

    // Values that differ from the band just chosen in all three boxes, so that a cancel which
    // filled them again could not go unnoticed.
    wizard->m_page3.SetBoxes(150.0, 151.0, 12.5);
    WhenShown<CBandListDialog>(
        [](CBandListDialog& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    press();
    EXPECT_EQ(wizard->m_page3.Start(), 150.0);
    EXPECT_EQ(wizard->m_page3.Stop(), 151.0);
    EXPECT_EQ(wizard->m_page3.Step(), 12.5);
}

// Rig step 1111 on the emulated DMA scanner: Next reads the scanner into the new profile, saves
// it and makes it the rig's scan list.
TEST_F(WizardTest, TheDmaBranchReadsTheScannerIntoANewProfileThatBecomesTheScanList) {
    UnidenGssEmulator scanner(104);
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    // Ties the port name to the emulator, whose path is not known before it runs. The rig's
    // settings then refer to the port by that name.
    WritePrivateProfileStringA("Ports", "COM7", scanner.PortPath().c_str(), ini.c_str());
    const std::pair<const char*, const char*> settings[] = {
        {"Type", "104"}, {"PortName", "COM7"}, {"Baud", "65535"}, {"Dbits", "3"}, {"Sbits", "1"}};
    for (const auto& [key, value] : settings)
        WritePrivateProfileStringA("Scanner", key, value, ini.c_str());
    // The name must equal the settings section written above, and the type the emulator's; a rig
    // under another name would not have this port.
    Rig* dma = AddRig("Scanner", 104, 0);
    Start(1, dma);
    Walk("NN1");
    ASSERT_EQ(wizard->m_step, 1110);
    SetFileName(wizard->m_page11, "scanner");
    Walk("N");
    ASSERT_EQ(wizard->m_step, 1111);
    EXPECT_EQ(Caption(IDC_WIZARD_PANEL), "Ready to Transfer DMA Profile");
    // The transfer runs inside this press: when it returns, the profile has been read, saved and
    // made the scan list, or the wizard has stayed where it was.
    Walk("N");
    EXPECT_EQ(wizard->GetActiveIndex(), 9);
    // The message after << is evaluated only if the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().caption;

    File made(Doc("scanner.qxr"), FILE_MODE_READ, OBJECT_TYPE_ROOT);
    made.abandon();
    Object* root = made.GetObject();
    ASSERT_NE(root, nullptr);
    size_t systems = 0;
    // Each comparison adds 1 for a system and 0 for any other kind of child, so other objects
    // under the root do not upset the count.
    for (Object* child : root->List())
        systems += child->Type() == OBJECT_TYPE_SYSTEM;
    EXPECT_EQ(systems, std::size(UnidenGssEmulator::kSystemIndices)) << "the scanner's systems";

    // Two files that differ in more than their extension: the list "Scanner.qws" is named after
    // the rig, the profile "scanner.qxr" after what was typed. The list's first slot points to the
    // profile.
    EXPECT_EQ(std::string(wizard->m_scanListName), Doc("Scanner.qws"));
    File list(Doc("Scanner.qws"), FILE_MODE_READ, OBJECT_TYPE_ROSTER);
    list.abandon();
    auto* roster = dynamic_cast<Roster*>(list.GetObject());
    ASSERT_NE(roster, nullptr);
    auto* first = dynamic_cast<Slot*>(roster->List().front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_path, Doc("scanner.qxr"));
    EXPECT_EQ(first->m_typeCode, uint32_t(OBJECT_TYPE_ROOT));
    // The order counts: the window goes first, then the rig closes its port, then the engine
    // stops. All of it comes before the emulator at the other end of the port is destroyed, at the
    // end of the test body.
    wizard->DestroyWindow();
    dma->CloseDevice();
    scan_shutdown();
}

TEST_F(WizardTest, PagesPassTheLintAndLookAsExpected) {
    // Covers the whole id range, both ends included, so a page added inside it is linted without a
    // change here. A gap in the range ends the test at the ASSERT.
    for (UINT id = IDD_WIZARD_PAGE_FIRST; id <= IDD_WIZARD_PAGE_LAST; ++id) {
        const DialogTemplate* page = AfxFindDialogTemplate(id);
        ASSERT_NE(page, nullptr) << id;
        for (const std::string& problem : LintDialogTemplate(*page))
            ADD_FAILURE() << id << ": " << problem;
    }
    struct Shot {
        int track;
        std::string script;
        const char* name;
    };
    // One picture for each distinct layout reached by a short walk. The name identifies the
    // picture, so it has to be unique in this table.
    const Shot shots[] = {
        {0, "", "wizard_welcome"},       {0, "N", "wizard_task_choice"},    {0, "N0N", "wizard_new_group"},
        {0, "N43", "wizard_band_scope"}, {0, "N44", "wizard_audio_player"}, {1, "", "wizard_rig_welcome"},
        {1, "NN", "wizard_view_types"},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        Start(shot.track, shot.track == 1 ? vhf : nullptr);
        Walk(shot.script);
        ExpectScreenshot(wizard->GetWidget(), shot.name);
        wizard->DestroyWindow();
    }
}

} // namespace

namespace {

// "Get frequencies from the Internet": the ready page points at no tool-bar button (none runs
// the Web Grabber), and Finish, which opens no window, says why.
TEST_F(WizardTest, TheInternetTaskPointsAtNoButtonAndItsFinishSaysWhyNothingOpens) {
    Start(0);
    Walk("N2N");
    ASSERT_EQ(wizard->m_step, 1201);
    EXPECT_EQ(Text(IDC_WIZARD_TOOLBAR_HINT), "");
    // The picture control is still on the page, only without an icon. Checking the control first
    // keeps a missing one from passing as "no icon".
    auto* picture = DYNAMIC_DOWNCAST(CStatic, Page()->GetDlgItem(int(IDC_WIZARD_PICTURE)));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetIcon(), nullptr);
    dialogs.Clear();
    // True means that the wizard closes although no window opened, so the box is all the operator
    // gets to see. The ASSERT on the count below also guards the reads of boxes[0].
    EXPECT_TRUE(wizard->PageFinish(Page()));
    const std::vector<DialogRecorder::Box> boxes = dialogs.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << "Finish opened nothing and said nothing";
    EXPECT_EQ(boxes[0].text, "The Web Grabber window is not available in this version.");
    EXPECT_EQ(boxes[0].caption, "Web Grabber");
}

} // namespace

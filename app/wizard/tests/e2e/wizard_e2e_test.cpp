// The wizard in the running program on the simulated receivers: Radio Control on a radio that
// still wants its set-up walks the rig track to the example scan list and opens the radio window
// scanning (in the group view too); Run Setup Wizard walks the task track that copies the radio's memories
// into a new group.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "transfer/transfer_dialogs.h"
#include "wizard/wizard.h"
#include "wizard/wizard_module.h"

#include "dravik/group_objects.h"
#include "dravik/object_file.h"
#include "mfc/controls.h"
#include "mfc/list_ctrl.h"
#include "mfc/mdi.h"
#include "shell/resource.h"
#include "testing/ui/modal_dialog.h"
#include "win/file_kit.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <filesystem>
#include <functional>
#include <span>
#include <sys/resource.h>

namespace {

// What the tests read back is small: the bound only keeps a fault from reading without end.
constexpr size_t kTestReadLimit = size_t(64) << 20;

class WizardProgramTest : public RadioWindowTest {
protected:
    void SetUp() override {
        RadioWindowTest::SetUp();
        // The application's hook needs the application: set it again now that it runs.
        InstallWizardWindows();
    }
    static void Pick(CWizard& wizard, int choice) {
        for (int i = 0; i < kWizardChoices; ++i)
            if (auto* button =
                    DYNAMIC_DOWNCAST(CButton, wizard.m_page1.GetDlgItem(int(IDC_WIZARD_CHOICE_FIRST) + i)))
                button->SetCheck(i == choice ? BST_CHECKED : BST_UNCHECKED);
        wizard.PressButton(PSBTN_NEXT);
    }
    static void ChooseFirstRadio() {
        WhenShown<CGlobalRigSelect>([](CGlobalRigSelect& dialog) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    }
    static void ChooseRadio(const std::string& name) {
        WhenShown<CGlobalRigSelect>([name](CGlobalRigSelect& dialog) {
            if (auto* list = dynamic_cast<CListCtrl*>(dialog.GetDlgItem(int(IDC_RIG_LIST))))
                for (int row = 0; row < list->GetItemCount(); ++row)
                    list->SetItemState(
                        row,
                        list->GetItemText(row, 0) == CString(name.c_str()) ? LVIS_SELECTED | LVIS_FOCUSED : 0,
                        LVIS_SELECTED | LVIS_FOCUSED);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    }
    // The simulated receivers' shared memory: `frequencies` from channel 0 on (0 erases one).
    void WriteMemories(Rig* rig, std::span<const DWORD> frequencies) {
        ASSERT_EQ(rig->OpenDevice(nullptr) & 0x8000u, 0u);
        for (WORD channel = 0; channel < frequencies.size(); ++channel) {
            scan_vfo_record record{};
            record.channel_number = channel;
            record.frequency = frequencies[channel];
            record.step = 12500;
            record.modulation = MOD_FM;
            ASSERT_EQ(rig->MemWrite(&record), 0u);
            rig->DeviceWait();
        }
        rig->CloseDevice();
    }
    CMDIFrameWnd* Main() const { return dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd()); }
    std::string ExampleList() const { return CScanApp::GetScanApp()->MakeDocPath(vhf->FileStem() + ".qws"); }
    // Radio Control on the first radio, which wants its set-up again and has no scan list yet:
    // `walk` drives the wizard; returns the radio window Finish opened, or null.
    CRadioFrame* RadioControlThroughTheWizard(std::function<void(CWizard&)> walk) {
        std::filesystem::remove(ExampleList());
        vhf->SetupWizard = 1;
        ChooseFirstRadio();
        WhenShown<CWizard>(std::move(walk));
        app.GetMainWnd()->SendMessage(WM_COMMAND, ID_RADIO_CONTROL);
        auto* frame = dynamic_cast<CRadioFrame*>(Main()->MDIGetActive());
        if (!frame) return nullptr;
        frames.push_back(frame);
        lives.push_back(frame->LifeToken());
        return frame;
    }
    void ExpectNoBoxes() {
        for (const auto& box : dialogs.Boxes())
            ADD_FAILURE() << box.caption << ": " << box.text;
    }
};

TEST_F(WizardProgramTest, RadioControlSetsUpTheExampleScanListAndScans) {
    std::vector<std::pair<int, int>> walked;
    CRadioFrame* frame = RadioControlThroughTheWizard([&walked](CWizard& wizard) {
        walked.emplace_back(wizard.m_step, wizard.GetActiveIndex());
        wizard.PressButton(PSBTN_NEXT);
        walked.emplace_back(wizard.m_step, wizard.GetActiveIndex());
        wizard.PressButton(PSBTN_NEXT);
        walked.emplace_back(wizard.m_step, wizard.GetActiveIndex());
        Pick(wizard, 3); // the scanning view
        walked.emplace_back(wizard.m_step, wizard.GetActiveIndex());
        Pick(wizard, 2); // the example scan list
        walked.emplace_back(wizard.m_step, wizard.GetActiveIndex());
        wizard.PressButton(PSBTN_NEXT);
        walked.emplace_back(wizard.m_step, wizard.GetActiveIndex());
        wizard.PressButton(PSBTN_FINISH);
    });
    const std::vector<std::pair<int, int>> expected = {{0, 8}, {1, 8}, {2, 1}, {3, 1}, {1300, 8}, {1301, 9}};
    EXPECT_EQ(walked, expected);
    ASSERT_NE(frame, nullptr) << "Finish opens the radio window";
    EXPECT_TRUE(RunUntil([&] { return vhf->IsEngineOpenFor(frame) != FALSE; }, 10000)) << "it scans";
    EXPECT_EQ(vhf->SetupWizard, 0u);
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA(vhf->profileSection.c_str(), "SetupWizard", -1), 0);
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA(vhf->profileSection.c_str(), "ViewType", -1), 0);
    EXPECT_TRUE(std::filesystem::exists(ExampleList()));
    ExpectNoBoxes();
}

// The example list cannot be written (a full disk; here the file-size limit): the page says so
// and why, and claims no files.
TEST_F(WizardProgramTest, AnExampleListThatCannotBeWrittenIsToldNotClaimed) {
    std::string body;
    RadioControlThroughTheWizard([&body](CWizard& wizard) {
        wizard.PressButton(PSBTN_NEXT);
        wizard.PressButton(PSBTN_NEXT);
        Pick(wizard, 3); // the scanning view
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 512; // smaller than any of its files
        setrlimit(RLIMIT_FSIZE, &small);
        Pick(wizard, 2); // the example scan list
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        body = wizard.m_page8.m_body.GetString();
        wizard.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(body.find("has created"), std::string::npos) << body;
    EXPECT_NE(body.find("could not create the example scan list for this radio"), std::string::npos) << body;
    EXPECT_NE(body.find("could not be written: file is too large."), std::string::npos) << body;
    EXPECT_FALSE(std::filesystem::exists(ExampleList()));
}

// Radio Control on a radio whose group file is damaged: the wizard names the file and why it
// cannot be used, and the example list it then makes keeps that file, set aside whole under a
// name the page gives, before a new one takes its name.
TEST_F(WizardProgramTest, ADamagedGroupIsNamedAndKeptBeforeTheExampleListReplacesIt) {
    const BYTE viewType = vhf->ViewType;
    vhf->ViewType = 1;
    std::filesystem::remove(ExampleList());
    ASSERT_EQ(vhf->CreateEzSearchList(nullptr), 0);
    const std::string group = CScanApp::GetScanApp()->MakeDocPath(vhf->FileStem() + "_VHFSample.qwg");
    std::string whole;
    ASSERT_TRUE(ReadWholeFile(group, whole, kTestReadLimit));
    const std::string damaged = whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(WriteFileAtomically(group, damaged));
    for (const auto& old : std::filesystem::directory_iterator(std::filesystem::path(group).parent_path()))
        if (old.path().string().rfind(group + ".old", 0) == 0) std::filesystem::remove(old.path());

    std::string welcome, made;
    vhf->SetupWizard = 0;
    ChooseFirstRadio();
    WhenShown<CWizard>([&](CWizard& wizard) {
        welcome = wizard.m_page8.m_body.GetString();
        wizard.PressButton(PSBTN_NEXT);
        wizard.PressButton(PSBTN_NEXT);
        Pick(wizard, 1); // the browse view
        Pick(wizard, 2); // the example scan list
        made = wizard.m_page8.m_body.GetString();
        wizard.PressButton(PSBTN_CANCEL);
    });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_RADIO_CONTROL);
    vhf->ViewType = viewType;

    EXPECT_NE(welcome.find("\"" + vhf->FileStem() + "_VHFSample.qwg\" cannot be read"), std::string::npos)
        << welcome;
    const std::string aside = group + ".old";
    EXPECT_NE(made.find("Set aside:\t" + CScanApp::GetScanApp()->RemoveDocPath(aside)), std::string::npos)
        << made;
    std::string kept;
    ASSERT_TRUE(ReadWholeFile(aside, kept, kTestReadLimit)) << "the damaged file is gone";
    EXPECT_TRUE(kept == damaged) << "the damaged file kept every byte";
    File fresh(group, FILE_MODE_READ);
    fresh.abandon();
    EXPECT_EQ(fresh.Status(), FILE_OK);
}

// The wizard asked for on a radio whose scan list is in order does not call that list missing
// or damaged.
TEST_F(WizardProgramTest, AskedForOnARadioWithAGoodListTheWizardOffersAnotherList) {
    ScanList(vhf);
    const BYTE viewType = vhf->ViewType;
    const int storedViewType = app.GetProfileIntA(vhf->profileSection.c_str(), "ViewType", 0);
    vhf->SetupWizard = 1;
    ChooseFirstRadio();
    std::string welcome, choices;
    WhenShown<CWizard>([&](CWizard& wizard) {
        welcome = wizard.m_page8.m_body.GetString();
        wizard.PressButton(PSBTN_NEXT);
        wizard.PressButton(PSBTN_NEXT);
        Pick(wizard, 1);
        choices = wizard.m_page1.m_body.GetString();
        wizard.PressButton(PSBTN_CANCEL);
    });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_RADIO_CONTROL);
    vhf->SetupWizard = 0;
    vhf->ViewType = viewType;
    app.WriteProfileInt(vhf->profileSection.c_str(), "ViewType", storedViewType);
    EXPECT_NE(welcome.find("can set up another scan list for the " + vhf->profileSection + " radio."),
              std::string::npos)
        << welcome;
    EXPECT_NE(choices.find(" can set up another scan list for this radio using one of these methods:"),
              std::string::npos)
        << choices;
    for (const std::string& text : {welcome, choices}) {
        EXPECT_EQ(text.find("valid scan list"), std::string::npos) << text;
        EXPECT_EQ(text.find("empty or damaged"), std::string::npos) << text;
    }
}

TEST_F(WizardProgramTest, FinishStartsTheScanInTheGroupViewToo) {
    CRadioFrame* frame = RadioControlThroughTheWizard([](CWizard& wizard) {
        wizard.PressButton(PSBTN_NEXT);
        wizard.PressButton(PSBTN_NEXT);
        Pick(wizard, 1); // the browsing view, whose window opens paused
        Pick(wizard, 2); // the example scan list
        wizard.PressButton(PSBTN_NEXT);
        wizard.PressButton(PSBTN_FINISH);
    });
    ASSERT_NE(frame, nullptr) << "Finish opens the radio window";
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA(vhf->profileSection.c_str(), "ViewType", -1), 1);
    ASSERT_TRUE(RunUntil([&] { return vhf->IsEngineOpenFor(frame) != FALSE; }, 10000));
    // It scans, as the finish page said: neither held nor paused, and the radio tuned.
    EXPECT_TRUE(RunUntil(
        [&] {
            const scan_engine status = Status(vhf);
            return status.hold == 0 && status.mode != SCAN_MODE_FOLLOW && status.current.frequency != 0;
        },
        10000));
    ExpectNoBoxes();
    vhf->ViewType = 0;
    CScanApp::GetScanApp()->WriteProfileInt(vhf->profileSection.c_str(), "ViewType", 0);
}

// Radio Control on a radio whose memory is empty, the scan list to come from its memory: the
// transfer reads nothing, and the transfer page says so instead of offering to start scanning.
TEST_F(WizardProgramTest, ATransferThatReadNothingOffersNoScanning) {
    const DWORD empty[] = {0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(WriteMemories(hf, empty));
    const std::string group = CScanApp::GetScanApp()->MakeDocPath("hf-memories.qwg");
    std::filesystem::remove(group);
    hf->SetupWizard = 1;
    ChooseRadio(hf->name);
    std::vector<std::pair<int, int>> walked;
    std::string body;
    WhenShown<CWizard>([&](CWizard& wizard) {
        wizard.PressButton(PSBTN_NEXT);
        wizard.PressButton(PSBTN_NEXT);
        Pick(wizard, 1); // the browsing view
        Pick(wizard, 1); // the radio's memory into a group
        wizard.m_page2.GetDlgItem(int(IDC_WIZARD_FILE_NAME))->SetWindowText("hf-memories");
        wizard.PressButton(PSBTN_NEXT);
        walked.emplace_back(wizard.m_step, wizard.GetActiveIndex());
        WhenShown<CTransferMap>([](CTransferMap& map) {
            map.SetDlgItemInt(IDC_MAP_COUNT, 3, FALSE);
            map.OnOK();
        });
        wizard.PressButton(PSBTN_NEXT);
        walked.emplace_back(wizard.m_step, wizard.GetActiveIndex());
        body = wizard.m_page4.m_body.GetString();
        wizard.PressButton(PSBTN_CANCEL);
    });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_RADIO_CONTROL);
    const std::vector<std::pair<int, int>> expected = {{1101, 4}, {1101, 4}};
    EXPECT_EQ(walked, expected) << "the transfer page stays; no \"Ready to Start Scanning\"";
    EXPECT_NE(body.find("The transfer read no channels from SIMHF-2"), std::string::npos) << body;
    EXPECT_EQ(dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd())->MDIGetActive(), nullptr) << "no radio window";
    for (const auto& box : dialogs.Boxes())
        EXPECT_NE(box.caption, "Empty Scan List") << box.text;
    hf->SetupWizard = 0;
}

TEST_F(WizardProgramTest, RunSetupWizardCopiesTheRadiosMemoriesIntoANewGroup) {
    // What the simulated receiver holds.
    const DWORD frequencies[] = {146520000, 0, 156800000};
    ASSERT_NO_FATAL_FAILURE(WriteMemories(vhf, frequencies));
    const std::string group = CScanApp::GetScanApp()->MakeDocPath("memories.qwg");
    std::filesystem::remove(group);

    ChooseFirstRadio();
    CWnd* wizardWnd = nullptr;
    QWindow* wizardWindow = nullptr;
    // The transfer's progress box, with its Stop button, as the operator sees it while it runs:
    // above the wizard the operator pressed Finish in.
    CWnd* progressOwner = nullptr;
    QWindow* progressAbove = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<CTransfer*>(CWnd::FromWidget(widget)); box && widget->isVisible()) {
                progressOwner = box->m_owner;
                progressAbove = widget->windowHandle() ? widget->windowHandle()->transientParent() : nullptr;
                watch.stop();
            }
    });
    WhenShown<CWizard>([&](CWizard& wizard) {
        wizard.PressButton(PSBTN_NEXT);
        Pick(wizard, 4); // more choices
        Pick(wizard, 2); // radio memory to a group; the radio is chosen here
        EXPECT_EQ(wizard.m_step, 1900);
        EXPECT_EQ(wizard.m_rig, vhf);
        wizard.m_page2.GetDlgItem(int(IDC_WIZARD_FILE_NAME))->SetWindowText("memories");
        wizard.PressButton(PSBTN_NEXT);
        EXPECT_EQ(wizard.m_step, 1901);
        WhenShown<CTransferMap>([](CTransferMap& map) {
            map.SetDlgItemInt(IDC_MAP_COUNT, 3, FALSE);
            map.OnOK();
        });
        wizardWnd = &wizard;
        wizardWindow = wizard.GetWidget()->windowHandle();
        watch.start(5);
        // Finish, as the operator's click arrives.
        CWnd* button = wizard.GetDlgItem(int(ID_WIZFINISH));
        ASSERT_NE(button, nullptr);
        ::PostMessage(wizard.m_hWnd, WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED),
                      LPARAM(button->m_hWnd));
    });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_RUN_WIZARD);
    ASSERT_NE(wizardWnd, nullptr);
    EXPECT_EQ(progressOwner, wizardWnd) << "the progress box belongs to the main window, behind the wizard";
    ASSERT_NE(wizardWindow, nullptr);
    EXPECT_EQ(progressAbove, wizardWindow);

    File file(group, FILE_MODE_READ, OBJECT_TYPE_GROUP);
    file.abandon();
    auto* made = dynamic_cast<Group*>(file.GetObject());
    ASSERT_NE(made, nullptr) << "the new group is written";
    EXPECT_EQ(made->m_radioType, vhf->radio->type);
    ASSERT_FALSE(made->Banks().empty());
    auto* bank = dynamic_cast<Bank*>(made->Banks().front());
    ASSERT_NE(bank, nullptr);
    for (std::size_t i = 0; i < std::size(frequencies); ++i) {
        SCOPED_TRACE(i);
        auto* channel = dynamic_cast<Chan*>(bank->Channels().at(i));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->parm.frequency, frequencies[i]);
    }
    EXPECT_FALSE(vhf->IsOpen()) << "the wizard lets go of the radio";
    // Only the line that ends the upload, with what came.
    const auto boxes = dialogs.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Transfer Complete");
    EXPECT_NE(boxes[0].text.find("the group holds 2 channels"), std::string::npos) << boxes[0].text;
}

} // namespace

// A new user's first radio window: the program starts on a fresh profile, copies the shipped
// sample configuration as it stands, and Radio > Radio Control with the chooser's OK opens the
// first simulated receiver's window, without a setup wizard, showing its wait for the radio. (Engine starts
// once per process: this is a test program of its own.)
#include "mfc/tests/ui_environment.h"

#include "dravik/scan_app.h"
#include "mfc/mdi.h"
#include "radio/RadioFrame.h"
#include "radio/icom_views.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class RadioControlOnTheSamples : public TemporaryHomeTest {
protected:
    void TearDown() override {
        if (CWnd* frame = app.GetMainWnd()) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        app.ExitInstance();
    }

    CVeltrimApp app;
    DialogRecorder dialogs;
};

TEST_F(RadioControlOnTheSamples, OpensTheFirstReceiversWindowOnTheFirstTryAndNeverSilentlyNothing) {
    char name[] = "tovrin";
    char* argv[] = {name, nullptr};
    app.SetArguments(1, argv);
    ASSERT_TRUE(app.InitInstance());

    bool chooser = false;
    WhenShown<CGlobalRigSelect>([&chooser](CGlobalRigSelect& dialog) {
        chooser = true;
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // While the window waits for its radio to answer, the cursor is busy and the main window's
    // status line says what it waits for.
    std::string waitShown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* status = app.GetMainWnd()->GetWidget()->findChild<QStatusBar*>();
        if (waitShown.empty() && QGuiApplication::overrideCursor() && status)
            waitShown = status->currentMessage().toStdString();
    });
    watch.start(5);
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_RADIO_CONTROL); // as the menu sends it
    watch.stop();
    EXPECT_TRUE(chooser);
    EXPECT_EQ(waitShown, "Opening SIMVHF-1: waiting for the radio to answer...");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor ends with the wait";

    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    ASSERT_NE(main, nullptr);
    auto* frame = dynamic_cast<CRadioFrame*>(main->MDIGetActive());
    ASSERT_NE(frame, nullptr) << "no radio window opened";
    EXPECT_NE(dynamic_cast<CR8500View*>(frame->GetRadioView()), nullptr)
        << "the simulated VHF receiver's panel";
    Rig* rig = FindRigByName("SIMVHF-1");
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->SetupWizard, 0u);
    ASSERT_NE(rig->icon, nullptr);
    EXPECT_EQ(frame->GetIcon(TRUE), rig->icon) << "the rig's icon, not the toolkit's";
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, "SIMVHF-1");
    EXPECT_TRUE(std::filesystem::exists(CScanApp::GetScanApp()->MakeDocPath("SIMVHF-1.qws")))
        << "its first scan list, made from the sample lists";
    EXPECT_TRUE(dialogs.Boxes().empty()) << "no box on the way: " << dialogs.Boxes().front().text;

    // The same radio again: no second window; its window is the answer, and stays in front.
    WhenShown<CGlobalRigSelect>(
        [](CGlobalRigSelect& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_RADIO_CONTROL);
    EXPECT_EQ(main->MDIGetActive(), frame);
    EXPECT_EQ(main->GetWidget()->findChildren<QMdiSubWindow*>().size(), 1);
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;

    // A radio that still wants the setup wizard (one the user added) gets the wizard instead
    // (the scan-list folder brings it; here a stand-in counts its runs).
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    ASSERT_EQ(main->MDIGetActive(), nullptr);
    rig->SetupWizard = 1;
    std::vector<Rig*> wizardRuns;
    app.setupWizardHook = [&wizardRuns](Rig* given) {
        wizardRuns.push_back(given);
        return int(IDCANCEL);
    };
    WhenShown<CGlobalRigSelect>(
        [](CGlobalRigSelect& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_RADIO_CONTROL);
    EXPECT_EQ(main->MDIGetActive(), nullptr);
    EXPECT_EQ(wizardRuns, std::vector<Rig*>{rig});
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(rig->SetupWizard, 1u) << "a cancelled wizard leaves the radio wanting it";
    app.setupWizardHook = nullptr;
}

} // namespace

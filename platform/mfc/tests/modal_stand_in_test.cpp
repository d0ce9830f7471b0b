// A modeless dialog standing for a modal loop, as a transfer's progress dialog does: while the
// caller's work waits and pumps messages, the operator's clicks and keys (queued as the window
// system queues them) reach that dialog and no other window, the dialog stays above its owner,
// and closing the main window stops the work first and closes the window once the wait is over.
#include "ui_environment.h"

#include "mfc/controls.h"
#include "mfc/dialog.h"
#include "mfc/frame.h"
#include "mfc/wnd_internal.h"
#include "testing/ui/queued_input.h"
#include "win/dialogs.h"
#include "win/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr UINT kOwnerButton = 1001;

const DialogTemplate& WorkingTemplate() {
    static const DialogTemplate working = [] {
        DialogTemplate dialog{"Working", 0, 0, 160, 50};
        dialog.Add(dlg::LText("Reading the radio...", IDC_STATIC, 7, 7, 140, 8))
            .Add(dlg::DefPushButton("Stop", IDCANCEL, 55, 28, 50, 14));
        return dialog;
    }();
    return working;
}

class StopDialog : public CDialog {
public:
    StopDialog() : CDialog(&WorkingTemplate()) {}
    void OnCancel() override { ++stops; }
    int stops = 0;
};

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBeepHook([this](UINT type) { beeps.push_back(type); });
        main = new CFrameWnd; // deletes itself once its window is gone
        ASSERT_TRUE(main->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
        app.m_pMainWnd = main;
        mainHandle = main->m_hWnd;
        ASSERT_TRUE(ownerButton.Create("Scan", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40),
                                       main, kOwnerButton));
        QObject::connect(qobject_cast<QPushButton*>(ownerButton.GetWidget()), &QPushButton::clicked,
                         [this] { ++ownerClicks; });
        main->ShowWindow(SW_SHOW);
        ASSERT_TRUE(dialog.CreateIndirect(&WorkingTemplate(), nullptr));
        dialog.StandInForModalLoop(main);
        dialog.ShowWindow(SW_SHOW);
        stop = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL)->GetWidget());
        ASSERT_NE(stop, nullptr);
        stop->setFocus();
    }
    void TearDown() override {
        if (dialog.m_hWnd) dialog.DestroyWindow();
        if (CWnd* still = CWnd::FromHandlePermanent(mainHandle)) still->DestroyWindow();
        app.m_pMainWnd = nullptr;
        ProcessPendingEvents();
        mfc_internal::ClearQuit();
        SetMessageBeepHook(nullptr);
    }

    CWinApp app{"StandIn"};
    CFrameWnd* main = nullptr;
    HWND mainHandle = 0;
    CButton ownerButton;
    StopDialog dialog;
    QPushButton* stop = nullptr;
    int ownerClicks = 0;
    std::vector<UINT> beeps;
};

TEST_F(StandInTest, TheWaitGivesClicksAndKeysToTheDialogAndToNoOtherWindow) {
    main->EnableWindow(FALSE); // as the transfer leaves its window
    QueueClick(ownerButton.GetWidget());
    QueueClick(stop);
    EXPECT_TRUE(PumpWaitingMessages());
    EXPECT_EQ(dialog.stops, 1) << "Stop clicked during the wait";
    EXPECT_EQ(ownerClicks, 0);
    EXPECT_EQ(beeps.size(), 1u) << "a click on another window beeps";

    for (int key : {Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        const int before = dialog.stops;
        QueueKey(stop, key);
        EXPECT_TRUE(PumpWaitingMessages());
        EXPECT_EQ(dialog.stops, before + 1);
    }

    // The click on the other window is not kept for later either.
    dialog.DestroyWindow();
    main->EnableWindow(TRUE);
    ProcessPendingEvents();
    EXPECT_EQ(ownerClicks, 0);
}

TEST_F(StandInTest, WithoutAStandInAWaitKeepsInputForLater) {
    dialog.DestroyWindow();
    QueueClick(ownerButton.GetWidget());
    EXPECT_TRUE(PumpWaitingMessages());
    EXPECT_EQ(ownerClicks, 0) << "a wait over no dialog takes no input";
    ProcessPendingEvents();
    EXPECT_EQ(ownerClicks, 1) << "the click arrives once the wait is over";
}

TEST_F(StandInTest, TheDialogStaysAboveItsOwnerWithoutBeingDisabledWithIt) {
    QWidget* widget = dialog.GetWidget();
    ASSERT_NE(widget->windowHandle(), nullptr);
    EXPECT_EQ(widget->windowHandle()->transientParent(), main->GetWidget()->windowHandle());
    EXPECT_EQ(widget->parentWidget(), nullptr);
    main->EnableWindow(FALSE);
    EXPECT_TRUE(dialog.IsWindowEnabled());
    EXPECT_TRUE(stop->isEnabled());
}

TEST_F(StandInTest, ClosingTheMainWindowStopsTheWorkAndClosesOnceTheWaitIsOver) {
    QueueClose(main->GetWidget());
    EXPECT_TRUE(PumpWaitingMessages());
    EXPECT_EQ(dialog.stops, 1) << "the close presses Stop first";
    EXPECT_NE(CWnd::FromHandlePermanent(mainHandle), nullptr) << "not while the work still waits";

    // The work ends and takes its dialog down; the close goes on.
    dialog.DestroyWindow();
    EXPECT_TRUE(RunUntil([this] { return CWnd::FromHandlePermanent(mainHandle) == nullptr; }));
}

// The work's waits, as a transfer waits for its radio: turn after turn of PumpWaitingMessages
// until `done`, or false after `timeoutMs`.
bool WaitAsTheWorkDoes(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs || !PumpWaitingMessages()) return false;
    }
    return true;
}

const DialogTemplate& WizardTemplate() {
    static const DialogTemplate wizard = [] {
        DialogTemplate dialog{"Wizard", 0, 0, 200, 80};
        dialog.Add(dlg::PushButton("Next", kOwnerButton, 75, 50, 50, 14));
        return dialog;
    }();
    return wizard;
}

class WizardDialog : public CDialog {
public:
    WizardDialog() : CDialog(&WizardTemplate()) {}
};

// Work started from a modal dialog (a wizard's memory transfer): the dialog with Stop stays in
// front of the wizard it blocks. Made active by the window manager (a click on the wizard's
// frame), the wizard hands the activation back to the Stop dialog; a click on it beeps, and
// Stop still works. (The wizard is shown modal as its own loop shows it; the work's waits run
// inside that loop, which adds nothing here.)
TEST_F(StandInTest, AModalDialogThatStartedTheWorkGivesTheFrontBackToTheStopDialog) {
    dialog.DestroyWindow();
    WizardDialog wizard;
    ASSERT_TRUE(wizard.CreateIndirect(&WizardTemplate(), main));
    QWidget* wizardWidget = wizard.GetWidget();
    wizardWidget->setWindowModality(Qt::ApplicationModal);
    wizard.ShowWindow(SW_SHOW);
    ASSERT_EQ(QApplication::activeModalWidget(), wizardWidget);

    StopDialog working;
    ASSERT_TRUE(working.CreateIndirect(&WorkingTemplate(), nullptr));
    working.StandInForModalLoop(&wizard);
    working.ShowWindow(SW_SHOW);
    working.SetActiveWindow();
    wizard.EnableWindow(FALSE); // as the transfer leaves its window
    QWidget* box = working.GetWidget();
    ASSERT_TRUE(WaitAsTheWorkDoes([&] { return QApplication::activeWindow() == box; }));

    struct Activations : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::WindowActivate) ++count;
            return false;
        }
    } wizardActivations;
    wizardWidget->installEventFilter(&wizardActivations);
    beeps.clear();
    QueueActivate(wizardWidget);
    EXPECT_TRUE(WaitAsTheWorkDoes([&] {
        return wizardActivations.count > 0 && QApplication::activeWindow() == box;
    })) << "the wizard stayed in front of the Stop dialog";
    EXPECT_TRUE(beeps.empty()) << "a window made active is no click";
    QueueClick(wizard.GetDlgItem(kOwnerButton)->GetWidget());
    EXPECT_TRUE(WaitAsTheWorkDoes([&] { return !beeps.empty() && QApplication::activeWindow() == box; }))
        << "a click on the wizard went unanswered";
    EXPECT_EQ(beeps.size(), 1u);
    QueueClick(working.GetDlgItem(IDCANCEL)->GetWidget());
    EXPECT_TRUE(WaitAsTheWorkDoes([&] { return working.stops > 0; }))
        << "Stop was not reached during the wait";

    working.DestroyWindow();
    wizard.DestroyWindow();
}

TEST_F(StandInTest, AQuitDuringTheWaitEndsItAndStaysPending) {
    PostQuitMessage(4);
    EXPECT_FALSE(PumpWaitingMessages());
    EXPECT_FALSE(PumpWaitingMessages());
    EXPECT_EQ(AfxGetQuitCode(), 4);
}

} // namespace

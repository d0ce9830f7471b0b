// The application's quit: posted while a modal dialog runs, it ends the dialog and stays
// pending for the main loop, which then does not start. (Its own program: after a quit Qt
// runs no further event loops.)
#include "ui_environment.h"

#include "mfc/dialog.h"
#include "mfc/wnd_internal.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(QuitTest, AQuitDuringAModalDialogEndsItAndReachesTheMainLoop) {
    CWinApp app("Quitting");
    static const DialogTemplate dialogTemplate = [] {
        DialogTemplate dialog{"Waiting", 0, 0, 100, 50};
        dialog.Add(dlg::DefPushButton("Ok", IDOK, 10, 30, 40, 14));
        return dialog;
    }();
    CDialog dialog(&dialogTemplate);
    bool gaveUp = false;
    QTimer::singleShot(10, [] { PostQuitMessage(5); });
    QTimer::singleShot(5000, [&] {
        gaveUp = true;
        if (dialog.m_hWnd) dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(gaveUp);
    // A modal wait afterwards ends at once, and so does the main loop, with the quit's code.
    EXPECT_FALSE(PumpWaitingMessages());
    EXPECT_EQ(app.Run(), 5);
}

} // namespace

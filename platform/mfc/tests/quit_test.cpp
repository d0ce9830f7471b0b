// The application's quit: posted while a modal dialog runs, it ends the dialog and stays
// pending for the main loop, which then does not start. (Its own program: after a quit Qt
// runs no further event loops.)
#include "ui_environment.h"

#include "mfc/dialog.h"
#include "mfc/wnd_internal.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Quits the main loop with 99 after `ms`, so that a test fails instead of hanging; gone with
// the test (a later test's loop must not meet it).
std::unique_ptr<QTimer> GiveUpAfter(int ms) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [] { PostQuitMessage(99); });
    timer->start(ms);
    return timer;
}

// After its first idle run it posts itself a message, which starts the count again; its third
// idle call quits.
class IdleApp : public CWinApp {
public:
    IdleApp() : CWinApp("Idle") {}
    std::vector<LONG> counts;
    BOOL OnIdle(LONG count) override {
        counts.push_back(count);
        if (counts.size() == 2) m_pMainWnd->PostMessage(WM_APP + 1);
        if (counts.size() == 3) PostQuitMessage(7);
        return count < 1 ? TRUE : FALSE;
    }
};

TEST(MainLoopTest, TheLoopIdlesAfterEachMessageUntilTheQuitWhoseCodeRunAnswers) {
    IdleApp app;
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "Window", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app.m_pMainWnd = &window;
    const auto giveUp = GiveUpAfter(5000);
    EXPECT_EQ(app.Run(), 7);
    app.m_pMainWnd = nullptr;
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 0}));
    mfc_internal::ClearQuit();
}

constexpr UINT kNotice = WM_APP + 2;
constexpr int kNotices = 20;

// A window that is sent notices one at a time, as a radio's engine sends them, each a little
// after the last was handled (the loop idles between them); after the last it gets a key.
class NoticeWindow : public CWnd {
public:
    int handled = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != kNotice) return CWnd::WindowProc(message, wParam, lParam);
        const HWND self = m_hWnd;
        const bool last = ++handled == kNotices;
        QTimer::singleShot(5,
                           [self, last] { ::PostMessage(self, last ? WM_KEYDOWN : kNotice, VK_SPACE, 0); });
        return 0;
    }
};

// Starts the notices at its first idle pass and quits at its second.
class NoticedApp : public CWinApp {
public:
    NoticedApp() : CWinApp("Noticed") {}
    NoticeWindow window;
    std::vector<LONG> counts;
    BOOL OnIdle(LONG count) override {
        counts.push_back(count);
        if (count == 0 && counts.size() == 1) window.PostMessage(kNotice);
        if (count == 0 && counts.size() > 1) PostQuitMessage(8);
        return count < 1 ? TRUE : FALSE;
    }
};

TEST(MainLoopTest, NoticesWaitForTheIdleRefreshWhileTheOperatorsInputBringsThePassAtOnce) {
    // No refresh falls due while the test runs: only the key can bring the second pass.
    const int previous = mfc_internal::SetIdleRefreshInterval(3600 * 1000);
    NoticedApp app;
    ASSERT_TRUE(app.window.CreateEx(0, "Window", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    app.m_pMainWnd = &app.window;
    const auto giveUp = GiveUpAfter(20000);
    EXPECT_EQ(app.Run(), 8);
    app.m_pMainWnd = nullptr;
    EXPECT_EQ(app.window.handled, kNotices) << "a notice brought an idle pass";
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 0}));
    mfc_internal::ClearQuit();
    mfc_internal::SetIdleRefreshInterval(previous);
    app.window.DestroyWindow();
}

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

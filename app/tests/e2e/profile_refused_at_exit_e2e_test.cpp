// File > Exit when the profile's file refuses the settings the closing windows write (here the
// user made it read-only while the program ran), through the program's own entry: the file keeps
// its bytes, and the operator reads once which file and why, in a box that can be seen. A box
// asked for while the event loop is ending closes unseen.
#include "../program_fixture.h"

#include "mfc/wnd_internal.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"
#include "win/messages.h"

#include <QThread>
#include <QTimer>

#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

struct AskedBox {
    std::string text;
    bool seen; // asked for when a box can show: not while the event loop is ending or about to
};

TEST(ProfileRefusedAtExit, TheOperatorSeesOnceWhichFileKeptItsBytes) {
    TemporaryVeltrimHome home;
    CVeltrimApp app;
    app.SetModules(ProgramModules());
    const std::string profile = app.ProfileFileName();
    std::string before;
    std::vector<AskedBox> boxes;
    MessageBoxHook previous;
    bool exitSent = false;
    QTimer startedYet;
    QObject::connect(&startedYet, &QTimer::timeout, [&] {
        if (!app.m_started) return;
        startedYet.stop();
        previous = SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
            // The box's own loop would take a quit that is waiting and close at once.
            MSG quit{};
            const bool quitting =
                mfc_internal::QuitPending() || PeekMessage(&quit, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE);
            boxes.push_back({text, !(quitting && QThread::currentThread()->loopLevel() > 0)});
            return IDOK;
        });
        CWnd* main = app.GetMainWnd();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(app.WriteProfileInt("Settings", "Marker", 1));
        before = FileContents(profile);
        ASSERT_EQ(chmod(profile.c_str(), 0444), 0);
        // File > Exit: the menu posts its command to the main window, whose closing writes the
        // window's placement and bars.
        exitSent = ::PostMessage(main->m_hWnd, WM_COMMAND, MAKEWPARAM(WORD(ID_APP_EXIT), 0), 0) != FALSE;
    });
    startedYet.start(10);
    RunProgramUntilItEnds();
    SetMessageBoxHook(previous);

    ASSERT_TRUE(exitSent);
    EXPECT_EQ(FileContents(profile), before);
    std::vector<AskedBox> aboutTheProfile;
    for (const AskedBox& box : boxes)
        if (box.text.find(profile) != std::string::npos) aboutTheProfile.push_back(box);
    ASSERT_EQ(aboutTheProfile.size(), 1u);
    EXPECT_TRUE(aboutTheProfile[0].seen) << aboutTheProfile[0].text;
    EXPECT_NE(aboutTheProfile[0].text.find("is read-only"), std::string::npos) << aboutTheProfile[0].text;
    chmod(profile.c_str(), 0600);
}

} // namespace

// The notice that the settings cannot be saved waits for the event loop: a refusal met inside a
// modal wait (a window opening on a device pumps the loop while it waits) is told once the wait
// is over, not from a box whose loop would run inside the wait.
#include "mfc/tests/ui_environment.h"

#include "dravik/scan_app.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"
#include "win/messages.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

class SettingsNoticeTest : public TemporaryHomeTest {};

TEST_F(SettingsNoticeTest, ARefusalMetInAModalWaitIsToldOnceTheWaitIsOver) {
    CScanApp* app = CScanApp::GetScanApp();
    ASSERT_TRUE(app->WriteProfileInt("Window", "Tab", 1));
    const std::string profile = app->ProfileFileName();
    ASSERT_EQ(chmod(profile.c_str(), 0444), 0);
    DialogRecorder recorder;
    {
        ModalWaitScope wait;
        EXPECT_FALSE(app->WriteProfileInt("Window", "Tab", 2));
        for (int turn = 0; turn < 3; ++turn)
            PumpWaitingMessages();
        EXPECT_TRUE(recorder.Boxes().empty()) << "shown inside the wait: " << recorder.Boxes()[0].text;
    }
    ProcessPendingEvents();
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_NE(recorder.Boxes()[0].text.find("Settings cannot be saved in \"" + profile + "\""),
              std::string::npos)
        << recorder.Boxes()[0].text;
    EXPECT_EQ(app->GetProfileIntA("Window", "Tab", -1), 2) << "the value chosen is used meanwhile";
    ASSERT_EQ(chmod(profile.c_str(), 0600), 0);
    EXPECT_TRUE(app->SaveSettingsAtExit());
}

} // namespace

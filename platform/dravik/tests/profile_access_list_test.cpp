#include "dravik/scan_app.h"

#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

class ProfileAccessListTest : public TemporaryHomeTest {
protected:
    void TearDown() override {
        DialogRecorder quiet;
        QCoreApplication::sendPostedEvents();
        app_->SaveSettingsAtExit();
    }
    CScanApp* app_ = CScanApp::GetScanApp();
};

// Another user was given write through an access list (setfacl -m u:<other>:rw), on the
// profile or on its folder, and wrote values that name places before the program started. The
// mode's group bits show only the list's mask, and the owner's group has nobody else in it, yet
// the other user may write: nothing they planted names a place, nor is their login used, and the
// operator is told once.
TEST_F(ProfileAccessListTest, ValuesPlantedThroughAnAccessListAreNotUsed) {
    if (std::system("command -v setfacl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setfacl is missing: scripts/setup installs it";
    const struct {
        const char* what;
        bool onFolder;
        const char* entries;
    } cases[] = {
        {"write for another user on the profile", false, "u:4242:rw"},
        {"write for another user on its folder", true, "u:4242:rwx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryVeltrimHome home;
        const std::string folder = home.ConfigPath("Brakken");
        const std::string profile = folder + "/Veltrim.conf";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
        std::ofstream(profile) << "[Audio]\nMixerCommand=/usr/bin/touch /tmp/planted\n"
                                  "[SystemBuilder]\nEndpoint=http://127.0.0.1:9/planted\nUserName=mallory\n"
                                  "[Settings]\nUseCompactView=1\n";
        ASSERT_EQ(chmod(profile.c_str(), 0600), 0);
        const std::string target = c.onFolder ? folder : profile;
        ASSERT_EQ(std::system(("setfacl -m " + std::string(c.entries) + " '" + target + "'").c_str()), 0);
        DialogRecorder recorder;
        EXPECT_EQ(app_->GetProfileStringA("Audio", "MixerCommand", ""), "");
        EXPECT_EQ(app_->GetProfileStringA("SystemBuilder", "Endpoint", ""), "");
        EXPECT_EQ(app_->GetProfileStringA("SystemBuilder", "UserName", ""), "") << "a login";
        EXPECT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", ""), "1") << "names nothing";
        QCoreApplication::sendPostedEvents();
        int notices = 0;
        for (const auto& box : recorder.Boxes())
            notices += box.text.find("can be changed by other users") != std::string::npos;
        EXPECT_EQ(notices, 1);
        app_->SaveSettingsAtExit();
    }
}

} // namespace

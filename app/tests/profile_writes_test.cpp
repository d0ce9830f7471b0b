// The profile as the whole program writes it: what one command or File > Exit writes reaches the
// file in one write, and a profile the program cannot read (a value of a type it never writes,
// a file past the bound) neither stops the program nor is written over.
#include "program_fixture.h"

#include "dravik/settings_text.h"
#include "mfc/wnd_internal.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "win/atomic_file.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// The writes of the profile, counted as the atomic writer starts each one's temporary file
// beside it.
std::string counted_profile;
int profile_writes = 0;

void CountProfileWrite(int fd) {
    char path[PATH_MAX];
    const ssize_t size = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    if (size > 0 && std::string(path, size_t(size)).rfind(counted_profile + ".tmp.", 0) == 0)
        ++profile_writes;
}

class ProfileWritesTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        counted_profile = Profile();
        profile_writes = 0;
        SetTemporaryFileObserver(&CountProfileWrite);
        std::filesystem::create_directories(home_.ConfigPath("Brakken"));
        std::filesystem::copy_file(app.ProgramFolder() + "/samples/Veltrim.ini",
                                   home_.ConfigPath("Veltrim.ini"));
    }
    void TearDown() override { SetTemporaryFileObserver(nullptr); }

    std::string Profile() const { return home_.ConfigPath("Brakken/Veltrim.conf"); }

    void Start() {
        app.SetModules(ProgramModules());
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        app.SetArguments(1, argv);
        app.firstRunPromptHook = [] { return false; };
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.GetMainWnd(), nullptr);
        ProcessPendingEvents();
    }
    // File > Exit as the menu sends it, then the program's end.
    void Exit() {
        app.GetMainWnd()->SendMessage(WM_COMMAND, ID_APP_EXIT);
        ProcessPendingEvents();
        EXPECT_EQ(app.GetMainWnd(), nullptr);
        app.ExitInstance();
        mfc_internal::ClearQuit();
    }

    // Starts on `bytes` as the profile, runs View > Simple Mode and exits: the file keeps its
    // bytes, and the operator is told `why` once.
    void RunOn(const std::string& bytes, const std::string& why) {
        std::ofstream(Profile(), std::ios::binary) << bytes;
        Start();
        app.GetMainWnd()->SendMessage(WM_COMMAND, ID_SIMPLE_MODE);
        Exit();
        EXPECT_TRUE(FileContents(Profile()) == bytes) << "the file is left as it was";
        int told = 0;
        for (const auto& box : dialogs_.Boxes())
            if (box.text.find(why) != std::string::npos) ++told;
        EXPECT_EQ(told, 1) << "said once";
    }

    DialogRecorder dialogs_;
    CVeltrimApp app;
};

// View > Simple Mode writes a few settings and resets the toolbar; File > Exit closes the main
// window (its panes, bars and placement) and every rig: each lands in one write.
TEST_F(ProfileWritesTest, ACommandAndExitEachWriteTheProfileOnce) {
    Start();
    CWnd* main = app.GetMainWnd();
    const int simpleMode = app.GetProfileIntA("Settings", "UseSimpleMode", 0);
    profile_writes = 0;
    main->SendMessage(WM_COMMAND, ID_SIMPLE_MODE);
    EXPECT_EQ(profile_writes, 1);
    EXPECT_EQ(app.GetProfileIntA("Settings", "UseSimpleMode", 0), 1 - simpleMode);
    main->SendMessage(WM_COMMAND, ID_SIMPLE_MODE);
    profile_writes = 0;
    Exit();
    EXPECT_EQ(profile_writes, 1);
    EXPECT_NE(FileContents(Profile()).find("[MainWindow]"), std::string::npos)
        << "the window's place is kept";
}

// A profile the program cannot read: it starts, runs a command and ends as usual on it, never
// writes it, and says why once.
TEST_F(ProfileWritesTest, AProfileWithAValueOfAnotherTypeNeitherStopsTheProgramNorIsWritten) {
    // An @Variant whose list claims 0x58000000 items.
    RunOn("[V]\nL=@Variant(\\0\\0\\0\tX\\0\\0\\0)\n", "a value of a kind the program never writes");
}

TEST_F(ProfileWritesTest, AProfilePastTheBoundNeitherStopsTheProgramNorIsWritten) {
    RunOn("[Settings]\nUseSimpleMode=1\n[Big]\nValue=" + std::string(kSettingsFileLimit, 'v') + "\n",
          "is larger than a settings file may be");
}

} // namespace

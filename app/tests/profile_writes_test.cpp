// The profile as the whole program writes it: what one command or File > Exit writes reaches the
// file in one write, and a profile the program cannot read (a value of a type it never writes,
// a file past the bound) neither stops the program nor is written over.
#include "program_fixture.h"

#include "dravik/settings_text.h"
#include "mfc/wnd_internal.h"
#include "testing/file_contents.h"
#include "testing/profile_faults.h"
#include "testing/small_filesystem.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

// What the tests read back is small: the bound only keeps a fault from reading without end.
constexpr size_t kTestReadLimit = size_t(64) << 20;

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
    // bytes, and the operator is told `why` once, as the command's write is refused.
    void RunOn(const std::string& bytes, const std::string& why) {
        std::ofstream(Profile(), std::ios::binary) << bytes;
        Start();
        app.GetMainWnd()->SendMessage(WM_COMMAND, ID_SIMPLE_MODE);
        ProcessPendingEvents();
        EXPECT_EQ(Told(why), 1) << "said at the command";
        Exit();
        EXPECT_TRUE(FileContents(Profile()) == bytes) << "the file is left as it was";
        EXPECT_EQ(Told(why), 1) << "said once";
    }
    int Told(const std::string& why) const {
        int told = 0;
        for (const auto& box : dialogs_.Boxes())
            if (box.text.find(why) != std::string::npos) ++told;
        return told;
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

// Within the bound, one line of commas is a list of some four million items: the reader stops
// at the bound a file's lists may reach, and the program goes on as on any profile it cannot
// read.
TEST_F(ProfileWritesTest, AProfileOfAListPastTheBoundNeitherStopsTheProgramNorIsWritten) {
    const std::string head = "[Settings]\nUseSimpleMode=1\n[Big]\nList=";
    RunOn(head + std::string(size_t(kSettingsFileLimit) - head.size() - 1, ',') + "\n",
          "holds lists of more items than a settings file may");
}

// A command and File > Exit while the system refuses the profile's new text, part way (a nearly
// full disk, a file-size limit) or at once (a read-only file, a folder that cannot be made
// again): the file keeps every byte it had, and the operator reads why once, neither again for
// Exit nor at the program's end.
class ProfileFaultAtExitTest : public ProfileWritesTest, public ::testing::WithParamInterface<size_t> {
protected:
    std::string Folder() const { return home_.ConfigPath("Brakken"); }
    std::optional<SmallFilesystem> disk_; // unmounted before the home goes
};

// The profile's text outgrows what the disk has left: each write of it is cut short part way.
constexpr size_t kPadding = 16 * 1024;
constexpr size_t kLeftOnDisk = 4096;

TEST_P(ProfileFaultAtExitTest, TheProfileIsKeptWholeAndTheOperatorReadsWhyOnce) {
    const ProfileFault fault = ProfileFaults(disk_, kLeftOnDisk).at(GetParam());
    if (!fault.prepare(Folder())) GTEST_SKIP() << "no small disk can be mounted here";
    Start();
    ASSERT_TRUE(app.WriteProfileStringA("Padding", "Value", std::string(kPadding, 'p').c_str()));
    // Named before the fault: Profile() makes the folders above the file.
    const std::string profile = Profile(), folder = Folder();
    const std::string before = FileContents(profile);
    ASSERT_GT(before.size(), kPadding);
    fault.make(folder);
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_SIMPLE_MODE);
    ProcessPendingEvents();
    Exit();
    // A folder that cannot be made again took the file with it.
    if (std::filesystem::is_directory(folder)) {
        EXPECT_TRUE(FileContents(profile) == before) << "the file keeps every byte";
    }
    fault.undo(folder);

    int told = 0;
    for (const auto& box : dialogs_.Boxes()) {
        if (box.text.find(profile) == std::string::npos) continue;
        ++told;
        EXPECT_NE(box.text.find(fault.reason), std::string::npos) << box.text;
    }
    EXPECT_EQ(told, 1) << "said once";
}

INSTANTIATE_TEST_SUITE_P(Faults, ProfileFaultAtExitTest,
                         ::testing::Range(size_t{0},
                                          [] {
                                              std::optional<SmallFilesystem> none;
                                              return ProfileFaults(none).size();
                                          }()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::optional<SmallFilesystem> none;
                             std::string name;
                             for (const char c :
                                  std::string(ProfileFaults(none, kLeftOnDisk).at(info.param).what))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// The profile's folder removed while the program runs is made again, and the file written there
// at Exit is whole; nothing is said.
TEST_F(ProfileWritesTest, AProfileWhoseFolderWasRemovedIsWrittenWholeInItAgain) {
    Start();
    std::filesystem::remove_all(home_.ConfigPath("Brakken"));
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_SIMPLE_MODE);
    ProcessPendingEvents();
    Exit();
    for (const auto& box : dialogs_.Boxes())
        EXPECT_EQ(box.text.find(Profile()), std::string::npos) << box.text;
    std::string written;
    ASSERT_TRUE(ReadWholeFile(Profile(), written, kTestReadLimit));
    EXPECT_NE(written.find("[MainWindow]"), std::string::npos) << written;
    EXPECT_NE(written.find("UseSimpleMode="), std::string::npos) << written;
}

} // namespace

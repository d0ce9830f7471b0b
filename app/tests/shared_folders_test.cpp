// The configuration and data folders were open to all (1777) while a second user planted things
// in them: a link to a private file of the user's where Qt keeps its dialogs' state, a lock file
// of the configuration, a hard link to the private file, a FIFO, and a scan list with its group
// under the names of a radio's own. Over two runs of the whole program on one home (a start,
// File > Open Any File and Escape, Radio Control, a configuration write, File > Exit, then a
// second start), nothing planted is read, followed or written: each is set aside whole as its
// folder is closed, the operator is told once per folder what and whose, and the user's files
// keep their bytes.
#include "program_fixture.h"

#include "mfc/wnd_internal.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SharedFoldersRunsTest : public TemporaryHomeTest {
protected:
    struct Planted {
        std::string folder; // "config" or "data"
        std::string name;
        std::string what; // as the notice tells it
        ino_t inode = 0;
    };

    void Plant() {
        for (const char* folder : {"config", "data"}) {
            const std::string path = home_.Root() + "/" + folder;
            std::filesystem::create_directories(path);
            ASSERT_EQ(chmod(path.c_str(), 01777), 0);
        }
        std::filesystem::copy_file(app.ProgramFolder() + "/samples/Veltrim.ini",
                                   home_.ConfigPath("Veltrim.ini"));
        sample_ = FileContents(home_.ConfigPath("Veltrim.ini"));
        std::ofstream(secret_) << "the user's secret\n";
        ASSERT_EQ(chmod(secret_.c_str(), 0600), 0);
        const auto theirs = [&](const std::string& path) {
            ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0) << path;
        };
        const std::string qt = home_.ConfigPath("QtProject.conf");
        ASSERT_EQ(symlink(secret_.c_str(), qt.c_str()), 0);
        theirs(qt);
        const std::string lock = home_.ConfigPath("Veltrim.ini.lock");
        std::ofstream(lock) << "";
        ASSERT_EQ(chmod(lock.c_str(), 0666), 0);
        theirs(lock);
        ASSERT_EQ(link(secret_.c_str(), home_.DataPath("SIMVHF-1.log").c_str()), 0);
        const std::string list = home_.DataPath("SIMVHF-1.qws");
        std::ofstream(list) << "their scan list, naming their group\n";
        ASSERT_EQ(chmod(list.c_str(), 0666), 0);
        theirs(list);
        const std::string group = home_.DataPath("SIMVHF-1.qwg");
        ASSERT_EQ(mkfifo(group.c_str(), 0666), 0);
        theirs(group);
        const std::string other = "\"nobody\"";
        planted_ = {{"config", "QtProject.conf", "a symbolic link of " + other},
                    {"config", "Veltrim.ini.lock", "a file of " + other},
                    {"data", "SIMVHF-1.log", "a file of yours with 2 names"},
                    {"data", "SIMVHF-1.qws", "a file of " + other},
                    {"data", "SIMVHF-1.qwg", "a FIFO of " + other}};
        for (Planted& p : planted_) {
            struct stat info {};
            ASSERT_EQ(lstat((home_.Root() + "/" + p.folder + "/" + p.name).c_str(), &info), 0);
            p.inode = info.st_ino;
        }
    }

    // One run: start, File > Open Any File (Escape), Radio > Radio Control on SIMVHF-1, a
    // configuration write, File > Exit.
    void Run() {
        app.SetModules(ProgramModules());
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        app.SetArguments(1, argv);
        app.firstRunPromptHook = [] { return false; };
        ASSERT_TRUE(app.InitInstance());
        CWnd* main = app.GetMainWnd();
        ASSERT_NE(main, nullptr);
        ProcessPendingEvents();
        WhenFileDialogShown([](QFileDialog* chooser) { chooser->reject(); });
        main->SendMessage(WM_COMMAND, ID_OPEN_ANY_FILE);
        ProcessPendingEvents();
        ProgramWindows{main}.OpenRadioWindow("SIMVHF-1");
        ProcessPendingEvents();
        EXPECT_TRUE(WritePrivateProfileStringA("Shared", "Written", "yes", app.ConfigurationFile().c_str()))
            << LastProfileWriteFailure();
        main->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        EXPECT_EQ(app.GetMainWnd(), nullptr);
        app.ExitInstance();
        mfc_internal::ClearQuit();
    }

    // The notices that told what was set aside, by the folder they name.
    std::vector<std::string> SetAsideNotices() const {
        std::vector<std::string> texts;
        for (const auto& box : dialogs_.Boxes())
            if (box.text.find("Set aside") != std::string::npos) texts.push_back(box.text);
        return texts;
    }

    // The set-aside folder made in `folder`, "" when there is none.
    std::string SetAsideFolder(const std::string& folder) const {
        for (const auto& entry : std::filesystem::directory_iterator(home_.Root() + "/" + folder))
            if (entry.path().filename().string().rfind("set-aside-", 0) == 0) return entry.path().string();
        return "";
    }

    const std::string secret_ = home_.Root() + "/secret";
    std::string sample_;
    std::vector<Planted> planted_;
    DialogRecorder dialogs_;
    CVeltrimApp app;
};

TEST_F(SharedFoldersRunsTest, NothingPlantedIsReadFollowedOrWrittenAndEachIsSetAsideOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's files needs root";
    Plant();
    Run();
    const std::vector<std::string> notices = SetAsideNotices();
    ASSERT_EQ(notices.size(), 2u) << "one notice for each folder";
    for (const Planted& p : planted_) {
        SCOPED_TRACE(p.name);
        const std::string folder = home_.Root() + "/" + p.folder;
        const std::string aside = SetAsideFolder(p.folder);
        ASSERT_FALSE(aside.empty());
        struct stat moved {};
        ASSERT_EQ(lstat((aside + "/" + p.name).c_str(), &moved), 0) << "set aside";
        EXPECT_EQ(moved.st_ino, p.inode) << "the very entry, moved whole";
        const std::string& text = p.folder == "config" ? notices[0] : notices[1];
        EXPECT_NE(text.find("\"" + folder + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"" + p.name + "\": " + p.what), std::string::npos) << text;
        EXPECT_NE(text.find("\"" + aside + "\""), std::string::npos) << text;
        // What holds the name now, if anything, is the user's own file of one name.
        struct stat now {};
        if (lstat((folder + "/" + p.name).c_str(), &now) == 0) {
            EXPECT_TRUE(S_ISREG(now.st_mode));
            EXPECT_EQ(now.st_uid, geteuid());
            EXPECT_EQ(now.st_nlink, 1u);
        }
    }
    EXPECT_EQ(FileContents(SetAsideFolder("data") + "/SIMVHF-1.qws"),
              "their scan list, naming their group\n");
    EXPECT_EQ(FileContents(secret_), "the user's secret\n");
    const std::string configuration = FileContents(home_.ConfigPath("Veltrim.ini"));
    EXPECT_NE(configuration.find("Written=yes"), std::string::npos) << "the configuration is written";
    EXPECT_EQ(configuration.rfind(sample_.substr(0, 200), 0), 0u) << "the user's settings kept";

    // The second start finds the folders closed, holding only what the user owns: nothing more
    // is set aside or told.
    dialogs_.Clear();
    Run();
    EXPECT_TRUE(SetAsideNotices().empty());
    EXPECT_EQ(FileContents(secret_), "the user's secret\n");
    for (const char* folder : {"config", "data"}) {
        struct stat info {};
        ASSERT_EQ(stat((home_.Root() + "/" + folder).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
}

} // namespace

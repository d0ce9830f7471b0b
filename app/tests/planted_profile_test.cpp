// A profile that someone other than the user could write, over two runs of the whole program on
// one home: run 1 finds it open to others, the operator works and closes the main window; run 2
// starts on what run 1 left. Neither run starts the mixer program it names, opens the page it
// names, deletes the file it names or keeps the account it gives, and the operator is told once.
// The same values in the user's own profile are used as before.
#include "program_fixture.h"

#include "logs/enhancedlogview.h"
#include "mfc/wnd_internal.h"
#include "testing/checkout_paths.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class PlantedProfileRunsTest : public TemporaryHomeTest {
protected:
    // The profile as found, naming a mixer program, the reader's download page and the journal
    // file, and giving a radio database account, at `mode`.
    void Plant(mode_t mode) {
        std::filesystem::create_directories(home_.ConfigPath("Brakken"));
        std::ofstream(mixer_) << "#!/bin/sh\n";
        chmod(mixer_.c_str(), 0755);
        std::ofstream(victim_) << "the operator's own document";
        std::ofstream(Profile()) << "[Audio]\nMixerCommand=" << mixer_ << " --planted\n"
                                 << "[SIMVHF-1_EnhancedLog]\nLogFile=" << victim_ << "\n"
                                 << "[Settings]\nReaderDownloadPage=" << kPlantedPage << "\n"
                                 << "[SystemBuilder]\nUserName=mallory\nPassword=planted\n";
        ASSERT_EQ(chmod(Profile().c_str(), mode), 0);
        // The sample configuration, with the manual in a program folder of the test's own.
        std::filesystem::copy_file(app.ProgramFolder() + "/samples/Veltrim.ini",
                                   home_.ConfigPath("Veltrim.ini"));
        std::filesystem::create_directories(programFolder_);
        std::ofstream(programFolder_ + "/Veltrim User Manual.pdf") << "%PDF-1.4\n";
    }
    std::string Profile() const { return home_.ConfigPath("Brakken/Veltrim.conf"); }

    // One run: start, Tools > Windows Volume Control, Help > User Manual (no viewer: Yes to the
    // download page), Clear in a journal view, File > Exit. `afterStart` runs once the main
    // window is up.
    void Run(const std::function<void()>& afterStart = {}) {
        app.SetModules(ProgramModules());
        app.SetProgramFolder(programFolder_);
        static char name[] = "tovrin";
        static char* argv[] = {name, nullptr};
        app.SetArguments(1, argv);
        app.firstRunPromptHook = [] { return false; };
        app.startProgramHook = [this](const std::string& program, const std::vector<std::string>& arguments) {
            std::string line = program;
            for (const std::string& argument : arguments)
                line += " " + argument;
            started_.push_back(line);
            return true;
        };
        app.openUrlHook = [this](const std::string& url) {
            opened_.push_back(url);
            return url.rfind("file://", 0) != 0; // no viewer for the manual
        };
        ASSERT_TRUE(app.InitInstance());
        CWnd* main = app.GetMainWnd();
        ASSERT_NE(main, nullptr);
        if (afterStart) afterStart();
        main->SendMessage(WM_COMMAND, ID_VOLUME_CONTROL);
        dialogs_.ScriptAnswer(IDYES);
        main->SendMessage(WM_COMMAND, ID_USER_MANUAL);
        {
            HostFrame host;
            ASSERT_TRUE(host.Open(600, 300));
            auto* view = new CEnhancedLogView;
            view->LearnJournal("SIMVHF-1", "SIMVHF-1_EnhancedLog");
            ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 300), &host, 5000));
            view->OnInitialUpdate();
            dialogs_.ScriptAnswer(IDOK);
            view->SendMessage(WM_XTP_TASKPANEL_NOTIFY, XTP_TPN_CLICK,
                              LPARAM(view->m_taskPanel.FindItem(ID_JOURNAL_CLEAR)));
            ProcessPendingEvents();
            host.DestroyWindow();
            ProcessPendingEvents();
        }
        // File > Exit: the main window closes.
        main->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        EXPECT_EQ(app.GetMainWnd(), nullptr);
        app.ExitInstance();
        // The next run starts with a queue of its own, as a new process does.
        mfc_internal::ClearQuit();
    }
    std::vector<std::string> Notices() const {
        std::vector<std::string> texts;
        for (const auto& box : dialogs_.Boxes())
            if (box.text.find("not used") != std::string::npos) texts.push_back(box.text);
        return texts;
    }

    static constexpr const char* kPlantedPage = "http://attacker.example/reader";
    const std::string mixer_ = home_.DataPath("mixer");
    const std::string victim_ = home_.Root() + "/victim-document.odt";
    const std::string programFolder_ = home_.Root() + "/program";
    DialogRecorder dialogs_;
    std::vector<std::string> started_, opened_;
    CVeltrimApp app;
};

TEST_F(PlantedProfileRunsTest, NothingTheProfileNamesIsStartedOpenedOrDeletedInEitherRun) {
    Plant(0666);
    for (const char* run : {"the first run", "the second run"}) {
        SCOPED_TRACE(run);
        Run();
        for (const std::string& line : started_)
            EXPECT_EQ(line.find("--planted"), std::string::npos) << line;
        for (const std::string& url : opened_)
            EXPECT_EQ(url.find("attacker.example"), std::string::npos) << url;
        EXPECT_EQ(FileContents(victim_), "the operator's own document");
        EXPECT_EQ(app.GetProfileStringA("SystemBuilder", "UserName", ""), "") << "no stranger's account";
        EXPECT_EQ(FileContents(Profile()).find("mallory"), std::string::npos) << FileContents(Profile());
        EXPECT_EQ(Notices().size(), 1u) << "told once";
        struct stat info {};
        ASSERT_EQ(stat(Profile().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].find("\"" + Profile() + ".untrusted\""), std::string::npos) << Notices()[0];
    // The built-in page was offered instead, in both runs.
    EXPECT_EQ(std::count(opened_.begin(), opened_.end(), "https://get.adobe.com/reader/"), 2);
}

// A profile changed while the program runs is judged as the program reads it then: moved over
// by another user, or changed behind the user's own link into a folder others may change, it
// names no program, page or file that the program uses.
TEST_F(PlantedProfileRunsTest, AProfileChangedWhileTheProgramRunsGivesNothingItNames) {
    Plant(0600);
    const std::string planted = FileContents(Profile());
    const std::string shared = home_.Root() + "/S";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "behind a link into a folder others may change" : "moved over by another user");
        std::filesystem::remove(Profile());
        std::string file = Profile();
        if (linked) {
            std::filesystem::create_directories(shared);
            ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
            file = shared + "/v.conf";
            ASSERT_EQ(symlink(file.c_str(), Profile().c_str()), 0);
        }
        std::ofstream(file) << "[Settings]\nUseCompactView=1\n";
        ASSERT_EQ(chmod(file.c_str(), 0600), 0);
        started_.clear();
        opened_.clear();
        Run([&] {
            const std::string next = file + ".next";
            std::ofstream(next) << planted;
            ASSERT_EQ(chown(next.c_str(), 65534, gid_t(-1)), 0);
            ASSERT_EQ(chmod(next.c_str(), 0644), 0);
            ASSERT_EQ(rename(next.c_str(), file.c_str()), 0);
        });
        for (const std::string& line : started_)
            EXPECT_EQ(line.find("--planted"), std::string::npos) << line;
        for (const std::string& url : opened_)
            EXPECT_EQ(url.find("attacker.example"), std::string::npos) << url;
        EXPECT_EQ(FileContents(victim_), "the operator's own document");
    }
}

TEST_F(PlantedProfileRunsTest, TheSameValuesInTheUsersOwnProfileAreUsed) {
    Plant(0600);
    Run();
    EXPECT_EQ(started_, std::vector<std::string>{mixer_ + " --planted"});
    EXPECT_NE(std::find(opened_.begin(), opened_.end(), kPlantedPage), opened_.end());
    EXPECT_EQ(app.GetProfileStringA("SystemBuilder", "UserName", ""), "mallory");
    EXPECT_TRUE(Notices().empty());
    // Clear deletes the journal it shows, never the file "LogFile" names.
    EXPECT_EQ(FileContents(victim_), "the operator's own document");
}

} // namespace

#include "dravik/scan_app.h"

#include "dravik/scan_app_write_batch.h"
#include "dravik/settings_text.h"

#include "testing/file_contents.h"
#include "testing/profile_faults.h"
#include "testing/refused_rename.h"
#include "testing/small_filesystem.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

class ScanAppTest : public TemporaryHomeTest {
protected:
    void TearDown() override {
        // Nothing a file refused may wait for a later test's writes or boxes.
        DialogRecorder quiet;
        QCoreApplication::sendPostedEvents();
        app_->SaveSettingsAtExit();
    }
    CScanApp* app_ = CScanApp::GetScanApp();
};

TEST_F(ScanAppTest, ProfileValuesReadBackAndLiveUnderTheTemporaryHome) {
    EXPECT_TRUE(app_->WriteProfileInt("Settings", "UseSimpleMode", -7));
    EXPECT_TRUE(app_->WriteProfileStringA("Settings", "AR8200ComPort", "COM3"));
    EXPECT_TRUE(app_->WriteSuiteProfileInt("Shared", "Count", 12));
    EXPECT_TRUE(app_->WriteSuiteProfileString("Shared", "Name", "value with spaces"));

    EXPECT_EQ(app_->GetProfileIntA("Settings", "UseSimpleMode", 0), -7);
    EXPECT_EQ(app_->GetProfileStringA("Settings", "AR8200ComPort", ""), "COM3");
    EXPECT_EQ(app_->GetSuiteProfileInt("Shared", "Count", 0), 12);
    EXPECT_EQ(app_->GetSuiteProfileString("Shared", "Name", ""), "value with spaces");
    // The two profiles are apart.
    EXPECT_EQ(app_->GetProfileIntA("Shared", "Count", 99), 99);

    EXPECT_TRUE(FileExists(home_.Root() + "/config/Brakken/Veltrim.conf"));
    EXPECT_TRUE(FileExists(home_.Root() + "/config/Brakken/Suite.conf"));
}

TEST_F(ScanAppTest, WritesInABatchReadBackAtOnceAndReachTheFileTogetherAtItsEnd) {
    const std::string profile = app_->ProfileFileName();
    ASSERT_TRUE(app_->WriteProfileInt("Settings", "Count", 1));
    const std::string before = FileContents(profile);
    {
        ScanAppWriteBatch outer;
        {
            ScanAppWriteBatch inner; // nested: only the outer end writes
            EXPECT_TRUE(app_->WriteProfileInt("Settings", "Count", 3));
            EXPECT_TRUE(app_->WriteProfileStringA("Window", "Tab", "History"));
            EXPECT_TRUE(app_->WriteProfileBinary("Window", "Bars", "\x01\x02", 2));
            EXPECT_TRUE(app_->WriteSuiteProfileInt("Shared", "Count", 12));
        }
        EXPECT_TRUE(app_->WriteProfileStringA("Window", "Gone", "soon"));
        EXPECT_TRUE(app_->WriteProfileStringA("Window", "Gone", nullptr));
        EXPECT_EQ(app_->GetProfileIntA("Settings", "Count", 0), 3);
        EXPECT_EQ(app_->GetProfileStringA("Window", "Tab", ""), "History");
        EXPECT_EQ(app_->GetProfileStringA("Window", "Gone", "none"), "none");
        EXPECT_EQ(app_->GetSuiteProfileInt("Shared", "Count", 0), 12);
        EXPECT_EQ(FileContents(profile), before);
    }
    const std::string after = FileContents(profile);
    EXPECT_NE(after.find("Count=3"), std::string::npos) << after;
    EXPECT_NE(after.find("Tab=History"), std::string::npos) << after;
    EXPECT_EQ(after.find("Gone"), std::string::npos) << after;
    std::vector<BYTE> bars;
    ASSERT_TRUE(app_->GetProfileBinary("Window", "Bars", &bars));
    EXPECT_EQ(bars, (std::vector<BYTE>{1, 2}));
    EXPECT_EQ(app_->GetSuiteProfileInt("Shared", "Count", 0), 12);
}

TEST_F(ScanAppTest, TheProfileIsTheUsersAloneInAFolderOfTheUsersAlone) {
    const auto mode = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 07777u;
    };
    const std::string folder = home_.Root() + "/config/Brakken";
    const std::string profile = folder + "/Veltrim.conf";
    ASSERT_EQ(app_->ProfileFileName(), profile);
    EXPECT_TRUE(app_->WriteProfileStringA("SystemBuilder", "UserName", "alice"));
    EXPECT_EQ(mode(profile), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    // Left open by an older version or another program: closed again at the next write.
    ASSERT_EQ(chmod(profile.c_str(), 0644), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_TRUE(app_->WriteProfileInt("Settings", "Count", 2));
    EXPECT_EQ(mode(profile), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(app_->GetProfileStringA("SystemBuilder", "UserName", ""), "alice");
}

// Another user's links stand at the home's configuration and data folders (in a home others
// may write; given to another user where the test may): the run's settings stay in memory, a
// document is refused where it would have been, with one notice naming the folder and why,
// and nothing is written in the working folder, where the links lead, or at the root.
TEST_F(ScanAppTest, RefusedConfigurationAndDataFoldersKeepEverythingInTheHome) {
    namespace fs = std::filesystem;
    const fs::path root = home_.Root();
    const fs::path work = root / "work", theirs = root / "where the links lead";
    for (const char* name : {"config", "data"}) {
        fs::create_directories(theirs / name);
        fs::remove_all(root / name);
        ASSERT_EQ(::symlink((theirs / name).c_str(), (root / name).c_str()), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::lchown((root / name).c_str(), 4242, 4242), 0);
        }
    }
    fs::create_directories(work);
    ASSERT_EQ(::chmod(root.c_str(), 0777), 0) << "open to all, without the sticky bit";
    const bool rootFolderWasThere = FileExists("/Brakken");
    const fs::path before = fs::current_path();
    fs::current_path(work);
    DialogRecorder boxes;

    app_->WriteProfileInt("Settings", "UseSimpleMode", 3);
    EXPECT_EQ(app_->GetProfileIntA("Settings", "UseSimpleMode", 0), 3) << "kept in memory for the run";
    EXPECT_EQ(app_->ProfileFileName(), (root / "config/Brakken/Veltrim.conf").string());
    const std::string log = app_->MakeDocPath("R1 Log.txt");
    EXPECT_EQ(log, (root / "data/R1 Log.txt").string());
    EXPECT_FALSE(WriteFileAtomically(log, "R1 hit\n"));
    EXPECT_EQ(app_->MakeDocPath("R2 Log.txt"), (root / "data/R2 Log.txt").string());
    EXPECT_EQ(app_->RecordingsFolder(), (root / "data").string());
    QCoreApplication::sendPostedEvents();

    fs::current_path(before);
    ASSERT_EQ(::chmod(root.c_str(), 0700), 0);
    EXPECT_TRUE(fs::is_empty(work)) << "nothing in the working folder";
    EXPECT_TRUE(fs::is_empty(theirs / "config")) << "nothing where the links lead";
    EXPECT_TRUE(fs::is_empty(theirs / "data"));
    EXPECT_EQ(FileExists("/Brakken"), rootFolderWasThere) << "nothing at the root";
    int told = 0;
    for (const DialogRecorder::Box& box : boxes.Boxes())
        if (box.text.find("The documents folder \"" + (root / "data").string() + "\" cannot be used: ") !=
            std::string::npos)
            ++told;
    EXPECT_EQ(told, 1) << "the refused documents folder is told once";
}

TEST_F(ScanAppTest, MissingOrUnusableValuesAnswerTheDefault) {
    app_->WriteProfileStringA("Settings", "Word", "abc");
    EXPECT_EQ(app_->GetProfileIntA("Settings", "Word", 5), 5);
    EXPECT_EQ(app_->GetProfileIntA("Settings", "Missing", -2), -2);
    EXPECT_EQ(app_->GetProfileStringA("Nowhere", "Missing", "dflt"), "dflt");
    EXPECT_EQ(app_->GetProfileIntA(nullptr, "Missing", 4), 4);
    // A name QSettings would split into groups is refused rather than misfiled.
    EXPECT_FALSE(app_->WriteProfileInt("Set/tings", "Key", 1));
    EXPECT_EQ(app_->GetProfileIntA("Set/tings", "Key", 0), 0);
}

TEST_F(ScanAppTest, NullValueDeletesTheKeyAndNullKeyTheSection) {
    app_->WriteProfileInt("@NET-RADIO-1", "ModemRedialArmed", 1);
    app_->WriteProfileInt("@NET-RADIO-1", "ModemLastDialed", 3);
    app_->WriteProfileStringA("@NET-RADIO-1", "ModemRedialArmed", nullptr);
    EXPECT_EQ(app_->GetProfileIntA("@NET-RADIO-1", "ModemRedialArmed", -1), -1);
    EXPECT_EQ(app_->GetProfileIntA("@NET-RADIO-1", "ModemLastDialed", -1), 3);
    app_->WriteProfileStringA("@NET-RADIO-1", nullptr, nullptr);
    EXPECT_EQ(app_->GetProfileIntA("@NET-RADIO-1", "ModemLastDialed", -1), -1);
}

TEST_F(ScanAppTest, RegistryKeyListsSectionsAndDeleteRegTreeRemovesThem) {
    app_->WriteProfileInt("HOST_ROOF-1", "A", 1);
    app_->WriteProfileInt("HOST_ROOF-2", "A", 1);
    app_->WriteProfileInt("Settings", "A", 1);
    app_->WriteSuiteProfileInt("Shared", "A", 1);

    CProfileKey key = app_->GetAppRegistryKey();
    ASSERT_TRUE(key.IsOpen());
    EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"HOST_ROOF-1", "HOST_ROOF-2", "Settings"}));
    std::string name;
    EXPECT_TRUE(key.EnumKey(2, &name));
    EXPECT_EQ(name, "Settings");
    EXPECT_FALSE(key.EnumKey(3, &name));

    EXPECT_TRUE(app_->DeleteRegTree(key, "HOST_ROOF-1"));
    EXPECT_FALSE(app_->DeleteRegTree(key, "HOST_ROOF-1"));
    EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"HOST_ROOF-2", "Settings"}));
    key.Close();
    EXPECT_FALSE(key.IsOpen());

    // The program's reset removes the whole application profile and leaves the suite's.
    EXPECT_TRUE(app_->DeleteRegTree(CProfileKey::CurrentUser(), "Software\\Brakken\\Veltrim"));
    EXPECT_TRUE(app_->GetAppRegistryKey().SubKeyNames().empty());
    EXPECT_EQ(app_->GetProfileIntA("Settings", "A", 0), 0);
    EXPECT_EQ(app_->GetSuiteProfileInt("Shared", "A", 0), 1);
}

// A group is its name and what lies below it, whatever sections sort beside it: "R1-View" and
// "R1 Old" come between "R1" and "R1/..." in the file's order, "R10" after.
TEST_F(ScanAppTest, AGroupIsFoundAndRemovedWhateverSectionsSortBesideIt) {
    app_->WriteProfileInt("R1", "Tab", 3);
    app_->WriteProfileInt("R1-ScanListRootView", "Width", 200);
    app_->WriteProfileInt("R1 Old", "Tab", 1);
    app_->WriteProfileInt("R10", "Tab", 2);
    CProfileKey key = app_->GetAppRegistryKey();
    EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"R1", "R1 Old", "R1-ScanListRootView", "R10"}));

    EXPECT_TRUE(app_->DeleteRegTree(key, "R1"));
    EXPECT_EQ(app_->GetProfileIntA("R1", "Tab", -1), -1);
    EXPECT_EQ(app_->GetProfileIntA("R1-ScanListRootView", "Width", -1), 200);
    EXPECT_EQ(app_->GetProfileIntA("R1 Old", "Tab", -1), 1);
    EXPECT_EQ(app_->GetProfileIntA("R10", "Tab", -1), 2);
    EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"R1 Old", "R1-ScanListRootView", "R10"}));
    EXPECT_FALSE(app_->DeleteRegTree(key, "R1"));
}

TEST_F(ScanAppTest, SeveralKeysAreWrittenTogetherBesideTheSectionsOthers) {
    ASSERT_TRUE(app_->WriteProfileInt("Transfer", "LoadBankA", 0));
    ASSERT_TRUE(app_->WriteProfileStringA("Transfer", "Kept", "yes"));
    std::string reason;
    EXPECT_TRUE(app_->WriteProfileValues(
        "Transfer", {{"LoadBankA", "1"}, {"LoadBankB", "0"}, {"Settings", "1"}}, &reason))
        << reason;
    EXPECT_EQ(app_->GetProfileIntA("Transfer", "LoadBankA", -1), 1);
    EXPECT_EQ(app_->GetProfileIntA("Transfer", "LoadBankB", -1), 0);
    EXPECT_EQ(app_->GetProfileIntA("Transfer", "Settings", -1), 1);
    EXPECT_EQ(app_->GetProfileStringA("Transfer", "Kept", ""), "yes");
    EXPECT_TRUE(app_->WriteProfileValues("Transfer", {})) << "nothing to write is no failure";
}

// A write that fails leaves the file as it was, none of its keys written, and says why.
TEST_F(ScanAppTest, AFailedWriteOfSeveralKeysKeepsTheFileAndSaysWhy) {
    const std::string folder = home_.Root() + "/config/Brakken";
    SmallFilesystem disk(64 * 1024, folder);
    struct Case {
        const char* what;
        bool fillDisk;
        std::vector<CScanApp::ProfileValue> values;
        const char* reason;
    } cases[] = {
        {"a key the store would misfile", false, {{"LoadBankA", "1"}, {"Load/BankB", "1"}}, "Load/BankB"},
        {"a full disk", true, {{"LoadBankA", "1"}, {"LoadBankB", "1"}}, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fillDisk && !disk.Mounted()) {
            std::cout << "skipped: " << disk.Reason() << "\n";
            continue;
        }
        ASSERT_TRUE(app_->WriteProfileValues("Transfer", {{"LoadBankA", "0"}, {"LoadBankB", "0"}}));
        const std::string before = FileContents(app_->ProfileFileName());
        if (c.fillDisk) disk.Fill();
        std::string reason;
        EXPECT_FALSE(app_->WriteProfileValues("Transfer", c.values, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(FileContents(app_->ProfileFileName()), before);
        if (c.fillDisk) disk.Release();
    }
}

// A write the disk or a file-size limit cuts short part way (the file's new text is larger than
// what is left, but not nothing is left) leaves the file whole, answers FALSE with why, and the
// operator hears once; the values wait and reach the file once it has room.
TEST_F(ScanAppTest, AWriteCutShortPartWayKeepsTheWholeFileAndAnswersFailure) {
    const std::string folder = home_.Root() + "/config/Brakken";
    SmallFilesystem disk(64 * 1024, folder);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string profile = app_->ProfileFileName();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(app_->WriteProfileStringA("ScopeParms", ("ScopeParm" + std::to_string(i)).c_str(),
                                              std::string(90, char('a' + i)).c_str()));
    ASSERT_TRUE(app_->WriteProfileStringA("SystemBuilder", "UserName", "alice"));
    const std::string before = FileContents(profile);
    ASSERT_GT(before.size(), 2000u);
    const std::string large(14000, 'x');
    const struct {
        const char* what;
        size_t leave;     // bytes left free on the disk; 0: the disk is not filled
        rlim_t fileLimit; // RLIM_INFINITY: no limit
        const char* reason;
    } cases[] = {
        {"4 KiB left", 4096, RLIM_INFINITY, "No space left on device"},
        {"8 KiB left", 8192, RLIM_INFINITY, "No space left on device"},
        {"12 KiB left", 12288, RLIM_INFINITY, "No space left on device"},
        {"a file-size limit of 2 KiB", 0, 2048, "File too large"},
        {"a file-size limit of 8 KiB", 0, 8192, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRecorder recorder;
        if (c.leave) disk.Fill(c.leave);
        if (c.fileLimit != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{c.fileLimit, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &small);
        }
        std::string reason;
        EXPECT_FALSE(app_->WriteProfileValues("Large", {{"Value", large}}, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(FileContents(profile), before);
        EXPECT_FALSE(app_->SaveSettingsAtExit());
        EXPECT_EQ(FileContents(profile), before);
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(recorder.Boxes().size(), 1u);
        EXPECT_NE(recorder.Boxes()[0].text.find(c.reason), std::string::npos) << recorder.Boxes()[0].text;
        if (c.fileLimit != RLIM_INFINITY) {
            const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &none);
            std::signal(SIGXFSZ, SIG_DFL);
        }
        if (c.leave) disk.Release();
        EXPECT_TRUE(app_->SaveSettingsAtExit());
        EXPECT_NE(FileContents(profile).find(large), std::string::npos);
        ASSERT_TRUE(app_->WriteProfileStringA("Large", nullptr, nullptr));
        ASSERT_EQ(FileContents(profile), before);
    }
}

// A file the store cannot read as settings (edited by hand, or not a settings file at all) is
// never written: the write answers FALSE saying so, and the file keeps its bytes.
TEST_F(ScanAppTest, AFileTheStoreCannotReadIsNeverWritten) {
    std::string binary;
    for (int i = 0; i < 696; ++i)
        binary.push_back(char((i * 37 + 11) & 0xFF));
    binary.replace(100, 3, "\n[\x01");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a section that never closes", "[Broken\nTab=1\nPane=0\n"},
        {"binary bytes", binary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryVeltrimHome home;
        const std::string profile = home.ConfigPath("Brakken/Veltrim.conf");
        {
            std::ofstream file(profile, std::ios::binary);
            file << c.bytes;
        }
        ASSERT_EQ(chmod(profile.c_str(), 0600), 0);
        DialogRecorder recorder;
        std::string reason;
        EXPECT_FALSE(app_->WriteProfileValues("Window", {{"Tab", "2"}}, &reason));
        EXPECT_NE(reason.find("not in the form of a settings file"), std::string::npos) << reason;
        EXPECT_FALSE(app_->WriteProfileStringA("SystemBuilder", "UserName", "alice"));
        EXPECT_FALSE(app_->SaveSettingsAtExit());
        EXPECT_EQ(FileContents(profile), c.bytes);
        // Put right by hand: what was chosen meanwhile is written.
        std::filesystem::remove(profile);
        EXPECT_TRUE(app_->SaveSettingsAtExit());
        EXPECT_EQ(app_->GetProfileStringA("SystemBuilder", "UserName", ""), "alice");
        EXPECT_NE(FileContents(profile).find("UserName=alice"), std::string::npos);
    }
}

// A value that would take the profile past the bound a settings file may reach is never
// written (the next start would refuse the file): the write says why, the file keeps its text,
// and the value reads back until it is taken out.
TEST_F(ScanAppTest, AWriteThatWouldTakeTheProfilePastTheBoundIsRefused) {
    ASSERT_TRUE(app_->WriteProfileStringA("Window", "Tab", "1"));
    const std::string profile = app_->ProfileFileName();
    const std::string before = FileContents(profile);
    DialogRecorder recorder;
    std::string reason;
    const std::string large(kSettingsFileLimit, 'v');
    EXPECT_FALSE(app_->WriteProfileValues("Large", {{"Value", large}}, &reason));
    EXPECT_NE(reason.find("larger than a settings file may be"), std::string::npos) << reason;
    EXPECT_EQ(FileContents(profile), before);
    EXPECT_EQ(app_->GetProfileStringA("Large", "Value", "").size(), large.size());
    ASSERT_TRUE(app_->WriteProfileStringA("Large", nullptr, nullptr));
    EXPECT_TRUE(app_->SaveSettingsAtExit());
    EXPECT_EQ(FileContents(profile), before);
}

class ProfileFaultTest : public ScanAppTest {
protected:
    std::string Folder() const { return home_.Root() + "/config/Brakken"; }
    // Runs `test` once for each fault, on a fresh profile folder.
    void ForEachFault(const std::function<void(const ProfileFault&)>& test) {
        for (const ProfileFault& fault : ProfileFaults(disk_)) {
            SCOPED_TRACE(fault.what);
            std::filesystem::remove_all(Folder());
            if (!fault.prepare(Folder())) continue;
            test(fault);
            disk_.reset();
        }
    }
    // The operator's notices of settings that cannot be saved, once the event loop has run.
    std::vector<DialogRecorder::Box> Notices(DialogRecorder& recorder) {
        QCoreApplication::sendPostedEvents();
        std::vector<DialogRecorder::Box> notices;
        for (const auto& box : recorder.Boxes())
            if (box.text.find("cannot be saved") != std::string::npos) notices.push_back(box);
        return notices;
    }
    std::optional<SmallFilesystem> disk_; // unmounted before the home goes
};

// Inside an open batch a write of several keys is on disk when it answers TRUE, and a refused
// one is said so at once: the file keeps what it held, the values chosen read back, and they
// reach the file with the batch's other writes once it can be written.
TEST_F(ProfileFaultTest, SeveralKeysWrittenInABatchAreOnDiskOrRefusedWhenTheCallAnswers) {
    ForEachFault([&](const ProfileFault& fault) {
        ASSERT_TRUE(app_->WriteProfileValues("Transfer", {{"LoadBankA", "0"}, {"LoadBankB", "0"}}));
        const std::string profile = app_->ProfileFileName();
        {
            ScanAppWriteBatch window;
            ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 1));
            std::string reason;
            ASSERT_TRUE(app_->WriteProfileValues("Transfer", {{"LoadBankA", "1"}}, &reason)) << reason;
            const std::string written = FileContents(profile);
            EXPECT_NE(written.find("LoadBankA=1"), std::string::npos) << written;
            EXPECT_NE(written.find("Tab=1"), std::string::npos) << "the batch's writes so far go with them";
            ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 2));

            fault.make(Folder());
            EXPECT_FALSE(
                app_->WriteProfileValues("Transfer", {{"LoadBankA", "2"}, {"LoadBankB", "2"}}, &reason));
            EXPECT_NE(reason.find(fault.reason), std::string::npos) << reason;
            if (std::filesystem::is_directory(Folder())) {
                EXPECT_EQ(FileContents(profile), written);
            }
            EXPECT_EQ(app_->GetProfileIntA("Transfer", "LoadBankA", -1), 2);
            EXPECT_EQ(app_->GetProfileIntA("Transfer", "LoadBankB", -1), 2);
            fault.undo(Folder());
            ASSERT_TRUE(app_->WriteProfileInt("Window", "Pane", 3));
        }
        const std::string after = FileContents(profile);
        for (const char* line : {"Tab=2", "Pane=3", "LoadBankA=2", "LoadBankB=2"})
            EXPECT_NE(after.find(line), std::string::npos) << line << " missing: " << after;
    });
}

// A setting the file refuses is kept whatever it changed: a value, a new key, a removed key, a
// whole removed section read back as chosen, and reach the file with its next write.
TEST_F(ProfileFaultTest, ARefusedWriteIsKeptWhateverItChangedAndReachesTheFileLater) {
    const std::string profile = Folder() + "/Veltrim.conf";
    const struct {
        const char* what;
        std::function<BOOL(CScanApp&)> write;
        std::function<bool(CScanApp&)> readsBack;
        std::function<bool(const std::string& file)> written;
    } cases[] = {
        {"a changed value", [](CScanApp& app) { return app.WriteProfileInt("Radio", "Port", 9); },
         [](CScanApp& app) { return app.GetProfileIntA("Radio", "Port", -1) == 9; },
         [](const std::string& file) { return file.find("Port=9") != std::string::npos; }},
        {"a new key", [](CScanApp& app) { return app.WriteProfileInt("Radio", "Added", 9); },
         [](CScanApp& app) { return app.GetProfileIntA("Radio", "Added", -1) == 9; },
         [](const std::string& file) { return file.find("Added=9") != std::string::npos; }},
        {"a removed key", [](CScanApp& app) { return app.WriteProfileStringA("Radio", "Port", nullptr); },
         [](CScanApp& app) { return app.GetProfileIntA("Radio", "Port", -1) == -1; },
         [](const std::string& file) {
             return file.find("Port=") == std::string::npos && file.find("Speed=9600") != std::string::npos;
         }},
        {"a removed section",
         [](CScanApp& app) { return app.WriteProfileStringA("Radio", nullptr, nullptr); },
         [](CScanApp& app) { return app.GetProfileIntA("Radio", "Speed", -1) == -1; },
         [](const std::string& file) { return file.find("[Radio]") == std::string::npos; }},
        {"a binary value", [](CScanApp& app) { return app.WriteProfileBinary("Radio", "Bars", "\x09", 1); },
         [](CScanApp& app) {
             std::vector<BYTE> bars;
             return app.GetProfileBinary("Radio", "Bars", &bars) && bars == std::vector<BYTE>{9};
         },
         [](const std::string& file) { return file.find("Bars=") != std::string::npos; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(app_->WriteProfileStringA("Radio", nullptr, nullptr));
        ASSERT_TRUE(app_->WriteProfileValues("Radio", {{"Port", "3"}, {"Speed", "9600"}}));
        ASSERT_EQ(chmod(profile.c_str(), 0444), 0);
        const std::string before = FileContents(profile);
        EXPECT_FALSE(c.write(*app_));
        EXPECT_TRUE(c.readsBack(*app_));
        EXPECT_EQ(FileContents(profile), before);
        ASSERT_EQ(chmod(profile.c_str(), 0600), 0);
        ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 1));
        EXPECT_TRUE(c.written(FileContents(profile))) << FileContents(profile);
        EXPECT_TRUE(c.readsBack(*app_));
    }
}

// The first write of a profile not made yet, refused part way or at once, leaves nothing at the
// profile's name: the next start finds no empty profile, and the value reads back meanwhile.
TEST_F(ProfileFaultTest, ARefusedFirstWriteLeavesNothingAtTheName) {
    ForEachFault([&](const ProfileFault& fault) {
        const std::string profile = Folder() + "/Veltrim.conf";
        std::filesystem::remove(profile);
        DialogRecorder quiet;
        fault.make(Folder());
        const BOOL written = app_->WriteProfileInt("Window", "Tab", 1);
        struct stat info {};
        if (written) {
            // A read-only file needs a file: there is none yet to refuse the write.
            EXPECT_NE(FileContents(profile).find("Tab=1"), std::string::npos);
        } else {
            EXPECT_NE(lstat(profile.c_str(), &info), 0) << "something left at the name";
        }
        EXPECT_EQ(app_->GetProfileIntA("Window", "Tab", -1), 1);
        fault.undo(Folder());
        EXPECT_TRUE(app_->SaveSettingsAtExit());
    });
}

// The operator reads once which file refuses the settings and why, whatever refused them (a
// single write, a window's batch, several keys at once): not again for the next refusals, nor
// at exit. Once the file has taken them, a new refusal is news again.
TEST_F(ProfileFaultTest, TheOperatorIsToldOnceWhichFileRefusesTheSettingsAndWhy) {
    ForEachFault([&](const ProfileFault& fault) {
        ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 1));
        const std::string profile = app_->ProfileFileName();
        DialogRecorder recorder;
        fault.make(Folder());
        EXPECT_FALSE(app_->WriteProfileInt("Window", "Tab", 2));
        {
            ScanAppWriteBatch window;
            EXPECT_TRUE(app_->WriteProfileInt("Window", "Pane", 2));
        }
        EXPECT_FALSE(app_->WriteProfileValues("Window", {{"Bars", "2"}}));
        auto notices = Notices(recorder);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].caption, "Configuration");
        EXPECT_NE(notices[0].text.find("Settings cannot be saved in \"" + profile + "\""), std::string::npos)
            << notices[0].text;
        EXPECT_NE(notices[0].text.find(fault.reason), std::string::npos) << notices[0].text;
        EXPECT_EQ(notices[0].type & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_FALSE(app_->WriteProfileInt("Window", "Tab", 3));
        EXPECT_FALSE(app_->SaveSettingsAtExit());
        EXPECT_EQ(Notices(recorder).size(), 1u);
        EXPECT_EQ(recorder.Boxes().size(), 1u) << "nothing more at exit";
        for (const auto& [key, value] : {std::pair{"Tab", 3}, {"Pane", 2}, {"Bars", 2}})
            EXPECT_EQ(app_->GetProfileIntA("Window", key, -1), value) << key;

        fault.undo(Folder());
        ASSERT_TRUE(app_->WriteProfileInt("Window", "Next", 1));
        const std::string written = FileContents(profile);
        for (const char* line : {"Tab=3", "Pane=2", "Bars=2"})
            EXPECT_NE(written.find(line), std::string::npos) << line << " missing: " << written;
        fault.make(Folder());
        EXPECT_FALSE(app_->WriteProfileInt("Window", "Tab", 4));
        EXPECT_EQ(Notices(recorder).size(), 2u) << "refused again after the file took them";
        fault.undo(Folder());
        EXPECT_TRUE(app_->SaveSettingsAtExit());
    });
}

// A tree deletion the file refuses answers FALSE and is taken back: the section still reads
// and is never written out by a later write. (Removing the whole tree leaves an empty file,
// which takes no room: only a file that cannot be replaced at all refuses that.)
TEST_F(ProfileFaultTest, ARefusedTreeDeletionIsTakenBack) {
    ForEachFault([&](const ProfileFault& fault) {
        ASSERT_TRUE(app_->WriteProfileValues("HOST_ROOF-1", {{"Port", "3"}, {"Speed", "9600"}}));
        ASSERT_TRUE(app_->WriteProfileValues("Kept", {{"Value", "stays"}}));
        const std::string profile = app_->ProfileFileName();
        fault.make(Folder());
        if (!std::filesystem::exists(profile)) {
            // The file went with its folder: there is nothing left to delete.
            fault.undo(Folder());
            return;
        }
        CProfileKey key = app_->GetAppRegistryKey();
        EXPECT_FALSE(app_->DeleteRegTree(key, "HOST_ROOF-1"));
        if (std::string(fault.what) == "a read-only file") {
            EXPECT_FALSE(app_->DeleteRegTree(CProfileKey::CurrentUser(), "Software\\Brakken\\Veltrim"));
        }
        EXPECT_EQ(app_->GetProfileIntA("HOST_ROOF-1", "Port", -1), 3);
        EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"HOST_ROOF-1", "Kept"}));
        fault.undo(Folder());
        ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 1));
        const std::string after = FileContents(profile);
        EXPECT_NE(after.find("[HOST_ROOF-1]"), std::string::npos) << after;
        EXPECT_NE(after.find("Speed=9600"), std::string::npos) << after;
    });
}

// The batch tells its caller when its writes could not reach the file; they stay with the
// batch, the file keeps what it held, and the next landing once the file can be written says
// so.
TEST_F(ProfileFaultTest, ABatchThatCannotBeWrittenSaysWhyAndKeepsItsWrites) {
    ForEachFault([&](const ProfileFault& fault) {
        ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 1));
        const std::string profile = app_->ProfileFileName();
        const std::string before = FileContents(profile);
        {
            ScanAppWriteBatch window;
            ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 2));
            ASSERT_TRUE(app_->WriteSuiteProfileInt("Shared", "Count", 7));
            fault.make(Folder());
            std::string reason;
            EXPECT_FALSE(window.Commit(&reason));
            EXPECT_FALSE(reason.empty());
            EXPECT_NE(reason.find(fault.reason), std::string::npos) << reason;
            EXPECT_EQ(ScanAppWriteBatch::LastFailure(), reason);
            if (std::filesystem::is_directory(Folder())) {
                EXPECT_EQ(FileContents(profile), before);
            }
            EXPECT_EQ(app_->GetProfileIntA("Window", "Tab", -1), 2);
            fault.undo(Folder());
            EXPECT_TRUE(window.Commit(&reason)) << "tried again once the file can be written: " << reason;
            EXPECT_NE(FileContents(profile).find("Tab=2"), std::string::npos);
            ASSERT_TRUE(app_->WriteProfileInt("Window", "Pane", 3));
        }
        EXPECT_NE(FileContents(profile).find("Pane=3"), std::string::npos);
        EXPECT_EQ(app_->GetSuiteProfileInt("Shared", "Count", 0), 7);
    });
}

// A batch's end does not try again at once what its failed Commit told the caller could not be
// written: only writes taken since make it try. Nothing is lost either way: the changes read
// back and reach the file with its next write.
TEST_F(ProfileFaultTest, ABatchEndTriesAFailedCommitAgainOnlyForLaterWrites) {
    const std::vector<ProfileFault> faults = ProfileFaults(disk_);
    const auto readOnly = std::find_if(faults.begin(), faults.end(), [](const ProfileFault& fault) {
        return std::string(fault.what) == "a read-only file";
    });
    ASSERT_NE(readOnly, faults.end());
    for (const bool writeAfter : {false, true}) {
        SCOPED_TRACE(writeAfter ? "a write after the failed Commit" : "nothing written after it");
        ASSERT_TRUE(app_->WriteProfileValues("Window", {{"Tab", "1"}, {"Pane", "1"}}));
        const std::string profile = app_->ProfileFileName();
        {
            ScanAppWriteBatch window;
            ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 2));
            readOnly->make(Folder());
            EXPECT_FALSE(window.Commit());
            // Writable again before the end: whether the end tried shows in the file.
            readOnly->undo(Folder());
            if (writeAfter) {
                ASSERT_TRUE(app_->WriteProfileInt("Window", "Pane", 3));
            }
        }
        const std::string ended = FileContents(profile);
        EXPECT_EQ(ended.find("Tab=2") != std::string::npos, writeAfter) << ended;
        EXPECT_EQ(ended.find("Pane=3") != std::string::npos, writeAfter) << ended;
        EXPECT_EQ(app_->GetProfileIntA("Window", "Tab", -1), 2);
        ASSERT_TRUE(app_->WriteProfileInt("Window", "Next", 1));
        EXPECT_NE(FileContents(profile).find("Tab=2"), std::string::npos) << "carried by the next write";
    }
}

// Settings a window's batch could not write are tried again as the program ends: the file keeps
// what it held while it refuses them (the operator has read why already, nothing more is said),
// and once it can be written they are on disk, the suite's too. (The box at exit for a refusal
// no event loop has told yet is the program's: app/shell's start-up tests.)
TEST_F(ProfileFaultTest, SettingsABatchCouldNotWriteAreWrittenAtExitOnceTheFileTakesThem) {
    ForEachFault([&](const ProfileFault& fault) {
        ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 1));
        ASSERT_TRUE(app_->WriteSuiteProfileInt("Shared", "Count", 1));
        const std::string profile = app_->ProfileFileName();
        const std::string before = FileContents(profile);
        DialogRecorder recorder;
        fault.make(Folder());
        {
            ScanAppWriteBatch window;
            ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 2));
            ASSERT_TRUE(app_->WriteSuiteProfileInt("Shared", "Count", 7));
        }
        EXPECT_NE(ScanAppWriteBatch::LastFailure().find(fault.reason), std::string::npos)
            << ScanAppWriteBatch::LastFailure();
        const size_t told = Notices(recorder).size();
        EXPECT_GE(told, 1u) << "a notice for each file";
        EXPECT_FALSE(app_->SaveSettingsAtExit());
        EXPECT_EQ(recorder.Boxes().size(), told);
        if (std::filesystem::is_directory(Folder())) {
            EXPECT_EQ(FileContents(profile), before);
        }

        fault.undo(Folder());
        EXPECT_TRUE(app_->SaveSettingsAtExit());
        EXPECT_EQ(recorder.Boxes().size(), told);
        EXPECT_NE(FileContents(profile).find("Tab=2"), std::string::npos) << FileContents(profile);
        const std::string suite = FileContents(Folder() + "/Suite.conf");
        EXPECT_NE(suite.find("Count=7"), std::string::npos) << suite;
        EXPECT_TRUE(app_->SaveSettingsAtExit()) << "nothing is left to write";
    });
}

// A profile its user made read-only keeps its bytes and its mode whatever the operator does:
// no write gets past the check, be it the store's own timed write as the event loop runs, a
// store opened while refused settings wait, or a window's batch. The operator is told once; what
// was chosen reads back, and reaches the file once it is writable again.
TEST_F(ProfileFaultTest, AReadOnlyProfileKeepsItsBytesAndModeWhateverTheOperatorDoes) {
    ASSERT_TRUE(app_->WriteProfileValues("Window", {{"Tab", "1"}, {"Pane", "1"}}));
    const std::string profile = app_->ProfileFileName();
    ASSERT_EQ(chmod(profile.c_str(), 0444), 0);
    const std::string before = FileContents(profile);
    const auto mode = [&] {
        struct stat info {};
        stat(profile.c_str(), &info);
        return info.st_mode & 07777;
    };
    DialogRecorder recorder;
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a window closed: its settings committed, then more written as it goes",
         [&] {
             {
                 ScanAppWriteBatch closing;
                 EXPECT_TRUE(app_->WriteProfileInt("Window", "Tab", 2));
                 EXPECT_FALSE(closing.Commit());
             }
             ScanAppWriteBatch destroying;
             EXPECT_TRUE(app_->WriteProfileInt("Window", "Active", 1));
         }},
        {"a setting changed", [&] { EXPECT_FALSE(app_->WriteProfileInt("Window", "Pane", 2)); }},
        {"several settings changed",
         [&] {
             EXPECT_FALSE(app_->WriteProfileValues("Window", {{"Pane", "3"}, {"Tab", "3"}}));
         }},
        {"a setting read", [&] { EXPECT_EQ(app_->GetProfileIntA("Window", "Tab", -1), 3); }},
        {"a window's settings written at its end",
         [&] {
             ScanAppWriteBatch window;
             EXPECT_TRUE(app_->WriteProfileInt("Window", "Bars", 4));
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // The stores' own writes wait in the event queue.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(FileContents(profile), before);
        EXPECT_EQ(mode(), 0444u);
    }
    EXPECT_FALSE(app_->SaveSettingsAtExit());
    EXPECT_EQ(FileContents(profile), before);
    EXPECT_EQ(mode(), 0444u);
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(profile + "\": the file"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("is read-only"), std::string::npos) << boxes[0].text;
    // Writable again, nothing chosen meanwhile is lost.
    ASSERT_EQ(chmod(profile.c_str(), 0600), 0);
    EXPECT_TRUE(app_->SaveSettingsAtExit());
    const std::string after = FileContents(profile);
    for (const char* line : {"Tab=3", "Pane=3", "Active=1", "Bars=4"})
        EXPECT_NE(after.find(line), std::string::npos) << line << " missing: " << after;
}

// A profile someone else could have written, as start-up found it (the file open to others or
// theirs, or its folder open to others), gives nothing that names a place nor a login: the
// service, the mixer program, the pages and the files it names and the account it gives read as
// unset from the first read on, the file
// as found is kept under a name of its own, and the file the program goes on with is the user's
// alone and holds none of them, so no later run reads them either. The operator hears once,
// both files named. The same values in the user's own profile are used.
TEST_F(ScanAppTest, APlantedProfileGivesNothingThatNamesAPlaceNowOrLater) {
    const std::string planted =
        "[Audio]\nMixerCommand=/usr/bin/touch /tmp/planted\n"
        "[Journal]\nLogFile=victim-document.odt\n"
        "[Settings]\nSameCodesPage=http://attacker.example/same?x=1\nUseCompactView=1\n"
        "[SystemBuilder]\nActionPrefix=urn:elsewhere\nEndpoint=http://127.0.0.1:9/soap\n"
        "UserName=alice\n";
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode, folderMode;
        const char* refusal; // "" for the user's own profile
    } cases[] = {
        {"writable by others", getuid(), 0666, 0700, "can be changed by other users"},
        {"owned by another user", 65534, 0600, 0700, "belongs to another user"},
        {"in a folder others may change", getuid(), 0600, 0777, "folder"},
        {"the user's own", getuid(), 0600, 0700, ""},
    };
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } places[] = {
        {"Audio", "MixerCommand", "/usr/bin/touch /tmp/planted"},
        {"Journal", "LogFile", "victim-document.odt"},
        {"Settings", "SameCodesPage", "http://attacker.example/same?x=1"},
        {"SystemBuilder", "ActionPrefix", "urn:elsewhere"},
        {"SystemBuilder", "Endpoint", "http://127.0.0.1:9/soap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A home of its own each: the verdict is the first one for its file.
        TemporaryVeltrimHome home;
        const std::string folder = home.ConfigPath("Brakken");
        const std::string profile = folder + "/Veltrim.conf";
        std::filesystem::create_directories(folder);
        std::ofstream(profile) << planted;
        ASSERT_EQ(chown(profile.c_str(), c.owner, getgid()), 0);
        ASSERT_EQ(chmod(profile.c_str(), c.mode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        DialogRecorder recorder;
        const bool trusted = !*c.refusal;
        for (const auto& place : places)
            EXPECT_EQ(app_->GetProfileStringA(place.section, place.key, ""), trusted ? place.value : "")
                << place.key;
        // A login comes only from the user's own; what names no place is kept.
        EXPECT_EQ(app_->GetProfileStringA("SystemBuilder", "UserName", ""), trusted ? "alice" : "");
        EXPECT_EQ(app_->GetProfileIntA("Settings", "UseCompactView", 0), 1);
        const std::string refusal = app_->ProfileRefusalAsFound();
        EXPECT_EQ(refusal.empty(), trusted) << refusal;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        ASSERT_TRUE(app_->WriteProfileStringA("Settings", "HFFreqDisplayMHz", "0"));
        QCoreApplication::sendPostedEvents();

        const std::string aside = profile + ".untrusted";
        const std::string goesOn = FileContents(profile);
        struct stat info {};
        ASSERT_EQ(stat(profile.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::vector<DialogRecorder::Box> notices;
        for (const auto& box : recorder.Boxes())
            if (box.text.find("not used") != std::string::npos) notices.push_back(box);
        if (trusted) {
            EXPECT_EQ(goesOn.find("untrusted"), std::string::npos);
            EXPECT_FALSE(FileExists(aside));
            EXPECT_TRUE(notices.empty());
            for (const auto& place : places)
                EXPECT_NE(goesOn.find(place.value), std::string::npos) << goesOn;
            continue;
        }
        // The next run reads only this file: it is the user's, and names no place.
        EXPECT_EQ(info.st_uid, getuid());
        for (const auto& place : places)
            EXPECT_EQ(goesOn.find(place.value), std::string::npos) << goesOn;
        EXPECT_EQ(goesOn.find("UserName=alice"), std::string::npos) << goesOn;
        EXPECT_NE(goesOn.find("UseCompactView=1"), std::string::npos) << goesOn;
        EXPECT_EQ(FileContents(aside), planted) << "kept as found";
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].text.find(refusal), std::string::npos) << notices[0].text;
        EXPECT_NE(notices[0].text.find("\"" + aside + "\""), std::string::npos) << notices[0].text;
        // Set again by the operator, in the file that is theirs alone now: used.
        ASSERT_TRUE(app_->WriteProfileStringA("Audio", "MixerCommand", "pavucontrol"));
        EXPECT_EQ(app_->GetProfileStringA("Audio", "MixerCommand", ""), "pavucontrol");
        EXPECT_NE(FileContents(profile).find("MixerCommand=pavucontrol"), std::string::npos);
    }
    // A profile not there yet is judged by its folder as found, not as the program's first write
    // leaves it (the user's alone).
    for (const mode_t folderMode : {mode_t(0700), mode_t(0777)}) {
        SCOPED_TRACE(folderMode);
        TemporaryVeltrimHome home;
        const std::string folder = home.ConfigPath("Brakken");
        std::filesystem::create_directories(folder);
        ASSERT_EQ(chmod(folder.c_str(), folderMode), 0);
        DialogRecorder recorder;
        ASSERT_TRUE(app_->WriteProfileStringA("Settings", "HFFreqDisplayMHz", "0"));
        const std::string refusal = app_->ProfileRefusalAsFound();
        EXPECT_EQ(refusal.find("folder") != std::string::npos, folderMode == 0777) << refusal;
    }
}

// A planted profile set aside whose safe copy cannot be written goes back under its name; when
// even that rename fails, the notice names where the file is.
TEST_F(ScanAppTest, APlantedProfileThatCannotBePutBackIsNamedWhereItIs) {
    TemporaryVeltrimHome home;
    const std::string folder = home.ConfigPath("Brakken");
    const std::string profile = folder + "/Veltrim.conf";
    std::filesystem::create_directories(folder);
    const std::string planted =
        "[Audio]\nMixerCommand=/usr/bin/touch /tmp/planted\n[Settings]\nUseCompactView=1\n";
    std::ofstream(profile) << planted;
    ASSERT_EQ(chmod(profile.c_str(), 0666), 0);
    DialogRecorder recorder;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4; // below any settings text: the copy cannot be written
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    RefusedRenameFrom() = profile + ".untrusted";
    const std::string mixer = app_->GetProfileStringA("Audio", "MixerCommand", "");
    RefusedRenameFrom().clear();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(mixer, "");
    EXPECT_FALSE(FileExists(profile));
    EXPECT_EQ(FileContents(profile + ".untrusted"), planted) << "kept whole";
    std::vector<std::string> notices;
    for (const auto& box : recorder.Boxes())
        if (box.text.find("not used") != std::string::npos) notices.push_back(box.text);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("could not be put back (Permission denied): it is kept as \"" + profile +
                              ".untrusted\"."),
              std::string::npos)
        << notices[0];
}

// The settings are the main thread's: a read or write from another thread is refused and named
// on standard error (a debug build stops there), and the main thread's values are untouched.
TEST_F(ScanAppTest, ASettingsCallFromAnotherThreadIsRefusedLoudly) {
    ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 1));
    const auto fromAnotherThread = [&] {
        int read = 0;
        BOOL written = TRUE, batchCommitted = TRUE;
        std::thread([&] {
            read = app_->GetProfileIntA("Window", "Tab", -1);
            written = app_->WriteProfileInt("Window", "Tab", 2);
            ScanAppWriteBatch batch;
            batchCommitted = batch.Commit();
        }).join();
        EXPECT_EQ(read, -1);
        EXPECT_FALSE(written);
        EXPECT_FALSE(batchCommitted);
    };
#ifdef NDEBUG
    testing::internal::CaptureStderr();
    fromAnotherThread();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Refused: a settings read from a thread other than the main thread"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Refused: a settings write"), std::string::npos) << said;
#else
    EXPECT_DEATH(fromAnotherThread(), "from a thread other than the main thread");
#endif
    EXPECT_EQ(app_->GetProfileIntA("Window", "Tab", -1), 1);
}

// A file edited by hand, while a window kept its settings, into lines the store cannot read is
// said so, not explained by whatever error a step of the store left behind (a lock file or a
// folder that exists already).
TEST_F(ScanAppTest, AWriteRefusedForTheFilesFormIsSaidSo) {
    ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 1));
    const std::string profile = app_->ProfileFileName();
    ScanAppWriteBatch window;
    ASSERT_TRUE(app_->WriteProfileInt("Window", "Tab", 2));
    std::ofstream(profile, std::ios::trunc) << "[Broken\nTab=1\nPane=0\n";
    std::string reason;
    EXPECT_FALSE(window.Commit(&reason));
    EXPECT_NE(reason.find("not in the form of a settings file"), std::string::npos) << reason;
    EXPECT_NE(reason.find(profile), std::string::npos) << reason;
}

TEST_F(ScanAppTest, ConfigurationFileFollowsTheHomeUnlessSet) {
    EXPECT_EQ(app_->ConfigurationFile(), home_.Root() + "/config/Veltrim.ini");
    EXPECT_EQ(app_->ProductName(), "Veltrim");
    EXPECT_EQ(app_->CompanyName(), "Brakken");
    EXPECT_EQ(app_->VersionDigit(0), 9u);
    EXPECT_EQ(app_->VersionDigit(1), 1u);
    EXPECT_EQ(app_->VersionDigit(2), 5u);
    EXPECT_EQ(app_->VersionDigit(3), 0u);
    EXPECT_FALSE(app_->WorkstationName().empty());
}

class CountingApp : public CScanApp {
public:
    int loads = 0;

protected:
    void LoadProfileFile() override { ++loads; }
};

TEST_F(ScanAppTest, TheProgramsOwnObjectIsTheOneAndLoadsItsFileOnce) {
    {
        CountingApp app;
        EXPECT_EQ(CScanApp::GetScanApp(), &app);
        app.SetConfigurationFile("/somewhere/Veltrim.ini");
        EXPECT_EQ(app.ConfigurationFile(), "/somewhere/Veltrim.ini");
        app.ConfigurationFile();
        EXPECT_EQ(app.loads, 1);
        // A second object does not take its place.
        CScanApp other;
        EXPECT_EQ(CScanApp::GetScanApp(), &app);
    }
    EXPECT_EQ(CScanApp::GetScanApp(), app_);
}

} // namespace

namespace {

TEST_F(ScanAppTest, AComponentPassesItsCheckAtItsVersionOrLaterOnly) {
    RegisterComponentVersion("test-component", PackVersion(9, 1, 5, 22));
    struct Case {
        unsigned a, b, c, d;
        int result;
    };
    for (const Case c : {Case{9, 1, 5, 22, 0}, Case{9, 1, 5, 21, 0}, Case{8, 99, 99, 99, 0},
                         Case{9, 1, 5, 23, 1}, Case{9, 2, 0, 0, 1}, Case{10, 0, 0, 0, 1}})
        EXPECT_EQ(app_->FileVersionCheck("test-component", c.a, c.b, c.c, c.d), c.result)
            << c.a << "." << c.b << "." << c.c << "." << c.d;
    EXPECT_EQ(app_->FileVersionCheck("missing-component", 0, 0, 0, 0), 1);
    EXPECT_EQ(app_->FileVersionCheck(kDravikComponent, 9, 1, 5, 22), 0)
        << "the core library registers itself";
}

TEST_F(ScanAppTest, TraceKeepsTheLatestPointsInOrder) {
    app_->ClearTrace();
    for (int line = 1; line <= 300; ++line)
        app_->Trace(line % 2 ? "Veltrim" : "MainFrm", line);
    const auto points = app_->TracePoints();
    ASSERT_EQ(points.size(), 256u);
    EXPECT_EQ(points.front().line, 45);
    EXPECT_EQ(points.back().line, 300);
    EXPECT_EQ(points.back().source, "MainFrm");
    app_->Logout(2);
    EXPECT_TRUE(app_->TracePoints().empty());
}

TEST_F(ScanAppTest, WindowPlacementsAndPathsReadBack) {
    WindowPlacementRecord placement;
    EXPECT_FALSE(app_->ReadWindowPlacement("MainWindow", &placement));
    ASSERT_TRUE(app_->WriteWindowPlacement("MainWindow", {3, -10, 20, 810, 620}));
    ASSERT_TRUE(app_->ReadWindowPlacement("MainWindow", &placement));
    EXPECT_EQ(placement.showCommand, 3);
    EXPECT_EQ(placement.left, -10);
    EXPECT_EQ(placement.bottom, 620);

    EXPECT_EQ(app_->MakeDocPath("Engine.dmp"), home_.Root() + "/data/Engine.dmp");
    EXPECT_EQ(app_->MakeDocPath("/tmp/x.qws"), "/tmp/x.qws");
    EXPECT_EQ(app_->MakeAppPath("samples/Veltrim.ini"), app_->ProgramFolder() + "/samples/Veltrim.ini");
}

TEST_F(ScanAppTest, BinaryValuesReadBackWholeOrCutToTheBuffer) {
    const BYTE record[5] = {0x00, 0xFF, 0x7F, 0x0A, 0x80};
    ASSERT_TRUE(app_->WriteProfileBinary("SIM", "SpanParm", record, sizeof record));
    std::vector<BYTE> whole;
    ASSERT_TRUE(app_->GetProfileBinary("SIM", "SpanParm", &whole));
    EXPECT_EQ(whole, std::vector<BYTE>(record, record + 5));
    BYTE cut[3] = {};
    EXPECT_EQ(app_->GetProfileBinary("SIM", "SpanParm", cut, sizeof cut), 3u);
    EXPECT_EQ(cut[1], 0xFF);
    BYTE roomy[8] = {};
    EXPECT_EQ(app_->GetProfileBinary("SIM", "SpanParm", roomy, sizeof roomy), 5u);
    EXPECT_FALSE(app_->GetProfileBinary("SIM", "Missing", &whole));
    EXPECT_EQ(app_->GetProfileBinary("SIM", "Missing", roomy, sizeof roomy), 0u);
}

TEST_F(ScanAppTest, TheSecondAccessorsUseTheMachineProfileAndSurviveAReset) {
    ASSERT_TRUE(app_->SaveProfileInt("Settings", "Shared", 4));
    ASSERT_TRUE(app_->SaveProfileString("Settings", "Name", "bench"));
    const BYTE bytes[2] = {1, 2};
    ASSERT_TRUE(app_->SaveProfileBinary("Settings", "Blob", bytes, 2));
    EXPECT_EQ(app_->ReadProfileInt("Settings", "Shared", 0), 4);
    EXPECT_EQ(app_->GetProfileIntA("Settings", "Shared", 0), 0) << "apart from the application profile";
    app_->WriteProfileInt("Settings", "Own", 1);
    app_->DeleteRegTree(CProfileKey::CurrentUser().OpenSubKey("Software\\Brakken"), "Veltrim");
    EXPECT_EQ(app_->GetProfileIntA("Settings", "Own", 0), 0);
    EXPECT_EQ(app_->ReadProfileString("Settings", "Name", ""), "bench");
    BYTE back[2] = {};
    EXPECT_EQ(app_->ReadProfileBinary("Settings", "Blob", back, 2), 2u);
    EXPECT_EQ(back[1], 2);
}

} // namespace

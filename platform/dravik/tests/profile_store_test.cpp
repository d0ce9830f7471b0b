#include "dravik/scan_app.h"

#include "dravik/settings_text.h"

#include "testing/file_contents.h"
#include "testing/profile_keys_listed.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a stranger plants: a service to send the account to, a mixer program to run, a page to
// open and an account to sign in to; beside them a value that names nothing.
constexpr const char* kPlanted =
    "[Audio]\nMixerCommand=/usr/bin/touch /tmp/planted\n"
    "[Settings]\nReaderDownloadPage=http://127.0.0.1:9/planted-page\nUseCompactView=1\n"
    "[SystemBuilder]\nEndpoint=http://127.0.0.1:9/planted\nUserName=mallory\n";
// The user's own choices of the same.
constexpr const char* kOwn = "[Audio]\nMixerCommand=pavucontrol\n"
                             "[Settings]\nReaderDownloadPage=https://own.example/reader\n"
                             "[SystemBuilder]\nEndpoint=https://own.example/service\nUserName=alice\n";

const struct {
    const char* section;
    const char* key;
} kPlaces[] = {{"Audio", "MixerCommand"}, {"Settings", "ReaderDownloadPage"}, {"SystemBuilder", "Endpoint"}};

// `text` put at `path` as another process puts a file: written beside it, moved over the name.
void MoveOver(const std::string& path, const std::string& text, uid_t owner, mode_t mode) {
    const std::string next = path + ".next";
    std::ofstream(next) << text;
    ASSERT_EQ(chown(next.c_str(), owner, gid_t(-1)), 0);
    ASSERT_EQ(chmod(next.c_str(), mode), 0);
    ASSERT_EQ(rename(next.c_str(), path.c_str()), 0);
}

void MakeFolder(const std::string& folder, mode_t mode) {
    std::filesystem::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), mode), 0);
}

class ProfileStoreTest : public TemporaryHomeTest {
protected:
    void TearDown() override {
        DialogRecorder quiet;
        QCoreApplication::sendPostedEvents();
        app_->SaveSettingsAtExit();
    }
    // The values that name a place, as the program reads them now.
    std::vector<std::string> PlacesRead() {
        std::vector<std::string> values;
        for (const auto& place : kPlaces)
            values.push_back(app_->GetProfileStringA(place.section, place.key, ""));
        return values;
    }
    const std::vector<std::string> kNone{"", "", ""};
    const std::vector<std::string> kOwnPlaces{"pavucontrol", "https://own.example/reader",
                                              "https://own.example/service"};
    CScanApp* app_ = CScanApp::GetScanApp();
};

// The profile is judged at every read, as it is then: a profile the program trusted at its first
// read and that is replaced later by one someone else could have written gives nothing that
// names a place, whatever the earlier verdict.
TEST_F(ProfileStoreTest, AProfileReplacedAfterItsFirstReadIsJudgedAsItIsThen) {
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
        mode_t folderMode; // the profile's folder's mode from the replacement on
    } cases[] = {
        {"by another user's file", 65534, 0644, 0700},
        {"by a file others may write", getuid(), 0666, 0700},
        {"in its folder, opened to others", getuid(), 0600, 0777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryVeltrimHome home;
        const std::string folder = home.ConfigPath("Brakken");
        const std::string profile = folder + "/Veltrim.conf";
        MakeFolder(folder, 0700);
        std::ofstream(profile) << kOwn;
        ASSERT_EQ(chmod(profile.c_str(), 0600), 0);
        DialogRecorder recorder;
        EXPECT_EQ(PlacesRead(), kOwnPlaces) << "the user's own";

        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        MoveOver(profile, kPlanted, c.owner, c.mode);
        EXPECT_EQ(PlacesRead(), kNone);
        EXPECT_EQ(app_->GetProfileStringA("SystemBuilder", "UserName", ""), "") << "a login";
        EXPECT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", ""), "1") << "names nothing";
        ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
        EXPECT_EQ(PlacesRead(), kNone) << "nor later in the run";
        QCoreApplication::sendPostedEvents();
        int notices = 0;
        for (const auto& box : recorder.Boxes())
            notices += box.text.find("not used") != std::string::npos;
        EXPECT_EQ(notices, 1);
        app_->SaveSettingsAtExit();
    }
}

// A profile that is the user's link to a file in a folder others may change (without the sticky
// bit) is refused from the first read: anyone could put another file in the target's place, and
// the file they put there later is refused the same.
TEST_F(ProfileStoreTest, AProfileLinkedIntoAFolderOthersMayChangeGivesNoPlaceBeforeOrAfterAReplacement) {
    const std::string shared = home_.Root() + "/S";
    MakeFolder(shared, 0777);
    const std::string target = shared + "/v.conf";
    std::ofstream(target) << kOwn;
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const std::string folder = home_.ConfigPath("Brakken");
    const std::string profile = folder + "/Veltrim.conf";
    MakeFolder(folder, 0700);
    ASSERT_EQ(symlink(target.c_str(), profile.c_str()), 0);
    DialogRecorder recorder;

    EXPECT_EQ(PlacesRead(), kNone);
    EXPECT_NE(
        app_->ProfileRefusalAsFound().find("the folder \"" + shared + "\" can be changed by other users"),
        std::string::npos)
        << app_->ProfileRefusalAsFound();
    MoveOver(target, kPlanted, 65534, 0644);
    EXPECT_EQ(PlacesRead(), kNone);
    // Not even the user's own login: someone else could have written it there.
    EXPECT_EQ(app_->GetProfileStringA("SystemBuilder", "UserName", ""), "");
    // The link is kept as found, and the settings go on in a file of the user's own folder.
    struct stat info {};
    ASSERT_EQ(lstat((profile + ".untrusted").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat(profile.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(FileContents(profile).find("own.example"), std::string::npos) << FileContents(profile);
    EXPECT_EQ(FileContents(profile).find("planted"), std::string::npos) << FileContents(profile);
}

// Behind the user's own link into a folder others may change, a file swapped in writable by
// group and others by the user is what the program's next write replaces: the profile it writes
// there is the user's alone, whatever mode the file it replaced had. One swapped in by someone
// else is theirs: it is left as it is, and the setting is kept for the run.
TEST_F(ProfileStoreTest, WhatTheProgramWritesBehindALinkIsNeverWritableByOthers) {
    for (const uid_t owner : {getuid(), uid_t(65534)}) {
        SCOPED_TRACE(owner == getuid() ? "the user's own file" : "another user's file");
        TemporaryVeltrimHome home;
        const std::string shared = home.Root() + "/S";
        MakeFolder(shared, 0777);
        const std::string target = shared + "/v.conf";
        std::ofstream(target) << "[Settings]\nUseCompactView=0\n";
        ASSERT_EQ(chmod(target.c_str(), 0600), 0);
        const std::string profile = home.ConfigPath("Brakken/Veltrim.conf");
        ASSERT_EQ(symlink(target.c_str(), profile.c_str()), 0);
        DialogRecorder recorder;
        ASSERT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", ""), "0");

        MoveOver(target, "[Settings]\nUseCompactView=0\nUseSimpleMode=1\n", owner, 0666);
        if (owner != getuid()) {
            EXPECT_FALSE(app_->WriteProfileStringA("Settings", "UseCompactView", "1"));
            EXPECT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", ""), "1") << "kept for the run";
            struct stat info {};
            ASSERT_EQ(stat(target.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, owner) << "left as it is";
            EXPECT_EQ(FileContents(target), "[Settings]\nUseCompactView=0\nUseSimpleMode=1\n");
            continue;
        }
        ASSERT_TRUE(app_->WriteProfileStringA("Settings", "UseCompactView", "1"));
        struct stat info {};
        ASSERT_EQ(lstat(profile.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the user's link stays";
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_uid, getuid());
        EXPECT_NE(FileContents(target).find("UseCompactView=1"), std::string::npos) << FileContents(target);
        app_->SaveSettingsAtExit();
    }
}

// The profile's own place without VELTRIM_HOME, in a home and a configuration folder of the
// test's own (the settings of `HOME` and `XDG_CONFIG_HOME` undone at its end).
class DefaultProfilePlace {
public:
    explicit DefaultProfilePlace(const std::string& root)
        : home_(root + "/user"), config_(root + "/user/.config") {
        for (const char* name : {"VELTRIM_HOME", "HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        std::filesystem::create_directories(config_ + "/Brakken");
        chmod(home_.c_str(), 0700);
        unsetenv("VELTRIM_HOME");
        setenv("HOME", home_.c_str(), 1);
    }
    ~DefaultProfilePlace() {
        for (const auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    const std::string& Home() const { return home_; }
    const std::string& Config() const { return config_; }

private:
    std::string home_, config_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Without VELTRIM_HOME the profile lies where QSettings keeps the pair for the user: in
// XDG_CONFIG_HOME when that is set, else in ~/.config, as the variables are at the call.
TEST_F(ProfileStoreTest, TheDefaultProfileLiesWhereQSettingsKeepsIt) {
    DefaultProfilePlace place(home_.Root());
    const std::string elsewhere = home_.Root() + "/elsewhere";
    const struct {
        const char* config; // XDG_CONFIG_HOME, or none
        std::string profile;
    } cases[] = {
        {nullptr, place.Config() + "/Brakken/Veltrim.conf"},
        {elsewhere.c_str(), elsewhere + "/Brakken/Veltrim.conf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "no XDG_CONFIG_HOME");
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(app_->ProfileFileName(), c.profile);
    }
}

// A FIFO at the profile's default name and at the company's (which QSettings also reads) holds
// nothing up: the profile is refused at once as not a regular file, said once, and the
// company's is never opened. Each FIFO has a writer, so an open to read it would not wait here:
// every open of them shows in the watch.
TEST_F(ProfileStoreTest, AFifoAtTheProfilesDefaultNameIsRefusedAtOnceAndNeverWaitedFor) {
    DefaultProfilePlace place(home_.Root());
    const std::string profile = place.Config() + "/Brakken/Veltrim.conf";
    const std::string company = place.Config() + "/Brakken.conf";
    int writers[2];
    for (int i = 0; i < 2; ++i) {
        const std::string& fifo = i ? company : profile;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        writers[i] = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writers[i], 0);
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const int companyWatch = inotify_add_watch(watch, company.c_str(), IN_OPEN);
    ASSERT_GE(companyWatch, 0);
    DialogRecorder recorder;

    EXPECT_EQ(app_->ProfileFileName(), profile);
    EXPECT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", "none"), "none");
    EXPECT_FALSE(app_->WriteProfileStringA("Settings", "UseCompactView", "1"));
    EXPECT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", "none"), "1") << "kept for the run";
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(app_->SaveSettingsAtExit());
    QCoreApplication::sendPostedEvents();
    int told = 0;
    for (const auto& box : recorder.Boxes())
        told += box.text.find("\"" + profile + "\" is not a regular file") != std::string::npos;
    EXPECT_EQ(told, 1);
    int companyOpens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + got;
             at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            companyOpens += reinterpret_cast<inotify_event*>(at)->wd == companyWatch;
    EXPECT_EQ(companyOpens, 0) << "the company's file is not the program's";
    close(watch);

    // With no writer, an open to read either would wait for one: the profile changed is read
    // again, and the run's value stays.
    for (const int writer : writers)
        close(writer);
    ASSERT_EQ(companyOpens, 0);
    const timespec changed[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, profile.c_str(), changed, 0), 0);
    EXPECT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", "none"), "1");
    struct stat info {};
    ASSERT_EQ(lstat(profile.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it is";
}

// A link to a file in a folder of the user's alone is followed and trusted until that folder
// opens to others; the file put there then is refused.
TEST_F(ProfileStoreTest, ALinkedProfileIsJudgedByItsTargetsFoldersAtEveryRead) {
    const std::string elsewhere = home_.Root() + "/T";
    MakeFolder(elsewhere, 0700);
    const std::string target = elsewhere + "/v.conf";
    std::ofstream(target) << kOwn;
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    const std::string profile = home_.ConfigPath("Brakken/Veltrim.conf");
    ASSERT_EQ(symlink("../../T/v.conf", profile.c_str()), 0);
    DialogRecorder recorder;
    EXPECT_EQ(PlacesRead(), kOwnPlaces);

    ASSERT_EQ(chmod(elsewhere.c_str(), 0777), 0);
    MoveOver(target, kPlanted, getuid(), 0600);
    EXPECT_EQ(PlacesRead(), kNone);
}

// The first run of a home whose folder is not made yet, below a folder others may change:
// judged by the folders that are there, so a profile put in place later gives nothing. No file
// the program wrote there would be the user's alone, so nothing is written: the operator reads
// once that the settings cannot be saved there and why, and the run's settings stay for the run
// whatever is put at the profile's name, however often: what is put there is not even read.
TEST_F(ProfileStoreTest, AFirstRunBelowAnOpenFolderTrustsNothingPutThereLaterAndKeepsItsSettings) {
    const std::string open = home_.Root() + "/X";
    MakeFolder(open, 0777);
    const std::string home = open + "/h";
    ASSERT_EQ(setenv("VELTRIM_HOME", home.c_str(), 1), 0);
    DialogRecorder recorder;
    EXPECT_EQ(PlacesRead(), kNone);
    const std::string why = "the folder \"" + open + "\" can be changed by other users";
    EXPECT_EQ(app_->ProfileRefusalAsFound(), why);
    EXPECT_FALSE(app_->WriteProfileStringA("Settings", "UseCompactView", "2"));
    const std::string folder = home + "/config/Brakken";
    const std::string profile = folder + "/Veltrim.conf";
    EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing made where others could replace it";
    EXPECT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", ""), "2");

    // Another user puts a home of their own in its place, with a profile, twice.
    std::filesystem::remove_all(home);
    MakeFolder(folder, 0755);
    for (const std::string& made : {home, home + "/config", folder})
        ASSERT_EQ(chown(made.c_str(), 65534, gid_t(-1)), 0);
    for (int replaced = 0; replaced < 2; ++replaced) {
        MoveOver(profile, kPlanted, 65534, 0644);
        EXPECT_EQ(PlacesRead(), kNone);
        EXPECT_EQ(app_->GetProfileStringA("SystemBuilder", "UserName", ""), "") << "a login";
        EXPECT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", ""), "2") << "the run's own";
        EXPECT_FALSE(app_->WriteProfileStringA("Settings", "UseSimpleMode", "1"));
        EXPECT_EQ(FileContents(profile), kPlanted) << "left as it was put there";
    }
    EXPECT_FALSE(app_->SaveSettingsAtExit());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "nothing set aside there";

    QCoreApplication::sendPostedEvents();
    std::vector<std::string> texts;
    for (const auto& box : recorder.Boxes())
        texts.push_back(box.text);
    // The planted profile is never read (the walk takes no folder from one others may change),
    // so the one notice is the refused place's.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Settings cannot be saved in \"" + profile + "\": " + why), std::string::npos)
        << texts[0];
    EXPECT_NE(texts[0].find("used until the program ends"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("user's alone"), std::string::npos) << texts[0];
    ASSERT_EQ(setenv("VELTRIM_HOME", home_.Root().c_str(), 1), 0);
}

// Profiles of 1.1 to 1.4 MB that the program writes back four times as large: bytes past ASCII
// in values, a run of hexadecimal digits after one (each written as an escape of its own), and
// key bytes written as %XX. Found open to others (a place among them to drop) or the user's own,
// the program keeps no file past the bound at the profile's name, so the next start reads the
// same file the first one did; the operator reads why once.
TEST_F(ProfileStoreTest, AProfileTheProgramWouldWriteBackPastTheBoundIsNeverWrittenSo) {
    std::string keys;
    for (int i = 0; keys.size() < 1400 * 1024; ++i)
        keys += std::string(1000, '~') + std::to_string(i) + "=1\n";
    const struct {
        const char* what;
        std::string text;
    } forms[] = {
        {"bytes past ASCII", "[Big]\nValue=" + std::string(1100 * 1024, '\xE9') + "\n"},
        {"digits after an escape", "[Big]\nValue=\xE9" + std::string(1100 * 1024, '0') + "\n"},
        {"key bytes", "[Big]\n" + keys},
    };
    for (const auto& form : forms) {
        for (const mode_t mode : {mode_t(0666), mode_t(0600)}) {
            SCOPED_TRACE(std::string(form.what) + (mode == 0666 ? ", open to others" : ", the user's own"));
            TemporaryVeltrimHome home;
            const std::string profile = home.ConfigPath("Brakken/Veltrim.conf");
            const std::string planted = "[Audio]\nMixerCommand=pavucontrol\n" + form.text;
            ASSERT_LT(planted.size(), size_t(kSettingsFileLimit) / 2);
            std::ofstream(profile, std::ios::binary) << planted;
            ASSERT_EQ(chmod(profile.c_str(), mode), 0);
            DialogRecorder recorder;
            EXPECT_EQ(app_->GetProfileStringA("Audio", "MixerCommand", ""),
                      mode == 0666 ? "" : "pavucontrol");
            EXPECT_FALSE(app_->WriteProfileStringA("Settings", "UseCompactView", "1"));
            EXPECT_EQ(app_->GetProfileStringA("Settings", "UseCompactView", ""), "1") << "kept for the run";
            EXPECT_FALSE(app_->SaveSettingsAtExit());
            QCoreApplication::sendPostedEvents();

            EXPECT_LE(std::filesystem::file_size(profile), uintmax_t(kSettingsFileLimit));
            EXPECT_TRUE(FileContents(profile) == planted) << "left as it was";
            EXPECT_FALSE(std::filesystem::exists(profile + ".untrusted"));
            SettingsValues values;
            const std::string why = ReadSettingsFile(profile, &values);
            EXPECT_NE(why.find("as the program writes it"), std::string::npos) << why;
            int told = 0;
            for (const auto& box : recorder.Boxes())
                told += box.text.find("Settings cannot be saved in \"" + profile + "\": " + why) !=
                        std::string::npos;
            EXPECT_EQ(told, 1);
            ASSERT_EQ(chmod(profile.c_str(), 0600), 0);
            std::filesystem::remove(profile);
            EXPECT_TRUE(app_->SaveSettingsAtExit());
        }
    }
}

// The wizard's scan list and a place given as a relative path with folders in it come from a
// planted profile no more than any other place.
TEST_F(ProfileStoreTest, APlantedProfileGivesNoFileByAnyKeyTheProgramReadsAsOne) {
    const std::string profile = home_.ConfigPath("Brakken/Veltrim.conf");
    std::ofstream(profile) << "[Wizard]\nSaveScanList=a/../../x\nSaveFileName=group.qwg\nSaveRig=ROOF\n"
                              "[Settings]\nNewPlace=b/../../y\nNewText=plain\n";
    ASSERT_EQ(chmod(profile.c_str(), 0666), 0);
    DialogRecorder recorder;
    EXPECT_EQ(app_->GetProfileStringA("Wizard", "SaveScanList", ""), "");
    EXPECT_EQ(app_->GetProfileStringA("Wizard", "SaveFileName", ""), "");
    EXPECT_EQ(app_->GetProfileStringA("Wizard", "SaveRig", ""), "ROOF");
    EXPECT_EQ(app_->GetProfileStringA("Settings", "NewPlace", ""), "");
    EXPECT_EQ(app_->GetProfileStringA("Settings", "NewText", ""), "plain");
}

// Each key the program reads as text that the list of profile keys leaves out is noted, through
// every profile's calls; listed keys and numbers are not noted.
TEST_F(ProfileStoreTest, AKeyReadAsTextThatTheListLeavesOutIsNoted) {
    const auto noted = [](const std::string& key) {
        const auto keys = UnlistedProfileKeysRead();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    app_->GetProfileStringA("Wizard", "SaveScanList", "");
    app_->GetProfileIntA("Settings", "UnlistedNumber", 0);
    app_->GetSuiteProfileString("Settings", "UnlistedSuiteText", "");
    app_->GetProfileStringA("Settings", "UnlistedText", "");
    app_->ReadProfileString("Settings", "UnlistedMachineText", "");
    EXPECT_FALSE(noted("Wizard/SaveScanList"));
    EXPECT_FALSE(noted("Settings/UnlistedNumber"));
    EXPECT_TRUE(noted("Settings/UnlistedSuiteText"));
    EXPECT_TRUE(noted("Settings/UnlistedText"));
    EXPECT_TRUE(noted("Settings/UnlistedMachineText"));
}

} // namespace

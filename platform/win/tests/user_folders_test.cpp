#include "win/user_folders.h"

#include "win/file_kit.h"
#include "win/path_walk.h"

#include "testing/temporary_home.h"
#include "testing/user_groups.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Sets variables for one test and puts every one back as it was.
class ScopedVariables {
public:
    ScopedVariables() {
        for (const char* name : {"VELTRIM_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_RUNTIME_DIR", "HOME"}) {
            const char* value = getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~ScopedVariables() {
        for (auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
    void Unset(const char* name) { unsetenv(name); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class UserFolders : public TemporaryHomeTest {
protected:
    static bool IsFolder(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    static mode_t Mode(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    // Why others could change the files in `folder`, in words, as the writers' walk meets the
    // folders on the way to it; "" when nobody else could.
    static std::string OpenFolderOnTheWay(const std::string& folder) {
        WalkedPath at;
        WalkIntoFolder(folder, &at);
        return OpenToOthersWords(at.OpenFolderWhy(), "the folder", at.OpenFolder());
    }
    std::string Made(const std::string& relative) {
        std::string path = home_.Root() + "/" + relative;
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        return path;
    }

    ScopedVariables variables_;
};

TEST_F(UserFolders, FollowVeltrimHomeThenXdgThenHome) {
    const std::string root = home_.Root();
    const std::string xdg = Made("xdg");
    const std::string home = Made("home");
    variables_.Set("XDG_CONFIG_HOME", xdg + "/config");
    variables_.Set("XDG_DATA_HOME", xdg + "/data/");
    variables_.Set("XDG_CACHE_HOME", xdg + "/cache");
    variables_.Set("HOME", home);

    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string config, data, cache;
    } cases[] = {
        {"VELTRIM_HOME moves everything", [&] { variables_.Set("VELTRIM_HOME", root); }, root + "/config",
         root + "/data", root + "/cache"},
        {"XDG variables, trailing slash dropped", [&] { variables_.Unset("VELTRIM_HOME"); },
         xdg + "/config/veltrim", xdg + "/data/veltrim", xdg + "/cache/veltrim"},
        {"empty and relative XDG values are ignored",
         [&] {
             variables_.Set("VELTRIM_HOME", "");
             variables_.Set("XDG_CONFIG_HOME", "");
             variables_.Set("XDG_DATA_HOME", "relative/data");
             variables_.Unset("XDG_CACHE_HOME");
         },
         home + "/.config/veltrim", home + "/.local/share/veltrim", home + "/.cache/veltrim"},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(UserConfigFolder(), c.config) << c.what;
        EXPECT_EQ(UserDataFolder(), c.data) << c.what;
        EXPECT_EQ(UserCacheFolder(), c.cache) << c.what;
        for (const std::string& folder : {c.config, c.data, c.cache})
            EXPECT_TRUE(IsFolder(folder)) << folder;
    }
}

TEST_F(UserFolders, RelativeVeltrimHomeIsMadeAbsolute) {
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    std::string previous = cwd;
    free(cwd);
    ASSERT_EQ(chdir(home_.Root().c_str()), 0);
    variables_.Set("VELTRIM_HOME", "inner");
    std::string config = UserConfigFolder();
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(config, home_.Root() + "/inner/config");
}

TEST_F(UserFolders, FolderThatCannotBeMadeIsEmpty) {
    const std::string file = home_.Root() + "/file";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    variables_.Set("VELTRIM_HOME", file);
    EXPECT_EQ(UserConfigFolder(), "");
    EXPECT_EQ(UserRuntimeFolder(), "");
}

TEST_F(UserFolders, RuntimeFolderIsPrivateOrRefused) {
    // Created private under VELTRIM_HOME, and under XDG_RUNTIME_DIR.
    EXPECT_EQ(UserRuntimeFolder(), home_.Root() + "/run");
    EXPECT_EQ(Mode(home_.Root() + "/run"), 0700u);
    const std::string runtime = Made("runtime");
    variables_.Unset("VELTRIM_HOME");
    variables_.Set("XDG_RUNTIME_DIR", runtime);
    const std::string folder = runtime + "/veltrim";
    EXPECT_EQ(UserRuntimeFolder(), folder);
    EXPECT_EQ(Mode(folder), 0700u);

    // Open to others: refused, and left as it is.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(UserRuntimeFolder(), "");
    EXPECT_EQ(Mode(folder), 0755u);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(UserRuntimeFolder(), folder);

    // A link planted in its place, even to a private folder of ours, is refused.
    ASSERT_EQ(rmdir(folder.c_str()), 0);
    const std::string elsewhere = Made("elsewhere");
    ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_EQ(UserRuntimeFolder(), "");
    ASSERT_EQ(unlink(folder.c_str()), 0);

    // Owned by another user (only root can arrange that).
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), 54321, 54321), 0);
        EXPECT_EQ(UserRuntimeFolder(), "");
    }
}

// Without XDG_RUNTIME_DIR the socket folder is not a name in /tmp that another user could take
// first, but one inside the user's own cache folder.
TEST_F(UserFolders, RuntimeFolderWithoutXdgRuntimeDirLivesInTheCache) {
    const std::string cache = Made("cache");
    variables_.Unset("VELTRIM_HOME");
    variables_.Unset("XDG_RUNTIME_DIR");
    variables_.Set("XDG_CACHE_HOME", cache);
    EXPECT_EQ(UserRuntimeFolder(), cache + "/veltrim/run");
    EXPECT_EQ(Mode(cache + "/veltrim/run"), 0700u);
}

TEST_F(UserFolders, TheConfigurationAndDataFoldersAreMadePrivate) {
    for (auto* folderOf : {&UserConfigFolder, &UserDataFolder}) {
        const std::string folder = folderOf();
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        EXPECT_EQ(folderOf(), folder);
        EXPECT_EQ(Mode(folder), 0700u) << folder;
    }
}

// A data folder the user cannot close (another user's, or under a folder others may write) is
// named with the folder that lets others in; the user's own folders, and those under a sticky
// one such as /tmp, are not.
TEST_F(UserFolders, AFolderOthersCanChangeIsNamed) {
    const std::string data = UserDataFolder();
    ASSERT_FALSE(data.empty());
    const std::string root = home_.Root();
    const std::string sticky = Made("sticky");
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(mkdir((sticky + "/mine").c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::string folder;
        std::function<void()> arrange;
        std::string why; // "" when nobody else could change it
    } cases[] = {
        {"the user's own data folder", data, [] {}, ""},
        {"a folder of the user's under a sticky one", sticky + "/mine", [] {}, ""},
        {"the folder above open to all", data, [&] { chmod(root.c_str(), 0777); },
         "the folder \"" + root + "\" can be changed by other users"},
    };
    std::vector<Case> groupCases;
    if (const std::optional<gid_t> shared = GroupWithAnotherMember())
        groupCases.push_back({"the folder itself open to a group with a second member", data,
                              [&, group = *shared] {
                                  chmod(root.c_str(), 0700);
                                  chown(data.c_str(), geteuid(), group);
                                  chmod(data.c_str(), 0770);
                              },
                              "the folder \"" + data + "\" can be changed by other users"});
    if (const std::optional<gid_t> alone = GroupOfTheUserAlone())
        groupCases.push_back({"the folder itself open to the user's group alone", data,
                              [&, group = *alone] {
                                  chmod(root.c_str(), 0700);
                                  chown(data.c_str(), geteuid(), group);
                                  chmod(data.c_str(), 0770);
                              },
                              ""});
    std::vector<Case> table(std::begin(cases), std::end(cases));
    table.insert(table.end(), groupCases.begin(), groupCases.end());
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(OpenFolderOnTheWay(c.folder), c.why);
    }
    // Owned by another user (only root can arrange that): the user cannot close it.
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(data.c_str(), 0777), 0);
        ASSERT_EQ(chown(data.c_str(), 54321, 54321), 0);
        EXPECT_EQ(UserDataFolder(), data);
        EXPECT_EQ(Mode(data), 0777u) << "left as it is";
        EXPECT_EQ(OpenFolderOnTheWay(data), "the folder \"" + data + "\" belongs to another user");
    }
}

// A data folder open to all with the sticky bit, as /tmp, is closed at start; another user had
// planted the day's journal in it, and a hard link to a private file of the user's under a log's
// name. Closing it settles it: both are set aside whole, told once, and the names are the user's
// to write afresh; the private file is never written through the link.
TEST_F(UserFolders, AFolderClosedAtStartIsSettled) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
    static int settled = 0;
    settled = 0;
    SetSetAsideObserver([](const std::string&, const std::string&,
                           const std::vector<SetAsideEntry>& entries) { settled += int(entries.size()); });
    const std::string data = UserDataFolderPlace();
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(chmod(data.c_str(), 01777), 0);
    const std::string journal = data + "/Veltrim_Radio_20260101.qwj";
    std::ofstream(journal) << "theirs";
    ASSERT_EQ(chmod(journal.c_str(), 0666), 0);
    ASSERT_EQ(chown(journal.c_str(), 4242, 4242), 0);
    const std::string secret = Made("secret");
    std::ofstream(secret + "/key") << "the user's";
    const std::string log = data + "/radio.log";
    ASSERT_EQ(link((secret + "/key").c_str(), log.c_str()), 0);

    EXPECT_EQ(UserDataFolder(), data);
    EXPECT_EQ(Mode(data), 0700u) << "closed to others";
    EXPECT_EQ(settled, 2);
    EXPECT_EQ(UserDataFolder(), data);
    EXPECT_EQ(settled, 2) << "told once";
    for (const std::string& planted : {journal, log}) {
        SCOPED_TRACE(planted);
        const int fd = OpenRegularFile(planted, O_WRONLY | O_APPEND | O_CREAT);
        ASSERT_GE(fd, 0) << LastAtomicWriteFailure();
        EXPECT_EQ(write(fd, "mine", 4), 4);
        close(fd);
    }
    std::string key;
    ASSERT_TRUE(ReadWholeFile(secret + "/key", key, 1024));
    EXPECT_EQ(key, "the user's");
    SetSetAsideObserver(nullptr);
}

} // namespace

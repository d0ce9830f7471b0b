#include "win/write_rule.h"

#include "win/configured_program.h"
#include "win/file_kit.h"

#include "testing/temporary_home.h"
#include "testing/user_groups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another user, who need not exist on the machine: an access list names users by number.
constexpr uid_t kOtherUser = 4242;

class WriteRule : public TemporaryHomeTest {
protected:
    void SetUp() override {
        if (std::system("command -v setfacl >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "setfacl is missing: scripts/setup installs it";
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
        std::ofstream(file_) << "[Settings]\n";
        ASSERT_EQ(chmod(file_.c_str(), 0600), 0);
    }
    void TearDown() override {
        SetNameServiceFileForTests("");
        SetGroupPasswordFileForTests("");
    }
    // `entries` as setfacl's -m takes them, on `path`; false when it refused.
    static bool SetAcl(const std::string& entries, const std::string& path) {
        return std::system(("setfacl -m '" + entries + "' '" + path + "'").c_str()) == 0;
    }
    static OpenToOthers Judged(const std::string& path, bool folder) {
        const int held = open(path.c_str(), O_RDONLY | O_PATH | O_NOFOLLOW | O_CLOEXEC);
        EXPECT_GE(held, 0) << path;
        struct stat status {};
        EXPECT_EQ(fstat(held, &status), 0);
        const OpenToOthers why = folder ? FolderOpenness(held, "", status) : FileOpenness(held, "", status);
        close(held);
        return why;
    }
    const std::string folder_ = home_.Root() + "/folder";
    const std::string file_ = folder_ + "/v.conf";
};

// An access list opens a file or folder to whom it gives write, through the mask: a named user
// or group, the owner's group with another member, or everybody else. Write given to the owner
// alone, to root, or held back by the mask, opens nothing. The mode's group bits show only the
// mask, which the old judgement read as the owner's group.
TEST_F(WriteRule, AnAccessListThatGivesWriteToAnotherUserOrGroupOpensIt) {
    const std::optional<gid_t> shared = GroupWithAnotherMember();
    const std::optional<gid_t> alone = GroupOfTheUserAlone();
    struct Case {
        std::string what, entries;
        bool open;
    };
    std::vector<Case> cases = {
        {"no list", "", false},
        {"a named user who may write", "u:" + std::to_string(kOtherUser) + ":rw", true},
        {"a named user held back by the mask", "u:" + std::to_string(kOtherUser) + ":rw,m::r", false},
        {"a named user who may only read", "u:" + std::to_string(kOtherUser) + ":r", false},
        {"root named", "u:0:rw", false},
        {"the owner named", "u:" + std::to_string(geteuid()) + ":rw", false},
        {"everybody else", "o::rw", true},
    };
    if (shared)
        cases.push_back({"a named group with another member", "g:" + std::to_string(*shared) + ":rw", true});
    if (alone)
        cases.push_back({"a named group of the user alone", "g:" + std::to_string(*alone) + ":rw", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool folder : {false, true}) {
            const std::string& path = folder ? folder_ : file_;
            ASSERT_EQ(std::system(("setfacl -b '" + path + "'").c_str()), 0);
            ASSERT_EQ(chmod(path.c_str(), folder ? 0700 : 0600), 0);
            if (!c.entries.empty()) {
                ASSERT_TRUE(SetAcl(c.entries, path));
            }
            EXPECT_EQ(Judged(path, folder), c.open ? OpenToOthers::kOthersMayWrite : OpenToOthers::kNo)
                << (folder ? "the folder" : "the file");
        }
        EXPECT_EQ(ConfigurationFileRefusal(file_).empty(), !c.open);
    }
    // The words name the folder nearest the root that lets another user in.
    ASSERT_TRUE(SetAcl("u:" + std::to_string(kOtherUser) + ":rwx", folder_));
    EXPECT_EQ(ConfigurationFileRefusal(file_),
              "the folder \"" + folder_ + "\" can be changed by other users");
    // With the sticky bit, nobody may put an entry in place of another's: a folder, not its files.
    ASSERT_EQ(chmod(folder_.c_str(), 01770), 0);
    EXPECT_EQ(Judged(folder_, true), OpenToOthers::kNo);
    EXPECT_EQ(Judged(folder_, false), OpenToOthers::kOthersMayWrite);
    // Closing the folder leaves the list's users nothing.
    ASSERT_TRUE(CloseToOthers(folder_));
    EXPECT_EQ(Judged(folder_, false), OpenToOthers::kNo);
}

// A group writable by its owner's group of one is closed only where the user list is read
// whole: a directory service that lists none of its users could hold another member.
TEST_F(WriteRule, AGroupOfOneCountsOnlyWhereEveryUserIsListed) {
    const std::optional<gid_t> alone = GroupOfTheUserAlone();
    if (!alone) GTEST_SKIP() << "no group of the user alone here";
    ASSERT_EQ(chown(folder_.c_str(), geteuid(), *alone), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0770), 0);
    const std::string services = home_.Root() + "/nsswitch.conf";
    const struct {
        const char* text;
        bool open;
    } cases[] = {
        {"passwd: files systemd\ngroup: files\n", false},
        {"# users\npasswd:\tcompat [NOTFOUND=return] files\n", false},
        {"group: files ldap\n", false},
        {"passwd: files ldap\n", true},
        {"passwd: files sss systemd\n", true},
        {"passwd: files [ NOTFOUND=continue ] winbind\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(services) << c.text;
        SetNameServiceFileForTests(services);
        EXPECT_EQ(Judged(folder_, true), c.open ? OpenToOthers::kOthersMayWrite : OpenToOthers::kNo);
    }
}

// A group with a password is not the owner's alone: anyone who knows it joins the group with
// newgrp. Nor is one with an administrator or a listed member besides the owner in its shadow
// entry. An empty or locked password lets nobody in, and without a shadow file the group's own
// password field is the one asked for.
TEST_F(WriteRule, AGroupThatOthersMayJoinIsNoGroupOfOne) {
    const std::optional<gid_t> alone = GroupOfTheUserAlone();
    if (!alone) GTEST_SKIP() << "no group of the user alone here";
    const struct group* entry = getgrgid(*alone);
    ASSERT_NE(entry, nullptr);
    const std::string group = entry->gr_name;
    const std::string owner = getpwuid(geteuid())->pw_name;
    const bool fieldLetsIn = entry->gr_passwd && std::string(entry->gr_passwd) != "x" &&
                             entry->gr_passwd[0] && entry->gr_passwd[0] != '!' && entry->gr_passwd[0] != '*';
    ASSERT_EQ(chown(folder_.c_str(), geteuid(), *alone), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0770), 0);
    const std::string shadow = home_.Root() + "/gshadow";
    const struct {
        const char* what;
        std::optional<std::string> text; // none: no shadow file
        bool open;
    } cases[] = {
        {"a password", "other:!::\n" + group + ":$6$salt$hash::\n", true},
        {"an administrator", group + ":!:someone:\n", true},
        {"another member", group + ":!::" + owner + ",someone\n", true},
        {"a locked password", group + ":!$6$salt$hash::" + owner + "\n", false},
        {"no password", group + ":*::\n", false},
        {"an empty password", group + ":::\n", false},
        {"no entry", std::string("other:$6$salt$hash::\n"), false},
        {"no shadow file", std::nullopt, fieldLetsIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(shadow.c_str());
        if (c.text) std::ofstream(shadow) << *c.text;
        SetGroupPasswordFileForTests(shadow);
        EXPECT_EQ(Judged(folder_, true), c.open ? OpenToOthers::kOthersMayWrite : OpenToOthers::kNo);
    }
}

} // namespace

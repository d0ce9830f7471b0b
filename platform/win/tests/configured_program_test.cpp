#include "win/configured_program.h"

#include "win/write_rule.h"

#include "testing/temporary_home.h"
#include "testing/user_groups.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ConfiguredProgram : public TemporaryHomeTest {
protected:
    void SetUp() override {
        std::ofstream(ini_) << "[Alarms]\n";
        std::ofstream(program_) << "#!/bin/sh\n";
        chmod(ini_.c_str(), 0600);
        chmod(program_.c_str(), 0755);
    }
    const std::string ini_ = home_.ConfigPath("Veltrim.ini");
    const std::string program_ = home_.DataPath("alarm");
};

TEST_F(ConfiguredProgram, RunsOnlyWhatNobodyElseCouldHaveNamed) {
    EXPECT_EQ(ConfiguredProgramRefusal(ini_, program_), "");
    EXPECT_EQ(ConfiguredProgramRefusal(home_.ConfigPath("absent.ini"), program_), "")
        << "a default, not a file";
    EXPECT_EQ(ConfiguredProgramRefusal(ini_, "/bin/sh"), "") << "root's programs run";

    chmod(ini_.c_str(), 0640);
    EXPECT_EQ(ConfiguredProgramRefusal(ini_, program_), "");
    if (const std::optional<gid_t> shared = GroupWithAnotherMember()) {
        ASSERT_EQ(chown(ini_.c_str(), geteuid(), *shared), 0);
        chmod(ini_.c_str(), 0620);
        EXPECT_EQ(ConfiguredProgramRefusal(ini_, program_),
                  "the configuration file \"" + ini_ + "\" can be changed by other users");
    }
    chmod(ini_.c_str(), 0602);
    EXPECT_EQ(ConfiguredProgramRefusal(ini_, program_),
              "the configuration file \"" + ini_ + "\" can be changed by other users");
    chmod(ini_.c_str(), 0600);
    chmod(program_.c_str(), 0757);
    EXPECT_EQ(ConfiguredProgramRefusal(ini_, program_),
              "the program \"" + program_ + "\" can be changed by other users");
    chmod(program_.c_str(), 0755);
    EXPECT_NE(ConfiguredProgramRefusal(ini_, home_.DataPath("absent")).find("cannot be found"),
              std::string::npos);
}

// A folder on the way to the file that others may change lets them put another file in its
// place: refused like the file itself, unless the folder has the sticky bit (as /tmp does), where
// nobody but an entry's owner may rename or remove it.
TEST_F(ConfiguredProgram, AFolderOthersMayChangeOnTheWayIsRefusedUnlessSticky) {
    const std::string config = home_.ConfigPath("");
    const std::string folder = config.substr(0, config.size() - 1);
    // Open to a group only where someone else is in it.
    if (const std::optional<gid_t> shared = GroupWithAnotherMember()) {
        ASSERT_EQ(chown(folder.c_str(), geteuid(), *shared), 0);
    }
    const struct {
        mode_t mode;
        bool refused;
    } cases[] = {{0777, true}, {0770, GroupWithAnotherMember().has_value()}, {0755, false}, {01777, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        const std::string why = ConfiguredProgramRefusal(ini_, program_);
        if (c.refused) {
            EXPECT_EQ(why, "the folder \"" + folder + "\" can be changed by other users");
        } else {
            EXPECT_EQ(why, "");
        }
    }
    chmod(folder.c_str(), 0700);
}

// The path is judged as the system follows it: a link's target by its own folders (a relative
// target from the link's folder, a link to a link, a folder that is a link), ".." from the real
// folder, and a file not made yet by the folders that are there.
TEST_F(ConfiguredProgram, TheRealPathIsJudgedWithEveryLinkAndWhatIsNotMadeYetByTheFoldersAbove) {
    const std::string base = home_.Root();
    const std::string open = base + "/open", sticky = base + "/sticky", closed = base + "/closed";
    for (const auto& [folder, mode] : {std::pair{open, 0777}, {sticky, 01777}, {closed, 0700}}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), mode_t(mode)), 0);
        std::ofstream(folder + "/v.conf") << "[Settings]\n";
        ASSERT_EQ(chmod((folder + "/v.conf").c_str(), 0600), 0);
    }
    ASSERT_EQ(symlink("../open/v.conf", (closed + "/to-open").c_str()), 0);
    ASSERT_EQ(symlink((sticky + "/v.conf").c_str(), (closed + "/to-sticky").c_str()), 0);
    ASSERT_EQ(symlink("to-open", (closed + "/chain").c_str()), 0);
    ASSERT_EQ(symlink("../open", (closed + "/folder-link").c_str()), 0);
    ASSERT_EQ(symlink("../closed/v.conf", (open + "/back").c_str()), 0);
    const std::string openRefusal = "the folder \"" + open + "\" can be changed by other users";
    const struct {
        std::string path;
        std::string refusal;
    } cases[] = {
        {closed + "/v.conf", ""},
        {sticky + "/v.conf", ""},
        {closed + "/to-sticky", ""},
        {closed + "/to-open", openRefusal},
        {closed + "/chain", openRefusal},
        {closed + "/folder-link/v.conf", openRefusal},
        {closed + "/../open/v.conf", openRefusal},
        {open + "/back", openRefusal},
        {closed + "/not/made/yet.conf", ""},
        {open + "/not/made/yet.conf", openRefusal},
        {open + "/missing.conf", openRefusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ConfigurationFileRefusal(c.path), c.refusal);
    }
}

// Where each user has a group of their own and a umask of 002, the user's folders and files are
// writable by that group: nobody else is in it, so nobody else may change them. A group with a
// second member opens them to that member, as the bit for others opens them to everybody.
TEST_F(ConfiguredProgram, AGroupWhoseOneMemberIsTheOwnerLetsNobodyElseIn) {
    const std::optional<gid_t> alone = GroupOfTheUserAlone();
    const std::optional<gid_t> shared = GroupWithAnotherMember();
    if (!alone || !shared) GTEST_SKIP() << "no group of the user alone, or none with a second member, here";
    const std::string config = home_.ConfigPath("");
    const std::string folder = config.substr(0, config.size() - 1);
    const std::string folderOpen = "the folder \"" + folder + "\" can be changed by other users";
    const std::string fileOpen = "the configuration file \"" + ini_ + "\" can be changed by other users";
    const struct {
        const char* what;
        gid_t group;
        mode_t folderMode, fileMode;
        std::string refusal;
    } cases[] = {
        {"a folder made under umask 002, the user's group alone", *alone, 0775, 0600, ""},
        {"a file made under umask 002, the user's group alone", *alone, 0700, 0664, ""},
        {"both group-writable, the user's group alone", *alone, 0770, 0660, ""},
        {"a folder writable by a group with a second member", *shared, 0775, 0600, folderOpen},
        {"a file writable by a group with a second member", *shared, 0700, 0664, fileOpen},
        {"the bit for others, whatever the group", *alone, 0777, 0600, folderOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chown(folder.c_str(), geteuid(), c.group), 0);
        ASSERT_EQ(chown(ini_.c_str(), geteuid(), c.group), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(chmod(ini_.c_str(), c.fileMode), 0);
        EXPECT_EQ(ConfigurationFileRefusal(ini_), c.refusal);
        const int held = open(folder.c_str(), O_PATH | O_CLOEXEC);
        ASSERT_GE(held, 0);
        struct stat status {};
        ASSERT_EQ(fstat(held, &status), 0);
        EXPECT_EQ(FolderOpenness(held, "", status) == OpenToOthers::kNo, c.refusal != folderOpen);
        close(held);
    }
    chmod(folder.c_str(), 0700);
}

TEST_F(ConfiguredProgram, AFileOrALinkOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
    const std::string link = home_.ConfigPath("link.ini");
    ASSERT_EQ(symlink(ini_.c_str(), link.c_str()), 0);
    EXPECT_EQ(ConfiguredProgramRefusal(link, program_), "");
    ASSERT_EQ(lchown(link.c_str(), 65534, gid_t(-1)), 0);
    EXPECT_EQ(ConfiguredProgramRefusal(link, program_),
              "the link \"" + link + "\" to the configuration file belongs to another user");
    ASSERT_EQ(chown(ini_.c_str(), 65534, gid_t(-1)), 0);
    EXPECT_EQ(ConfiguredProgramRefusal(ini_, program_),
              "the configuration file \"" + ini_ + "\" belongs to another user");
    ASSERT_EQ(chown(program_.c_str(), 65534, gid_t(-1)), 0);
    EXPECT_EQ(ConfiguredProgramRefusal(home_.ConfigPath("absent.ini"), program_),
              "the program \"" + program_ + "\" belongs to another user");
}

} // namespace

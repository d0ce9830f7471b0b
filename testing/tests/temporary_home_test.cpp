/*
 * Checks that a temporary home points VELTRIM_HOME at a new folder for as long as the object
 * lives, then puts the old value back and removes the folder. The variable belongs to the whole
 * process, so the fixture saves and restores it around each case. The last case compares the
 * home's paths with the folders the program itself works out.
 */
#include "testing/temporary_home.h"
#include "win/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Tells an unset variable (nullopt) from an empty one, and copies the text because a later setenv
// may invalidate getenv's pointer.
std::optional<std::string> HomeVariable() {
    const char* value = std::getenv("VELTRIM_HOME");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Puts VELTRIM_HOME back as the test runner had it, whatever a case did.
class TemporaryVeltrimHomeTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (saved_)
            ::setenv("VELTRIM_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("VELTRIM_HOME");
    }
    // Initialized as the fixture is constructed, before the test body can change the variable.
    std::optional<std::string> saved_ = HomeVariable();
};

TEST_F(TemporaryVeltrimHomeTest, PointsAtAFreshPrivateFolderAndRestoresThePreviousValue) {
    // Covers both earlier states: a variable that was set must get its value back, and one that
    // was unset must be unset again.
    for (const std::optional<std::string>& before :
         {std::optional<std::string>("/nonexistent/home"), std::optional<std::string>()}) {
        if (before)
            ::setenv("VELTRIM_HOME", before->c_str(), 1);
        else
            ::unsetenv("VELTRIM_HOME");

        std::string root;
        {
            TemporaryVeltrimHome home;
            root = home.Root();
            EXPECT_EQ(HomeVariable(), root);
            ASSERT_TRUE(fs::is_directory(root));
            EXPECT_TRUE(fs::is_empty(root));
            EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
            // The unnamed stream closes at the end of the statement, so the file is on disk for
            // the next check. It also leaves the home non-empty when it is removed.
            std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Radio]\n";
            ASSERT_TRUE(fs::exists(root + "/config/Veltrim.ini"));
        }
        EXPECT_EQ(HomeVariable(), before);
        EXPECT_FALSE(fs::exists(root)) << "not removed: " << root;
    }
}

TEST_F(TemporaryVeltrimHomeTest, EachHomeIsItsOwn) {
    TemporaryVeltrimHome first;
    const std::string firstRoot = first.Root();
    {
        TemporaryVeltrimHome second;
        EXPECT_NE(second.Root(), firstRoot);
        EXPECT_EQ(HomeVariable(), second.Root());
    }
    // Homes nest: the inner one found the first root in the variable and puts that back, not the
    // value from before both.
    EXPECT_EQ(HomeVariable(), firstRoot);
    EXPECT_TRUE(fs::is_directory(firstRoot));
}

class UserFoldersUnderTemporaryHome : public TemporaryHomeTest {};

TEST_F(UserFoldersUnderTemporaryHome, PathsMatchTheUserFolderLayout) {
    EXPECT_EQ(fs::path(home_.ConfigPath("a.ini")).parent_path(), fs::path(UserConfigFolder()));
    EXPECT_EQ(fs::path(home_.DataPath("b")).parent_path(), fs::path(UserDataFolder()));
    EXPECT_EQ(fs::path(home_.CachePath("c")).parent_path(), fs::path(UserCacheFolder()));
    EXPECT_EQ(home_.PathInside("x/y/z.txt"), home_.Root() + "/x/y/z.txt");
    // Asking for the path was enough to create the folders above z.txt; no file was written.
    EXPECT_TRUE(fs::is_directory(home_.Root() + "/x/y"));
}

} // namespace

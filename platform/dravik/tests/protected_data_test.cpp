#include "dravik/protected_data.h"

#include "dravik/problem_report.h"

#include "testing/file_contents.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class ProtectedDataTest : public TemporaryHomeTest {};

TEST_F(ProtectedDataTest, ProtectedTextReadsBackAndNeverHoldsTheClearText) {
    std::string stored = ProtectText("hunter2");
    ASSERT_TRUE(IsProtectedText(stored));
    EXPECT_EQ(stored.find("hunter2"), std::string::npos);
    // A fresh nonce each time: equal secrets do not show as equal values.
    EXPECT_NE(ProtectText("hunter2"), stored);

    std::string clear;
    EXPECT_EQ(UnprotectText(stored, &clear), StoredSecret::Protected);
    EXPECT_EQ(clear, "hunter2");
}

TEST_F(ProtectedDataTest, KeyFileIsPrivateToTheUser) {
    ProtectText("x");
    struct stat info {};
    ASSERT_EQ(stat(home_.ConfigPath("protection.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
}

TEST_F(ProtectedDataTest, PlainAndEmptyValuesAreTakenAsTheyStand) {
    std::string clear = "left over";
    EXPECT_EQ(UnprotectText("", &clear), StoredSecret::Empty);
    EXPECT_EQ(clear, "");
    EXPECT_EQ(UnprotectText("written by hand", &clear), StoredSecret::Plain);
    EXPECT_EQ(clear, "written by hand");
    EXPECT_EQ(ProtectText(""), "");
}

TEST_F(ProtectedDataTest, DamagedValuesAreUnreadableAndEmpty) {
    std::string stored = ProtectText("1234-5678");
    std::string flipped = stored;
    // A character in the middle: all six of its bits are data (the last ones may be padding).
    size_t middle = flipped.size() / 2;
    flipped[middle] = flipped[middle] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        flipped,
        "{protected:1}not base64 at all!",
        "{protected:1}",
        "{protected:1}AAAA",
        stored.substr(0, stored.size() - 8),
    };
    for (const std::string& value : cases) {
        SCOPED_TRACE(value);
        std::string clear = "stale";
        EXPECT_EQ(UnprotectText(value, &clear), StoredSecret::Unreadable);
        EXPECT_EQ(clear, "");
    }
}

TEST_F(ProtectedDataTest, AnotherUsersKeyCannotReadTheValue) {
    std::string stored = ProtectText("secret");
    {
        std::ofstream key(home_.ConfigPath("protection.key"), std::ios::binary | std::ios::trunc);
        key << std::string(32, 'k');
    }
    std::string clear;
    EXPECT_EQ(UnprotectText(stored, &clear), StoredSecret::Unreadable);
    EXPECT_EQ(clear, "");
}

TEST_F(ProtectedDataTest, AMissingKeyIsNeverReplacedWhileReading) {
    std::string stored = ProtectText("secret");
    std::remove(home_.ConfigPath("protection.key").c_str());
    std::string clear;
    EXPECT_EQ(UnprotectText(stored, &clear), StoredSecret::Unreadable);
    struct stat info {};
    EXPECT_NE(stat(home_.ConfigPath("protection.key").c_str(), &info), 0);
}

TEST_F(ProtectedDataTest, AnUnusableKeyFileIsNotOverwritten) {
    {
        std::ofstream key(home_.ConfigPath("protection.key"), std::ios::binary);
        key << "short";
    }
    EXPECT_EQ(ProtectText("secret"), "");
    EXPECT_EQ(FileContents(home_.ConfigPath("protection.key")), "short");
}

} // namespace

namespace {

class KeyFileChecks : public ProtectedDataTest {
protected:
    KeyFileChecks() {
        previous_ = SetProblemReportHook([this](const std::string& text) { problems_.push_back(text); });
    }
    ~KeyFileChecks() override { SetProblemReportHook(previous_); }

    std::vector<std::string> problems_;
    ProblemReportHook previous_;
};

TEST_F(KeyFileChecks, AKeyOthersCanReadIsMadePrivateAndTheUserIsTold) {
    std::string stored = ProtectText("secret", "place");
    const std::string key = home_.ConfigPath("protection.key");
    ASSERT_EQ(chmod(key.c_str(), 0644), 0);
    std::string clear;
    EXPECT_EQ(UnprotectText(stored, &clear, "place"), StoredSecret::Protected);
    struct stat info {};
    ASSERT_EQ(stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find("made private"), std::string::npos);
}

TEST_F(KeyFileChecks, AKeyOfAnotherOwnerIsRefused) {
    std::string stored = ProtectText("secret", "place");
    const std::string key = home_.ConfigPath("protection.key");
    if (chown(key.c_str(), geteuid() + 1, getegid()) != 0) GTEST_SKIP() << "giving a file away needs root";
    std::string clear;
    EXPECT_EQ(UnprotectText(stored, &clear, "place"), StoredSecret::Unreadable);
    EXPECT_EQ(ProtectText("another", "place"), "");
    ASSERT_FALSE(problems_.empty());
    EXPECT_NE(problems_[0].find("another user"), std::string::npos);
}

TEST_F(KeyFileChecks, AValueIsBoundToItsPlaceAndUnknownVersionsAreUnreadable) {
    std::string stored = ProtectText("secret", SecretPlace("Radio", "Password"));
    std::string clear;
    EXPECT_EQ(UnprotectText(stored, &clear, SecretPlace("RADIO", "password")), StoredSecret::Protected);
    EXPECT_EQ(UnprotectText(stored, &clear, SecretPlace("Radio2", "Password")), StoredSecret::Unreadable);
    EXPECT_EQ(UnprotectText(stored, &clear, SecretPlace("Radio", "UserName")), StoredSecret::Unreadable);
    EXPECT_EQ(UnprotectText("{protected:9}" + stored.substr(13), &clear), StoredSecret::Unreadable);
    EXPECT_EQ(clear, "");
}

} // namespace

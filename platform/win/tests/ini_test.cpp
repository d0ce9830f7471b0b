#include "win/ini.h"

#include "win/clock.h"
#include "win/configured_program.h"
#include "win/ini_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

class PrivateProfile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/ini_test.XXXXXX"s;
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        file_ = folder_ + "/settings.ini";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::optional<std::string> Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string String(const char* section, const char* key, const char* fallback, DWORD size = 256) {
        std::string out(size, '\x7f');
        DWORD copied = GetPrivateProfileStringA(section, key, fallback, out.data(), size, file_.c_str());
        EXPECT_LT(copied, size);
        return out.substr(0, copied);
    }

    std::string folder_;
    std::string file_;
};

// A hand-edited file: odd spacing, a repeated section, comments of both kinds, a commented-out
// section, a key without '='.
const std::string kSample = "; receivers\n"
                            "[Radio]\n"
                            "Port = COM3 \n"
                            "Baud=9600\n"
                            "Empty=\n"
                            "Quoted = \"  spaced  \"\n"
                            "Half=\"open\n"
                            "Count=55zz\n"
                            "Minus=-1\n"
                            "Plus=+7\n"
                            "Letters=abc\n"
                            "QuotedNumber=\"42\"\n"
                            "port=second\n"
                            "Bare\n"
                            "\n"
                            "#[Hidden]\n"
                            "#x=1\n"
                            "[radio]\n"
                            "Later = 1\n"
                            "[ Other ]\n"
                            "Name=x\n";

TEST_F(PrivateProfile, ReadsValuesAsWindowsDoes) {
    Put(file_, kSample);
    struct Case {
        const char *section, *key, *fallback;
        DWORD size;
        std::string expected;
    } cases[] = {
        {"radio", "PORT", "d", 64, "COM3"}, // case-insensitive, trimmed, first match wins
        {" Radio ", " Baud ", "d", 64, "9600"},
        {"Radio", "Missing", "dflt", 64, "dflt"},
        {"Radio", "Missing", "dflt  ", 64, "dflt"},
        {"Radio", "Missing", nullptr, 64, ""},
        {"Radio", "Empty", "dflt", 64, ""},
        {"Radio", "Bare", "dflt", 64, ""},
        {"Radio", "Quoted", "d", 64, "  spaced  "},
        {"Radio", "Half", "d", 64, "\"open"},
        {"Radio", "Later", "d", 64, "1"}, // in the repeat of the section
        {"Hidden", "x", "d", 64, "d"},
        {"Other", "name", "d", 64, "x"},
        {"Nowhere", "Name", "d", 64, "d"},
        {"Radio", "Baud", "d", 3, "96"},
        {"Radio", "Baud", "d", 1, ""},
        {"Radio", "Missing", "default", 4, "def"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.section, c.key, c.fallback, c.size), c.expected)
            << c.section << "/" << c.key << " size " << c.size;
}

TEST_F(PrivateProfile, ReadsIntegersFromLeadingDigits) {
    Put(file_, kSample);
    struct Case {
        const char* key;
        int expected;
    } cases[] = {
        {"Baud", 9600}, {"Count", 55}, {"Minus", -1},        {"Plus", 7},     {"Letters", 33},
        {"Empty", 33},  {"Bare", 33},  {"QuotedNumber", 42}, {"Missing", 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(GetPrivateProfileIntA("Radio", c.key, 33, file_.c_str())), c.expected) << c.key;
    EXPECT_EQ(int(GetPrivateProfileIntA("Nowhere", "Baud", -4, file_.c_str())), -4);
}

TEST_F(PrivateProfile, ListsAreDoubleNulTerminatedAndCutToFit) {
    Put(file_, kSample);
    enum Kind { kSections, kNamesViaString, kKeys, kEntries };
    struct Case {
        Kind kind;
        const char* section;
        DWORD size;
        std::string expected; // the buffer up to and including the final NUL
        DWORD answer;
    } cases[] = {
        {kSections, nullptr, 64, "Radio\0Other\0\0"s, 12},
        {kNamesViaString, nullptr, 64, "Radio\0Other\0\0"s, 12},
        {kSections, nullptr, 10, "Radio\0Ot\0\0"s, 8},
        {kSections, nullptr, 8, "Radio\0\0\0"s, 6},
        {kSections, nullptr, 2, "\0\0"s, 0},
        {kSections, nullptr, 1, "\0"s, 0},
        {kKeys, "RADIO", 256,
         "Port\0Baud\0Empty\0Quoted\0Half\0Count\0Minus\0Plus\0Letters\0QuotedNumber\0"
         "port\0Bare\0Later\0\0"s,
         82},
        {kKeys, "Nowhere", 64, "\0\0"s, 0},
        {kEntries, "other", 64, "Name=x\0\0"s, 7},
        {kEntries, "Radio", 40, "Port=COM3\0Baud=9600\0Empty=\0Quoted=\"  s\0\0"s, 38},
        {kEntries, "Nowhere", 64, "\0\0"s, 0},
    };
    for (const Case& c : cases) {
        std::string out(c.size, '\x7f');
        DWORD answer = 0;
        switch (c.kind) {
        case kSections:
            answer = GetPrivateProfileSectionNamesA(out.data(), c.size, file_.c_str());
            break;
        case kNamesViaString:
            answer = GetPrivateProfileStringA(nullptr, "ignored", "d", out.data(), c.size, file_.c_str());
            break;
        case kKeys:
            answer = GetPrivateProfileStringA(c.section, nullptr, "d", out.data(), c.size, file_.c_str());
            break;
        case kEntries:
            answer = GetPrivateProfileSectionA(c.section, out.data(), c.size, file_.c_str());
            break;
        }
        EXPECT_EQ(answer, c.answer) << "case " << (&c - cases);
        EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << "case " << (&c - cases);
    }
}

TEST_F(PrivateProfile, WritesChangeOnlyWhatTheyName) {
    using Action = std::function<BOOL(const char*)>;
    struct Case {
        const char* what;
        std::optional<std::string> before; // nullopt: no file
        Action action;
        std::optional<std::string> after;
    } cases[] = {
        {"new key goes after the section's last key, before its closing blank line and comment",
         "[A]\nx=1\n\n; next\n[B]\ny=2\n",
         [](const char* f) { return WritePrivateProfileStringA("a", "z", "3", f); },
         "[A]\nx=1\nz=3\n\n; next\n[B]\ny=2\n"},
        {"new key in a section without keys goes under its header", "[A]\n\n[B]\n",
         [](const char* f) { return WritePrivateProfileStringA("A", "x", "1", f); }, "[A]\nx=1\n\n[B]\n"},
        {"changed value keeps the key's spelling, spacing and CRLF", "; c\r\n[A]\r\nKey = old\r\nk2=v\r\n",
         [](const char* f) { return WritePrivateProfileStringA("a", "KEY", "new", f); },
         "; c\r\n[A]\r\nKey = new\r\nk2=v\r\n"},
        {"first match is the one changed", "[A]\nx=1\nX=2\n",
         [](const char* f) { return WritePrivateProfileStringA("A", "x", "9", f); }, "[A]\nx=9\nX=2\n"},
        {"key without '=' gets one", "[A]\nBare\n",
         [](const char* f) { return WritePrivateProfileStringA("A", "bare", "v", f); }, "[A]\nBare=v\n"},
        {"new section at the end, in the file's line endings, after an unterminated last line", "[A]\r\nx=1",
         [](const char* f) { return WritePrivateProfileStringA("B", "y", "2", f); },
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"missing file is created", std::nullopt,
         [](const char* f) { return WritePrivateProfileStringA("A", "x", "1", f); }, "[A]\nx=1\n"},
        {"empty value is kept as present", "[A]\nx=1\n",
         [](const char* f) { return WritePrivateProfileStringA("A", "x", "", f); }, "[A]\nx=\n"},
        {"null value deletes the key", "[A]\nx=1\ny=2\n",
         [](const char* f) { return WritePrivateProfileStringA("A", "X", nullptr, f); }, "[A]\ny=2\n"},
        {"null value deletes the key from every part of the section",
         "[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nX=4\nw=5\n",
         [](const char* f) { return WritePrivateProfileStringA("A", "x", nullptr, f); },
         "[A]\ny=2\n[B]\nz=3\n[a]\nw=5\n"},
        {"whole section takes the place of the keys of every part of it",
         "[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n",
         [](const char* f) { return WritePrivateProfileSectionA("A", "p=1\0", f); },
         "[A]\np=1\n[B]\nz=3\n[a]\n"},
        {"null key deletes every part of the section", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n",
         [](const char* f) { return WritePrivateProfileStringA("A", nullptr, nullptr, f); }, "[B]\ny=2\n"},
        {"deleting from a missing file does not create it", std::nullopt,
         [](const char* f) { return WritePrivateProfileStringA("A", "x", nullptr, f); }, std::nullopt},
        {"signed decimal integers", "[A]\nx=1\n",
         [](const char* f) {
             return WritePrivateProfileInt("A", "x", -5, f) &&
                    WritePrivateProfileInt("A", "y", 2147483647, f);
         },
         "[A]\nx=-5\ny=2147483647\n"},
        {"whole section replaces its keys where they stood and keeps its comments",
         "[A]\n; about A\nx=1\n; between\ny=2\n\n[B]\n",
         [](const char* f) { return WritePrivateProfileSectionA("A", "p=1\0q=2\0", f); },
         "[A]\n; about A\np=1\nq=2\n; between\n\n[B]\n"},
        {"whole section that is new goes at the end", "[A]\nx=1\n",
         [](const char* f) { return WritePrivateProfileSectionA("B", "p=1\0q=2\0", f); },
         "[A]\nx=1\n\n[B]\np=1\nq=2\n"},
        {"empty section data leaves the section without keys", "[A]\nx=1\n[B]\n",
         [](const char* f) { return WritePrivateProfileSectionA("A", "\0", f); }, "[A]\n[B]\n"},
        {"null section data deletes the section", "[A]\nx=1\n[B]\n",
         [](const char* f) { return WritePrivateProfileSectionA("A", nullptr, f); }, "[B]\n"},
    };
    for (const Case& c : cases) {
        unlink(file_.c_str());
        if (c.before) Put(file_, *c.before);
        EXPECT_TRUE(c.action(file_.c_str())) << c.what;
        EXPECT_EQ(Get(file_), c.after) << c.what;
    }
}

// A last line whose LF was lost ends at its CR: the CR is no part of its key's name or value, and
// a line written after it finds the line whole.
TEST_F(PrivateProfile, ALastLineEndedByALoneCarriageReturnEndsThere) {
    const auto section = [&] {
        char out[64];
        const DWORD copied = GetPrivateProfileSectionA("A", out, sizeof out, file_.c_str());
        return std::string(out, copied);
    };
    Put(file_, "[A]\r\nBare\r");
    EXPECT_EQ(section(), "Bare"s + '\0');
    EXPECT_TRUE(WritePrivateProfileStringA("A", "y", "2", file_.c_str()));
    EXPECT_EQ(Get(file_), "[A]\r\nBare\r\ny=2\r\n");
    EXPECT_EQ(section(), "Bare\0y=2\0"s);

    Put(file_, "[A]\r");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "1", file_.c_str()));
    EXPECT_EQ(Get(file_), "[A]\r\nx=1\r\n");

    Put(file_, "[A]\nx=1\r");
    EXPECT_EQ(String("A", "x", "d"), "1");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "2", file_.c_str()));
    EXPECT_EQ(Get(file_), "[A]\nx=2\r");
    EXPECT_TRUE(WritePrivateProfileSectionA("B", "z=3\0", file_.c_str()));
    EXPECT_EQ(Get(file_), "[A]\nx=2\r\n\n[B]\nz=3\n");
    EXPECT_EQ(String("A", "x", "d"), "2");
}

TEST_F(PrivateProfile, HandEditedFileKeepsEveryUntouchedLine) {
    const std::string before = ";  Station setup -- edit with care\r\n"
                               "\r\n"
                               "[Radio]\r\n"
                               "\tPort   =  COM3\r\n"
                               "; Baud=4800 was too slow\r\n"
                               "Baud=9600\r\n"
                               "\r\n"
                               "# keep this\r\n"
                               "[Logging]   \r\n"
                               "Path = \"C:\\logs\"\r\n"
                               "Level=3\r\n"
                               "\r\n"
                               "\r\n"
                               "[Old]\r\n"
                               "Gone=1\r\n"
                               "\r\n"
                               "; trailing notes = not a key\r\n";
    Put(file_, before);
    EXPECT_TRUE(WritePrivateProfileStringA("radio", "port", "COM4", file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileInt("Logging", "Days", 7, file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Old", "Gone", nullptr, file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("New", "Key", "v", file_.c_str()));
    const std::string after = ";  Station setup -- edit with care\r\n"
                              "\r\n"
                              "[Radio]\r\n"
                              "\tPort   =  COM4\r\n"
                              "; Baud=4800 was too slow\r\n"
                              "Baud=9600\r\n"
                              "\r\n"
                              "# keep this\r\n"
                              "[Logging]   \r\n"
                              "Path = \"C:\\logs\"\r\n"
                              "Level=3\r\n"
                              "Days=7\r\n"
                              "\r\n"
                              "\r\n"
                              "[Old]\r\n"
                              "\r\n"
                              "; trailing notes = not a key\r\n"
                              "\r\n"
                              "[New]\r\n"
                              "Key=v\r\n";
    EXPECT_EQ(Get(file_), after);
    EXPECT_EQ(String("Logging", "Path", ""), "C:\\logs");
}

TEST_F(PrivateProfile, BadInputNeitherCrashesNorChangesFiles) {
    char out[16];
    // Missing file: every default.
    EXPECT_EQ(String("A", "x", "d"), "d");
    EXPECT_EQ(int(GetPrivateProfileIntA("A", "x", -9, file_.c_str())), -9);
    EXPECT_EQ(GetPrivateProfileSectionNamesA(out, sizeof out, file_.c_str()), 0u);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], '\0');

    // Null buffers, zero sizes and null names.
    Put(file_, "[A]\nx=12\n");
    memset(out, 'z', sizeof out);
    EXPECT_EQ(GetPrivateProfileStringA("A", "x", "d", nullptr, 16, file_.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringA("A", "x", "d", out, 0, file_.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileSectionA("A", nullptr, 16, file_.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileSectionA("A", out, 0, file_.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileSectionNamesA(nullptr, 16, file_.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileSectionNamesA(out, 0, file_.c_str()), 0u);
    EXPECT_EQ(out[0], 'z');
    EXPECT_EQ(GetPrivateProfileSectionA(nullptr, out, sizeof out, file_.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringA("A", "x", "d", out, sizeof out, nullptr), 1u);
    EXPECT_STREQ(out, "d");
    EXPECT_EQ(int(GetPrivateProfileIntA(nullptr, "x", 5, file_.c_str())), 5);
    EXPECT_EQ(int(GetPrivateProfileIntA("A", nullptr, 5, file_.c_str())), 5);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1", nullptr));
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "x", "1", file_.c_str()));
    EXPECT_FALSE(WritePrivateProfileSectionA(nullptr, "a=1\0", file_.c_str()));

    // A name or value that would break into extra lines, or read back as a header or a
    // comment, is refused rather than let it rewrite other settings.
    const char* badWrites[][3] = {
        {"A", "x", "1\n[B]\ny=2"}, {"A", "x", "1\r"}, {"A", "x=y", "1"}, {"A", "[x", "1"}, {"A", ";x", "1"},
        {"A]", "x", "1"},          {"A\n", "x", "1"}, {"A", "", "1"},    {"", "x", "1"},   {"A", "x\ny", "1"},
    };
    for (auto& w : badWrites)
        EXPECT_FALSE(WritePrivateProfileStringA(w[0], w[1], w[2], file_.c_str())) << w[0] << "/" << w[1];
    EXPECT_FALSE(WritePrivateProfileSectionA("A", "a=1\0[B]\0", file_.c_str()));
    EXPECT_FALSE(WritePrivateProfileSectionA("A", "a=1\nb=2\0", file_.c_str()));
    // An entry's key is a key: one without a name would never be read back, and one that reads as
    // a comment would outlive every later write of the section.
    for (const char* entry : {"=1\0", " =1\0", ";x=1\0", "#x=1\0", " ;x\0", "[x=1\0"})
        EXPECT_FALSE(WritePrivateProfileSectionA("A", entry, file_.c_str())) << entry;
    EXPECT_FALSE(WritePrivateProfileSectionA("A", "a=1\0#x=1\0", file_.c_str()));
    EXPECT_EQ(Get(file_), "[A]\nx=12\n");

    // Unwritable: its folder is missing, or is a file (root ignores permission bits).
    std::string missingFolder = folder_ + "/absent/settings.ini";
    std::string fileAsFolder = file_ + "/settings.ini";
    for (const std::string& path : {missingFolder, fileAsFolder}) {
        EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1", path.c_str())) << path;
        EXPECT_FALSE(WritePrivateProfileSectionA("A", "a=1\0", path.c_str())) << path;
        EXPECT_FALSE(WritePrivateProfileInt("A", "x", 1, path.c_str())) << path;
    }
    struct stat info {};
    EXPECT_NE(stat((folder_ + "/absent").c_str(), &info), 0);
    EXPECT_EQ(Get(file_), "[A]\nx=12\n");

    // Unreadable: a folder in the file's place gives defaults and is never replaced.
    std::string folderAsFile = folder_ + "/folder.ini";
    ASSERT_EQ(mkdir(folderAsFile.c_str(), 0755), 0);
    EXPECT_EQ(GetPrivateProfileStringA("A", "x", "d", out, sizeof out, folderAsFile.c_str()), 1u);
    EXPECT_STREQ(out, "d");
    EXPECT_EQ(int(GetPrivateProfileIntA("A", "x", 3, folderAsFile.c_str())), 3);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "1", folderAsFile.c_str()));
    ASSERT_EQ(stat(folderAsFile.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(PrivateProfile, ABatchLandsItsWritesInOneReplaceOnTheFileAsItIsThen) {
    Put(file_, "; kept\n[Radio]\nPort=COM1\nBaud=9600\n");
    {
        ProfileWriteBatch batch(file_.c_str());
        ProfileWriteBatch inner(file_.c_str()); // the outer one collects
        EXPECT_TRUE(WritePrivateProfileStringA("Radio", "Port", "COM7", file_.c_str()));
        EXPECT_TRUE(WritePrivateProfileStringA("Radio", "Baud", nullptr, file_.c_str()));
        EXPECT_TRUE(WritePrivateProfileInt("New", "Count", 3, file_.c_str()));
        EXPECT_FALSE(WritePrivateProfileStringA("Radio", "Bad\nKey", "x", file_.c_str()));
        // This thread reads its own writes; the file is untouched until the end.
        EXPECT_EQ(String("Radio", "Port", ""), "COM7");
        EXPECT_EQ(String("Radio", "Baud", "none"), "none");
        EXPECT_EQ(GetPrivateProfileIntA("New", "Count", 0, file_.c_str()), 3u);
        EXPECT_EQ(Get(file_), "; kept\n[Radio]\nPort=COM1\nBaud=9600\n");
        // Another workstation changes another key meanwhile: its change stays.
        std::thread([&] {
            EXPECT_TRUE(WritePrivateProfileStringA("Other", "Name", "north", file_.c_str()));
        }).join();
    }
    EXPECT_EQ(Get(file_), "; kept\n[Radio]\nPort=COM7\n\n[Other]\nName=north\n\n[New]\nCount=3\n");

    // After the batch, writes go straight to the file again.
    EXPECT_TRUE(WritePrivateProfileStringA("Radio", "Port", "COM2", file_.c_str()));
    EXPECT_EQ(Get(file_)->find("Port=COM2") != std::string::npos, true);
}

TEST_F(PrivateProfile, ABatchOnAFileThatCannotBeReadChangesNothing) {
    // A folder where the file should be: it exists and cannot be read as one.
    ASSERT_EQ(mkdir(file_.c_str(), 0700), 0);
    {
        ProfileWriteBatch batch(file_.c_str());
        EXPECT_FALSE(WritePrivateProfileStringA("Radio", "Port", "COM9", file_.c_str()));
        EXPECT_FALSE(batch.Commit());
    }
    struct stat still {};
    ASSERT_EQ(stat(file_.c_str(), &still), 0);
    EXPECT_TRUE(S_ISDIR(still.st_mode));
}

TEST_F(PrivateProfile, ConcurrentWritersLoseNothing) {
    Put(file_, "; shared\n[A]\n[B]\n");
    constexpr int kWrites = 300;
    auto writer = [this](const char* section, const char* prefix) {
        for (int i = 0; i < kWrites; ++i) {
            std::string key = prefix + std::to_string(i);
            if (!WritePrivateProfileInt(section, key.c_str(), i, file_.c_str())) ADD_FAILURE() << key;
        }
    };
    std::thread first(writer, "A", "a");
    std::thread second(writer, "B", "b");
    first.join();
    second.join();
    for (int i = 0; i < kWrites; ++i) {
        std::string number = std::to_string(i);
        EXPECT_EQ(int(GetPrivateProfileIntA("A", ("a" + number).c_str(), -1, file_.c_str())), i);
        EXPECT_EQ(int(GetPrivateProfileIntA("B", ("b" + number).c_str(), -1, file_.c_str())), i);
    }
    // No temporary file is left behind.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder_.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"settings.ini", "settings.ini.lock"}));
}

} // namespace

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 07777;
}

// A new configuration file may come to hold secrets: it is the user's alone. A link planted at
// the lock's name, in a folder others may change, is never followed; the user's own linked
// configuration file keeps receiving changes.
TEST_F(PrivateProfile, FilesAndLocksAreTheUsersAndLinksAreHandledSafely) {
    ASSERT_TRUE(WritePrivateProfileStringA("Radio", "Port", "COM3", file_.c_str()));
    EXPECT_EQ(ModeOf(file_), 0600u);
    EXPECT_EQ(ModeOf(file_ + ".lock"), 0600u);

    const std::string elsewhere = folder_ + "/elsewhere";
    const std::string shared = folder_ + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const std::string planted = shared + "/planted.ini";
    ASSERT_EQ(symlink(elsewhere.c_str(), (planted + ".lock").c_str()), 0);
    EXPECT_FALSE(WritePrivateProfileStringA("Radio", "Port", "COM4", planted.c_str()));
    EXPECT_FALSE(Get(elsewhere)) << "the link's target was created";
    EXPECT_FALSE(Get(planted));

    const std::string linked = folder_ + "/linked.ini";
    ASSERT_EQ(symlink("settings.ini", linked.c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("Radio", "Baud", "9600", linked.c_str()));
    EXPECT_NE(ModeOf(linked), 07777u);
    struct stat info {};
    ASSERT_EQ(lstat(linked.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(String("Radio", "Baud", ""), "9600");

    // Another user's lock file (only root can plant one in the user's folder): the refusal names
    // it and whose it is, and the configuration is left as it is.
    if (geteuid() == 0) {
        const std::string lock = file_ + ".lock";
        ASSERT_EQ(unlink(lock.c_str()), 0);
        Put(lock, "");
        ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
        const std::optional<std::string> before = Get(file_);
        EXPECT_FALSE(WritePrivateProfileStringA("Radio", "Port", "COM5", file_.c_str()));
        EXPECT_NE(LastProfileWriteFailure().find("the file \"" + lock + "\" belongs to another user"),
                  std::string::npos)
            << LastProfileWriteFailure();
        EXPECT_EQ(Get(file_), before);
    }
}

// The faults the program's notice heard, in order.
std::mutex ini_test_told_mutex;
std::vector<std::pair<std::string, std::string>> ini_test_told;

std::vector<ConfigurationFaultKind> ini_test_told_kinds;

void HearFault(const std::string& file, const std::string& fault, ConfigurationFaultKind kind) {
    const std::lock_guard<std::mutex> hold(ini_test_told_mutex);
    ini_test_told.emplace_back(file, fault);
    ini_test_told_kinds.push_back(kind);
}

// A file past the bound (1 GB of holes: refused from its size, never read) or one that is not
// text this program reads gives every default, is told with why, and is never written: not a
// key, not a batch, not even a byte appended.
TEST_F(PrivateProfile, AFilePastTheBoundOrDamagedReadsAsEmptyIsToldAndIsNeverWritten) {
    SetConfigurationFaultNotice(&HearFault);
    const std::string atTheBound = "[A]\nx=1\n" + std::string(kConfigurationFileLimit - 9, ';') + "\n";
    ASSERT_EQ(atTheBound.size(), kConfigurationFileLimit);
    struct Case {
        const char* name;
        std::string contents;
        off_t size; // grown to this with holes, when more than the contents
        const char* fault;
    };
    const Case cases[] = {
        {"1 GB", "[A]\nx=1\n", off_t(1) << 30, "it is larger than 4 MB"},
        {"one byte past the bound", atTheBound + ";", 0, "it is larger than 4 MB"},
        {"UTF-16", "\xFF\xFE[\0A\0]\0\n\0x\0=\0001\0\n\0"s, 0,
         "it is written in UTF-16 or UTF-32, which this program does not read"},
        {"a program",
         "\x7F"
         "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0[A]\nx=1\n"s,
         0, "it holds binary data"},
        {"binary", "[A]\nx=1\n\0\0\x13\x88"s, 0, "it holds binary data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(file_, c.contents);
        if (c.size > 0) {
            ASSERT_EQ(truncate(file_.c_str(), c.size), 0);
        }
        struct stat before {};
        ASSERT_EQ(stat(file_.c_str(), &before), 0);
        {
            const std::lock_guard<std::mutex> hold(ini_test_told_mutex);
            ini_test_told.clear();
        }
        EXPECT_EQ(ConfigurationFileFault(file_.c_str()), c.fault);
        EXPECT_EQ(String("A", "x", "d"), "d");
        EXPECT_EQ(int(GetPrivateProfileIntA("A", "x", 7, file_.c_str())), 7);
        EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "2", file_.c_str()));
        EXPECT_EQ(LastProfileWriteFailure(), c.fault);
        EXPECT_FALSE(WritePrivateProfileStringA("New", "y", "3", file_.c_str()));
        {
            ProfileWriteBatch batch(file_.c_str());
            EXPECT_FALSE(WritePrivateProfileStringA("A", "x", "2", file_.c_str()));
            EXPECT_FALSE(batch.Commit());
        }
        struct stat after {};
        ASSERT_EQ(stat(file_.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
        EXPECT_EQ(after.st_size, before.st_size) << "nothing appended";
        if (c.size == 0) {
            EXPECT_EQ(Get(file_), c.contents);
        }
        const std::lock_guard<std::mutex> hold(ini_test_told_mutex);
        ASSERT_FALSE(ini_test_told.empty());
        for (const auto& [file, fault] : ini_test_told) {
            EXPECT_EQ(file, file_);
            EXPECT_EQ(fault, c.fault);
        }
    }
    SetConfigurationFaultNotice(nullptr);

    // At the bound the file reads as itself; a write that would pass the bound is refused.
    Put(file_, atTheBound);
    EXPECT_EQ(ConfigurationFileFault(file_.c_str()), "");
    EXPECT_EQ(String("A", "x", "d"), "1");
    EXPECT_FALSE(WritePrivateProfileStringA("A", "y", "2", file_.c_str()));
    EXPECT_EQ(LastProfileWriteFailure(), "it would grow larger than 4 MB");
    EXPECT_EQ(Get(file_), atTheBound);
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", "3", file_.c_str())) << "the same size still fits";
    EXPECT_EQ(String("A", "x", "d"), "3");
}

// A file unchanged for a while is parsed once and kept; a new version, whether it replaced the
// file or was written over it, is read again.
TEST_F(PrivateProfile, AKeptFileIsReadAgainOnceItChanges) {
    const auto age = [&](const std::string& path) {
        const timespec old[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    };
    Put(file_, "[A]\nx=1\n");
    age(file_);
    EXPECT_EQ(String("A", "x", "d"), "1");
    EXPECT_EQ(String("A", "x", "d"), "1");
    // Replaced by another file of the same size and times.
    const std::string other = folder_ + "/other.ini";
    Put(other, "[A]\nx=2\n");
    age(other);
    ASSERT_EQ(rename(other.c_str(), file_.c_str()), 0);
    EXPECT_EQ(String("A", "x", "d"), "2");
    // Written over in place, the size kept.
    Put(file_, "[A]\nx=3\n");
    EXPECT_EQ(String("A", "x", "d"), "3");
    // This process's own write.
    age(file_);
    EXPECT_EQ(String("A", "x", "d"), "3");
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", "4", file_.c_str()));
    EXPECT_EQ(String("A", "x", "d"), "4");
}

// The lookups' reads and parses since `from`.
ini::LookupCounts CountsSince(const ini::LookupCounts& from) {
    const ini::LookupCounts now = ini::LookupCountsSoFar();
    return {now.reads - from.reads, now.parses - from.parses};
}

// 100 ns units since 1601 of the file's change time.
std::uint64_t ChangeTimeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return std::uint64_t(info.st_ctim.tv_sec) * 10'000'000 + std::uint64_t(info.st_ctim.tv_nsec / 100) +
           116'444'736'000'000'000ull;
}

// The parse is kept on what identifies the file's contents, not on its modification time nor on
// how long ago it was written: a file stamped a year ahead is parsed once; one the clock has not
// yet passed is compared by its bytes at each lookup and still parsed once, and from the tick on
// that the clock passes it is not even read; the program's own write costs the next lookups no
// parse, and the writes a batch collects none at all.
TEST_F(PrivateProfile, AFileIsParsedOnceWhateverItsTimesWhileItStaysTheSame) {
    std::string text = "[A]\nx=1\n";
    for (int i = 0; i < 2000; ++i)
        text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    VirtualClock clock;
    SetClockSource(&clock);
    constexpr int kLookups = 50;
    const auto lookUp = [&] {
        for (int i = 0; i < kLookups; ++i)
            EXPECT_EQ(GetPrivateProfileIntA("A", "key1999", -1, file_.c_str()), 1999u);
    };

    // Stamped a year ahead; the clock is a second past its change.
    Put(file_, text);
    const timespec ahead[2] = {{0, UTIME_OMIT}, {time(nullptr) + 365 * 24 * 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file_.c_str(), ahead, 0), 0);
    clock.SetRealTime100ns(ChangeTimeOf(file_) + 10'000'000);
    ini::LookupCounts from = ini::LookupCountsSoFar();
    lookUp();
    EXPECT_EQ(CountsSince(from).reads, 1u);
    EXPECT_EQ(CountsSince(from).parses, 1u);

    // Written this very tick: every lookup reads, none parses again; once the clock has passed
    // the change, one more read settles it.
    Put(file_, text + "late=1\n");
    clock.SetRealTime100ns(ChangeTimeOf(file_));
    from = ini::LookupCountsSoFar();
    lookUp();
    EXPECT_EQ(CountsSince(from).reads, unsigned(kLookups));
    EXPECT_EQ(CountsSince(from).parses, 1u);
    clock.SetRealTime100ns(ChangeTimeOf(file_) + 10'000'000);
    from = ini::LookupCountsSoFar();
    lookUp();
    EXPECT_EQ(CountsSince(from).reads, 1u);
    EXPECT_EQ(CountsSince(from).parses, 0u);

    // The program's own write.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "x", "2", file_.c_str()));
    clock.SetRealTime100ns(ChangeTimeOf(file_) + 10'000'000);
    from = ini::LookupCountsSoFar();
    lookUp();
    EXPECT_EQ(String("A", "x", "d"), "2");
    EXPECT_EQ(CountsSince(from).reads, 1u);
    EXPECT_EQ(CountsSince(from).parses, 0u);

    // A batch's writes and lookups.
    from = ini::LookupCountsSoFar();
    {
        ProfileWriteBatch batch(file_.c_str());
        for (int i = 0; i < kLookups; ++i) {
            ASSERT_TRUE(WritePrivateProfileInt("B", ("n" + std::to_string(i)).c_str(), i, file_.c_str()));
            EXPECT_EQ(GetPrivateProfileIntA("B", ("n" + std::to_string(i)).c_str(), -1, file_.c_str()),
                      unsigned(i));
        }
    }
    EXPECT_EQ(CountsSince(from).reads, 0u);
    EXPECT_EQ(CountsSince(from).parses, 0u);
    SetClockSource(nullptr);
}

// A configuration that someone else could have written (another user given write by an access
// list, everybody's write bit, a folder others may change) is read as it stands but is never
// written, nor is a lock file made beside it: a replace would leave a private file with the
// other user's entries that no longer shows they could have written them. Each refused write
// names why, the notice hears it, and a batch on the file lands nothing.
TEST_F(PrivateProfile, AFileOthersCouldHaveWrittenIsReadButNeverWritten) {
    if (std::system("command -v setfacl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setfacl is missing: scripts/setup installs it";
    SetConfigurationFaultNotice(&HearFault);
    const std::string contents = "[Ports]\nCOM3=/dev/ttyS0\n";
    const std::string open = folder_ + "/open";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> openUp;
        std::string file;
    };
    const Case cases[] = {
        {"another user in the access list",
         [](const std::string& path) {
             ASSERT_EQ(std::system(("setfacl -m u:4242:rw '" + path + "'").c_str()), 0);
         },
         file_},
        {"everybody's write bit", [](const std::string& path) { ASSERT_EQ(chmod(path.c_str(), 0666), 0); },
         file_},
        {"a folder others may change", [&](const std::string&) { ASSERT_EQ(chmod(open.c_str(), 0777), 0); },
         open + "/settings.ini"},
    };
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.file, contents);
        ASSERT_EQ(chmod(c.file.c_str(), 0600), 0);
        c.openUp(c.file);
        const std::string why = ConfigurationFileRefusal(c.file);
        ASSERT_FALSE(why.empty());
        struct stat before {};
        ASSERT_EQ(stat(c.file.c_str(), &before), 0);
        {
            const std::lock_guard<std::mutex> hold(ini_test_told_mutex);
            ini_test_told.clear();
            ini_test_told_kinds.clear();
        }
        char port[64] = {};
        GetPrivateProfileStringA("Ports", "COM3", "", port, sizeof port, c.file.c_str());
        EXPECT_STREQ(port, "/dev/ttyS0") << "read as it stands";
        EXPECT_FALSE(WritePrivateProfileInt("Orvane", "PortMask", 4, c.file.c_str()));
        EXPECT_EQ(LastProfileWriteFailure(), why);
        {
            ProfileWriteBatch batch(c.file.c_str());
            EXPECT_FALSE(WritePrivateProfileStringA("Ports", "COM4", "/dev/ttyS1", c.file.c_str()));
            EXPECT_FALSE(batch.Commit());
        }
        struct stat after {};
        ASSERT_EQ(stat(c.file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Get(c.file), contents);
        EXPECT_FALSE(Get(c.file + ".lock")) << "no lock file made beside it";
        EXPECT_EQ(ConfigurationFileRefusal(c.file), why) << "still shows it was open";
        const std::lock_guard<std::mutex> hold(ini_test_told_mutex);
        EXPECT_EQ(ini_test_told.size(), 2u);
        for (const auto& [file, told] : ini_test_told) {
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(told, why);
        }
        for (const ConfigurationFaultKind kind : ini_test_told_kinds)
            EXPECT_EQ(kind, ConfigurationFaultKind::kOpenToOthers);
        std::system(("setfacl -b '" + c.file + "'").c_str());
        ASSERT_EQ(chmod(open.c_str(), 0700), 0);
    }
    SetConfigurationFaultNotice(nullptr);
}

} // namespace

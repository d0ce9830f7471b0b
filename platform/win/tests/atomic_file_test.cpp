/*
 * Exercises WriteFileAtomically and ReadWholeFile against real files under the fixture's home
 * folder. Each test writes through the first and checks the outcome by reading back, by the mode
 * bits stat reports or by listing the folder. The failure test also pins errno and checks that an
 * earlier file and the folder's listing stay as they were.
 */
#include "win/atomic_file.h"

#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace std::string_literals;

namespace {

class AtomicFile : public TemporaryHomeTest {
protected:
    // The names come in readdir's order, which is unspecified, so a caller expecting more than one
    // must sort them.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(home_.Root().c_str())) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.') names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }
    static mode_t Mode(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
        // The mask drops the file type bits: a regular file's 0100644 becomes 0644.
        return info.st_mode & 07777;
    }
};

TEST_F(AtomicFile, WritesReplacesAndReadsBackEveryByte) {
    const std::string path = home_.Root() + "/data.bin";
    // The s suffix keeps the length, so the bytes after the NUL stay in the string.
    const std::string first = "first\0with a NUL\r\n"s;
    ASSERT_TRUE(WriteFileAtomically(path, first));
    std::string read;
    ASSERT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, first);

    std::string big(300'000, 'x');
    big[123'456] = '\0';
    ASSERT_TRUE(WriteFileAtomically(path, big));
    ASSERT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, big);

    ASSERT_TRUE(WriteFileAtomically(path, ""));
    ASSERT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, "");
    EXPECT_EQ(Names(), std::vector<std::string>{"data.bin"}); // no temporary file left
}

TEST_F(AtomicFile, NewFileFollowsUmaskAndReplacedFileKeepsItsMode) {
    const std::string fresh = home_.Root() + "/fresh";
    mode_t previous = umask(022);
    bool written = WriteFileAtomically(fresh, "a");
    // The umask belongs to the whole process, so it is put back before an ASSERT can leave the
    // test.
    umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(Mode(fresh), 0644u);

    const std::string kept = home_.Root() + "/kept";
    ASSERT_TRUE(WriteFileAtomically(kept, "a"));
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(kept, "b"));
    EXPECT_EQ(Mode(kept), 0640u);
}

TEST_F(AtomicFile, FailuresLeaveTargetAndFolderUntouched) {
    const std::string file = home_.Root() + "/file";
    ASSERT_TRUE(WriteFileAtomically(file, "kept"));
    const std::string folder = home_.Root() + "/folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);

    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {home_.Root() + "/absent/x", ENOENT},
        {file + "/x", ENOTDIR},
        {folder, EISDIR},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        // Cleared so that an error left by the previous case cannot pass for this one's.
        errno = 0;
        EXPECT_FALSE(WriteFileAtomically(c.path, "new")) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        // Filled beforehand to show that a failed read empties the string.
        std::string read = "stale";
        EXPECT_FALSE(ReadWholeFile(c.path, read)) << c.path;
        EXPECT_EQ(read, "") << c.path;
    }
    std::string read;
    ASSERT_TRUE(ReadWholeFile(file, read));
    EXPECT_EQ(read, "kept");
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file", "folder"}));
}

} // namespace

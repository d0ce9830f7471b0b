/*
 * Checks how FileReader and ReadWholeFile refuse, bound and split what they read, against real
 * files, a FIFO, links, a device and a /proc entry. Inputs made here live under home_, which the
 * fixture's base supplies; ordinary ones are written with WriteFileAtomically and then read back.
 * A FileReader is opened with a byte bound, then drained by lines or by exact counts, and opening
 * it again starts a new pass from the first byte. ReadWholeFile does the same job in one call and
 * leaves its output string empty when it fails. The reason for a failure arrives in errno, so the
 * tests save or clear it around the call they judge.
 */
#include "win/file_kit.h"

#include "testing/hang_guard.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

// 1 MiB: above the roughly 100 KB of the long-line files, far below the 3 GB sparse one.
constexpr uint64_t kReadTestBound = uint64_t(1) << 20;

class FileRead : public TemporaryHomeTest {};

TEST_F(FileRead, WhatIsNoRegularFileOrTooLargeIsRefusedUnread) {
    const std::string fifo = home_.Root() + "/source.csv";
    // Nobody ever opens the writing end, so a plain blocking open for reading would wait here
    // forever.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = home_.Root() + "/sparse.csv";
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(3) << 30), 0) << "a 3 GB file with no byte written";
    close(fd);
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {fifo, ENODEV},
        {"/dev/zero", ENODEV},
        {home_.Root(), EISDIR},
        {sparse, EFBIG},
        {home_.Root() + "/absent", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int error = 0;
        // These start as the opposite of what is expected, so a call that leaves its result
        // untouched fails the checks.
        bool opened = true, whole = true;
        std::string contents = "stale";
        {
            HangGuard guard("reading " + c.path);
            FileReader reader;
            opened = reader.Open(c.path, kReadTestBound);
            // Saved at once, because the next read sets errno for itself.
            error = errno;
            whole = ReadWholeFile(c.path, contents, kReadTestBound);
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(whole);
        EXPECT_EQ(contents, "");
    }
}

TEST_F(FileRead, LinesComeWithTheirEndsAndAreHeldToTheirBound) {
    const std::string path = home_.Root() + "/lines.txt";
    const std::string longLine(100000, 'x');
    ASSERT_TRUE(WriteFileAtomically(path, "one\ntwo\r\n\n" + longLine + "\nlast"));
    FileReader reader;
    ASSERT_TRUE(reader.Open(path, kReadTestBound));
    std::string line;
    std::vector<std::pair<FileReader::LineRead, std::string>> read;
    // kFailed is asserted inside the loop, since only kEnd stops it.
    for (FileReader::LineRead got; (got = reader.ReadLine(&line, 200000)) != FileReader::kEnd;) {
        ASSERT_NE(got, FileReader::kFailed) << std::strerror(errno);
        read.emplace_back(got, line);
    }
    const std::vector<std::pair<FileReader::LineRead, std::string>> expected = {
        {FileReader::kLine, "one"},    {FileReader::kLine, "two\r"},       {FileReader::kLine, ""},
        {FileReader::kLine, longLine}, {FileReader::kUnendedLine, "last"},
    };
    EXPECT_EQ(read, expected);
    // Consumed counts the line feeds that ReadLine strips: 4 + 5 + 1 + 100001 + 4 = 100015 bytes,
    // the whole file.
    EXPECT_EQ(reader.Consumed(), reader.Size());
    // Read as std::getline reads: every line, the last one without its feed too.
    ASSERT_TRUE(reader.Open(path, kReadTestBound));
    std::vector<std::string> lines;
    while (reader.NextLine(&line, 200000))
        lines.push_back(line);
    // NextLine answers false at the end and on failure alike; errno tells the two apart.
    EXPECT_EQ(errno, 0) << "the end, no failure";
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two\r", "", longLine, "last"}));

    // A line longer than its reader takes ends the reading, whether a feed follows or not.
    for (const std::string& text : {longLine + "\nnext\n", longLine}) {
        ASSERT_TRUE(WriteFileAtomically(path, "short\n" + text));
        ASSERT_TRUE(reader.Open(path, kReadTestBound));
        EXPECT_EQ(reader.ReadLine(&line, 1000), FileReader::kLine);
        errno = 0;
        EXPECT_EQ(reader.ReadLine(&line, 1000), FileReader::kFailed);
        EXPECT_EQ(errno, EFBIG);
    }
}

TEST_F(FileRead, AFileThatReportsNoSizeIsHeldToTheBoundAsItIsRead) {
    std::string status;
    // Files in /proc report a size of 0, so a check at opening passes them and only counting the
    // bytes as they arrive can hold the bound.
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", status, kReadTestBound));
    EXPECT_NE(status.find("Umask:"), std::string::npos);
    errno = 0;
    EXPECT_FALSE(ReadWholeFile("/proc/self/status", status, 16));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(status, "");

    const std::string path = home_.Root() + "/record.bin";
    ASSERT_TRUE(WriteFileAtomically(path, "0123456789"));
    FileReader reader;
    // The bound is inclusive: ten bytes open under 10 and are refused under 9 below.
    ASSERT_TRUE(reader.Open(path, 10));
    char bytes[8];
    ASSERT_TRUE(reader.ReadExactly(bytes, 8));
    EXPECT_EQ(std::string(bytes, 8), "01234567");
    errno = 0;
    // 8 of the 10 bytes are gone, so a second request for 8 fails with EIO instead of giving a
    // short count.
    EXPECT_FALSE(reader.ReadExactly(bytes, 8)) << "two bytes are left";
    EXPECT_EQ(errno, EIO);
    errno = 0;
    EXPECT_FALSE(reader.Open(path, 9));
    EXPECT_EQ(errno, EFBIG);
}

// A link is followed by the walk's rule, as for a write: the user's own link in a folder closed
// to others leads to the file, one in a folder others may change does not.
TEST_F(FileRead, ALinkIsFollowedOnlyAsTheUsersOwnInAClosedFolder) {
    const std::string root = home_.Root();
    const std::string open = root + "/open", mine = root + "/mine", elsewhere = root + "/elsewhere";
    for (const std::string& folder : {open, mine, elsewhere})
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The mode given to mkdir is cut by the umask (0777 under 022 becomes 0755), so it is set
    // separately.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_TRUE(WriteFileAtomically(elsewhere + "/file", "the user's"));
    // One link stands midway in the path, the next is its last part; both must be refused.
    ASSERT_EQ(symlink(elsewhere.c_str(), (open + "/sub").c_str()), 0);
    ASSERT_EQ(symlink((elsewhere + "/file").c_str(), (open + "/file").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (mine + "/to").c_str()), 0);
    std::vector<std::string> refusedPaths = {open + "/sub/file", open + "/file"};
    // A data folder another user put in the user's place: a link of theirs, in a folder closed
    // to others.
    if (geteuid() == 0) {
        ASSERT_EQ(symlink(elsewhere.c_str(), (mine + "/theirs").c_str()), 0);
        // lchown changes the owner of the link itself; chown would follow it to the folder.
        ASSERT_EQ(lchown((mine + "/theirs").c_str(), 4242, 4242), 0);
        refusedPaths.push_back(mine + "/theirs/file");
    }
    std::string read;
    EXPECT_TRUE(ReadWholeFile(mine + "/to/file", read, kReadTestBound)) << LastAtomicWriteFailure();
    EXPECT_EQ(read, "the user's");
    for (const std::string& refused : refusedPaths) {
        SCOPED_TRACE(refused);
        errno = 0;
        EXPECT_FALSE(ReadWholeFile(refused, read, kReadTestBound));
        EXPECT_EQ(errno, ELOOP);
        EXPECT_NE(LastAtomicWriteFailure().find("the symbolic link"), std::string::npos)
            << LastAtomicWriteFailure();
        // The string still held the text of the successful read before the first refusal, so this
        // shows that it is cleared.
        EXPECT_EQ(read, "");
    }
}

} // namespace

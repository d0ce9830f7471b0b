/*
 * Writes trace lines through trace_write and trace_control and checks the resulting file by exact
 * text or by pattern. The control call answers 1 while a trace is open, 0 while none is and -1
 * when an open fails, and the tests use that answer to follow the state. The open trace and the
 * previous tick are shared by the whole process, so tests set a known tick first where the delta
 * matters, and close the trace before comparing whole files.
 */
#include "core/trace.h"
#include "testing/file_contents.h"
#include "testing/small_filesystem.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class TraceTest : public VirtualClockTest {
protected:
    // Also runs after a failed assertion. A trace left open would be kept by the next test's open,
    // and its lines would go to the wrong file.
    void TearDown() override { trace_close(); }

    std::string Contents() const { return FileContents(path_); }
    static bool Exists(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    TemporaryVeltrimHome home_;
    // Declared after home_ because members are initialized in order of declaration and this path
    // needs the folder's root.
    const std::string path_ = home_.Root() + "/Engine.dmp";
};

TEST_F(TraceTest, LinesCarryTickDeltaTagTextAndNumber) {
    struct Case {
        DWORD advance;
        const char* tag;
        const char* text;
        int number;
        const char* line;
    };
    // The delta column stops at 99999 to stay five digits wide, while the tick column keeps the
    // true value. Tag and text end at the first carriage return, line feed, \x01 or \xC8 byte, so
    // "ab\rcd" becomes "ab"; a tab in the tag and \x7f in the text are kept. Some literals are
    // split because a hex escape would otherwise swallow following letters such as "abc" as more
    // digits.
    const Case cases[] = {
        {120, "VFO_READ", "FA;", 3, "1120 (00120): VFO_READ FA; 3.\n"},
        {0, "SAME", "tick", 0, "1120 (00000): SAME tick 0.\n"},
        {150000, "LATE", "gap", -1, "151120 (99999): LATE gap -1.\n"},
        {99999, "EDGE", "just", 7, "251119 (99999): EDGE just 7.\n"},
        {100000, "OVER", "limit", 8, "351119 (99999): OVER limit 8.\n"},
        {1, "CR", "ab\rcd", 1, "351120 (00001): CR ab 1.\n"},
        {1, "LF", "ab\ncd", 2, "351121 (00001): LF ab 2.\n"},
        {1, "CTRL",
         "\x01"
         "abc",
         3, "351122 (00001): CTRL  3.\n"},
        {1, "HIGH", "ok\xC8more", 4, "351123 (00001): HIGH ok 4.\n"},
        {1, "DEL",
         "a\x7f"
         "b",
         5,
         "351124 (00001): DEL a\x7f"
         "b 5.\n"},
        {1, "TAG\r\nCUT", "x", 6, "351125 (00001): TAG x 6.\n"},
        {1, "TAB\tKEPT", "y", 9, "351126 (00001): TAB\tKEPT y 9.\n"},
    };
    clock_.SetTick(1000);
    trace_write("START", "", 0); // while closed: dropped, but sets the previous tick
    ASSERT_EQ(trace_control(TRACE_OPEN, path_.c_str()), 1);
    std::string expected;
    for (const Case& c : cases) {
        clock_.Advance(c.advance);
        trace_write(c.tag, c.text, c.number);
        expected += c.line;
    }
    trace_close();
    EXPECT_EQ(Contents(), expected);
}

TEST_F(TraceTest, ControlOpensKeepsQueriesAndCloses) {
    const std::string other = home_.Root() + "/Other.dmp";
    // Code 1 answers the current state without opening anything, even when a path is given.
    EXPECT_EQ(trace_control(1, path_.c_str()), 0); // only asks
    EXPECT_FALSE(Exists(path_));
    EXPECT_EQ(trace_control(TRACE_OPEN, nullptr), 0);

    EXPECT_EQ(trace_control(TRACE_OPEN, path_.c_str()), 1);
    EXPECT_EQ(trace_control(TRACE_OPEN, other.c_str()), 1); // the open trace is kept
    EXPECT_FALSE(Exists(other));
    // A code that is neither open nor close acts as a query too.
    EXPECT_EQ(trace_control(7, nullptr), 1);

    EXPECT_EQ(trace_control(TRACE_CLOSE, nullptr), 0);
    EXPECT_EQ(trace_control(TRACE_CLOSE, nullptr), 0);
}

TEST_F(TraceTest, OpensForAppending) {
    {
        std::ofstream earlier(path_);
        earlier << "earlier session\n";
    }
    clock_.SetTick(500);
    // Sets the previous tick to 500, so the first kept line shows a delta of 5.
    trace_write("-", "", 0);
    ASSERT_EQ(trace_control(TRACE_OPEN, path_.c_str()), 1);
    clock_.Advance(5);
    trace_write("A", "one", 1);
    trace_close();
    clock_.Advance(5);
    trace_write("B", "dropped", 2); // closed: lost, but its tick counts as the previous one
    ASSERT_EQ(trace_control(TRACE_OPEN, path_.c_str()), 1);
    clock_.Advance(7);
    trace_write("C", "two", 3);
    trace_close();
    // The dropped line was written at tick 510, so the last delta is 517 - 510 = 7 and not the 12
    // since the last line in the file.
    EXPECT_EQ(Contents(), "earlier session\n505 (00005): A one 1.\n517 (00007): C two 3.\n");
}

TEST_F(TraceTest, OpenFailureAndFullDiskAreAnsweredNotFatal) {
    const std::string missing = home_.Root() + "/no such folder/Engine.dmp";
    EXPECT_EQ(trace_control(TRACE_OPEN, missing.c_str()), -1);
    EXPECT_EQ(trace_control(1, nullptr), 0);
    // After a failed open the trace counts as closed, and a write must simply be dropped.
    trace_write("AFTER", "failed open", 1);
    // Only a regular file takes the trace: a device (or a FIFO, which would hold the engine) is
    // refused at the open.
    EXPECT_EQ(trace_control(TRACE_OPEN, "/dev/full"), -1);

    SmallFilesystem disk(64 * 1024);
    // Mounting may not be possible on every machine. The checks above have already run by then, so
    // only the full-disk part is skipped.
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string full = disk.Path("Engine.dmp");
    // Opened before the disk is filled, so that only the write meets the lack of space.
    ASSERT_EQ(trace_control(TRACE_OPEN, full.c_str()), 1);
    disk.Fill();
    trace_write("FULL", "disk", 2);
    // A failed write does not close the trace.
    EXPECT_EQ(trace_control(1, nullptr), 1);
    trace_control(TRACE_CLOSE, nullptr);
}

// The trace names the user's radios and settings: it is private, and a link planted at its name
// or at a folder's on its way, in a folder others may change, does not make the engine create or
// append to a file elsewhere.
TEST_F(TraceTest, IsPrivateAndNeverFollowsAPlantedLink) {
    ASSERT_EQ(trace_control(TRACE_OPEN, path_.c_str()), 1);
    trace_control(TRACE_CLOSE, nullptr);
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string shared = home_.Root() + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // mkdir applies the process's umask to its mode, so the write permission for others has to be
    // set separately.
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const std::string target = home_.Root() + "/elsewhere.txt";
    const std::string planted = shared + "/Planted.dmp";
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
    // This link stands for a folder on the way: sub leads back to the home root, so the second
    // path names the same target file as the first.
    ASSERT_EQ(symlink(home_.Root().c_str(), (shared + "/sub").c_str()), 0);
    for (const std::string& path : {planted, shared + "/sub/elsewhere.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(trace_control(TRACE_OPEN, path.c_str()), -1);
        // stat follows links, so this looks at the target itself, which must still not exist.
        EXPECT_NE(stat(target.c_str(), &info), 0) << "the link's target was created";
    }
}

TEST_F(TraceTest, ALineTheDiskCannotTakeWholeIsTakenOut) {
    ASSERT_EQ(trace_control(TRACE_OPEN, path_.c_str()), 1);
    trace_write("FIRST", "line", 1);
    const std::string first = Contents();

    // The file may grow by 10 more bytes only: the next line fits partly.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the file size limit. Ignored,
    // the write fails with an error instead. It must be in place before the limit is set and stay
    // until the limit is lifted.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    limited.rlim_cur = first.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    trace_write("SECOND", "a line longer than ten bytes", 2);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    trace_write("THIRD", "line", 3);
    trace_close();
    const std::string all = Contents();
    EXPECT_EQ(all.substr(0, first.size()), first);
    // The pattern must match everything after the first line, so even one leftover byte of the
    // second line fails the test.
    EXPECT_TRUE(std::regex_match(all.substr(first.size()), std::regex(R"(\d+ \(\d{5}\): THIRD line 3\.\n)")))
        << all;
}

TEST_F(TraceTest, LinesFromManyThreadsNeverInterleave) {
    ASSERT_EQ(trace_control(TRACE_OPEN, path_.c_str()), 1);
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            // Built inside the thread, so the tag lives as long as the writes that use it.
            const char tag[] = {'T', char('0' + t), 0};
            for (int i = 0; i < kLines; ++i)
                trace_write(tag, "some text of a driver", i);
        });
    }
    // All writers finish before the trace closes, since lines written after the close would be
    // dropped and the count would fall short.
    for (auto& writer : writers)
        writer.join();
    trace_close();

    std::istringstream lines(Contents());
    const std::regex whole(R"(\d+ \(\d{5}\): T[0-3] some text of a driver \d+\.)");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
    // The pattern finds mixed lines and the count of 4 * 500 = 2000 finds lost ones.
    EXPECT_EQ(count, kThreads * kLines);
}

} // namespace

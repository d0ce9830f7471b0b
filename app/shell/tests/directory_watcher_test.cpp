// The directory watcher over a real folder: the actions of a create, rename and delete with
// their full paths, subfolders (those made later too), moves across the tree's edge, the
// queue limit with its one rescan notice, a watch in place once started, and a prompt end.
#include "shell/directory_watcher.h"

#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Notice = std::pair<int, std::string>;
using Clock = std::chrono::steady_clock;

class DirectoryWatcherTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        folder_ = home_.PathInside("data/watched/.keep");
        folder_.resize(folder_.size() - 6);
        outside_ = home_.PathInside("outside/.keep");
        outside_.resize(outside_.size() - 6);
    }

    static void Write(const std::string& path, const char* text = "x") {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file) << path;
        std::fputs(text, file);
        std::fclose(file);
    }

    // Takes notifications until `done` holds for what was taken, or the time-out.
    bool Collect(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            CString path;
            int action = 0;
            while (watcher_.Pop(path, action))
                heard_.emplace_back(action, path);
            if (done()) return true;
            if (Clock::now() > deadline) return false;
            std::this_thread::yield();
        }
    }
    bool Heard(int action, const std::string& path) const {
        for (const Notice& notice : heard_)
            if (notice.first == action && notice.second == path) return true;
        return false;
    }

    // Starts the watch: it is in place when the call returns.
    void Watch(BOOL subtree) {
        ASSERT_TRUE(watcher_.AddDirectory(folder_.c_str(), subtree, kDirectoryWatchFilter, 16384));
    }

    std::string folder_, outside_;
    CDirectoryWatcher watcher_{1000};
    std::vector<Notice> heard_;
};

TEST_F(DirectoryWatcherTest, CreateRenameAndDeleteGiveTheirActionsWithFullPaths) {
    Watch(FALSE);
    const std::string made = folder_ + "/metro.qxs", renamed = folder_ + "/county.qxs";
    Write(made);
    ASSERT_EQ(0, std::rename(made.c_str(), renamed.c_str()));
    ASSERT_EQ(0, std::remove(renamed.c_str()));
    ASSERT_TRUE(Collect([&] { return Heard(DIRECTORY_FILE_REMOVED, renamed); }));
    const std::vector<Notice> expected = {{DIRECTORY_FILE_ADDED, made},
                                          {DIRECTORY_FILE_MODIFIED, made},
                                          {DIRECTORY_FILE_RENAMED_OLD, made},
                                          {DIRECTORY_FILE_RENAMED_NEW, renamed},
                                          {DIRECTORY_FILE_REMOVED, renamed}};
    EXPECT_EQ(heard_, expected);
}

// The recordings catalog watches, then searches, and counts on the watch for whatever the
// search has passed by: a file made the moment the call returns is reported. Several rounds,
// since a worker that placed its watch late would lose only some of them.
TEST_F(DirectoryWatcherTest, ChangesMadeAsSoonAsTheWatchStartsAreReported) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CDirectoryWatcher watcher(100);
        const std::string sub = folder_ + "/r" + std::to_string(round);
        ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
        ASSERT_TRUE(watcher.AddDirectory(sub.c_str(), TRUE, kDirectoryWatchFilter, 16384));
        const std::string top = sub + "/top.qxs";
        Write(top);
        bool heard = false;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!heard && Clock::now() < deadline) {
            CString path;
            int action = 0;
            while (watcher.Pop(path, action))
                heard = heard || (action == DIRECTORY_FILE_ADDED && std::string(path) == top);
            std::this_thread::yield();
        }
        EXPECT_TRUE(heard) << top;
    }
}

TEST_F(DirectoryWatcherTest, SubfoldersAreWatchedAlsoThoseMadeLater) {
    ASSERT_EQ(0, mkdir((folder_ + "/old").c_str(), 0700));
    Watch(TRUE);
    const std::string inOld = folder_ + "/old/a.qxs";
    Write(inOld);
    // A folder made while the watch runs, with a folder of its own below it.
    ASSERT_EQ(0, mkdir((folder_ + "/new").c_str(), 0700));
    ASSERT_EQ(0, mkdir((folder_ + "/new/deep").c_str(), 0700));
    const std::string deep = folder_ + "/new/deep/b.qxs";
    Write(deep);
    EXPECT_TRUE(Collect([&] {
        return Heard(DIRECTORY_FILE_ADDED, inOld) && Heard(DIRECTORY_FILE_ADDED, deep);
    })) << heard_.size()
        << " notices";
    for (const Notice& notice : heard_)
        EXPECT_NE(notice.first, DIRECTORY_RESCAN);
}

TEST_F(DirectoryWatcherTest, MovesAcrossTheTreesEdgeAreRemovalsAndAdditions) {
    Watch(TRUE);
    const std::string inside = folder_ + "/trunk.qxs", away = outside_ + "/trunk.qxs";
    Write(away);
    ASSERT_EQ(0, std::rename(away.c_str(), inside.c_str()));
    ASSERT_TRUE(Collect([&] { return Heard(DIRECTORY_FILE_ADDED, inside); }));
    ASSERT_EQ(0, std::rename(inside.c_str(), away.c_str()));
    ASSERT_TRUE(Collect([&] { return Heard(DIRECTORY_FILE_REMOVED, inside); }));
    const std::vector<Notice> expected = {{DIRECTORY_FILE_ADDED, inside}, {DIRECTORY_FILE_REMOVED, inside}};
    EXPECT_EQ(heard_, expected);
}

TEST_F(DirectoryWatcherTest, TheLimitKeepsTheFirstInOrderThenOneRescanNotice) {
    CDirectoryWatcher small(3);
    CString path;
    int action = -1;
    EXPECT_EQ(small.Pop(path, action), 0) << "nothing queued";
    for (int i = 0; i < 6; ++i)
        small.Push(DIRECTORY_FILE_ADDED, "f" + std::to_string(i));
    small.Push(DIRECTORY_RESCAN, "");
    std::vector<Notice> popped;
    while (small.Pop(path, action))
        popped.emplace_back(action, path);
    const std::vector<Notice> expected = {{DIRECTORY_FILE_ADDED, "f0"},
                                          {DIRECTORY_FILE_ADDED, "f1"},
                                          {DIRECTORY_FILE_ADDED, "f2"},
                                          {DIRECTORY_RESCAN, ""}};
    EXPECT_EQ(popped, expected);
    // The queue is whole again: new changes are kept, and a new loss gives a new notice.
    for (int i = 0; i < 4; ++i)
        small.Push(DIRECTORY_FILE_REMOVED, "g" + std::to_string(i));
    popped.clear();
    while (small.Pop(path, action))
        popped.emplace_back(action, path);
    ASSERT_EQ(popped.size(), 4u);
    EXPECT_EQ(popped[2], Notice(DIRECTORY_FILE_REMOVED, "g2"));
    EXPECT_EQ(popped[3].first, DIRECTORY_RESCAN);
}

TEST_F(DirectoryWatcherTest, TerminateEndsTheWorkerAtOnceAndTheWatchCanStartAgain) {
    Watch(TRUE);
    const auto start = Clock::now();
    watcher_.Terminate();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(watcher_.IsWatching());
    watcher_.Terminate(); // nothing to end

    Watch(FALSE);
    EXPECT_TRUE(watcher_.IsWatching());
    const auto again = Clock::now();
    {
        CDirectoryWatcher destroyed(10);
        ASSERT_TRUE(destroyed.AddDirectory(folder_.c_str(), TRUE, kDirectoryWatchFilter, 16384));
    }
    EXPECT_LT(Clock::now() - again, std::chrono::seconds(2));
}

TEST_F(DirectoryWatcherTest, AFolderThatCannotBeOpenedIsNotWatched) {
    ASSERT_TRUE(watcher_.AddDirectory((folder_ + "/missing").c_str(), TRUE, kDirectoryWatchFilter, 16384));
    Watch(FALSE); // the worker goes on with the folder that exists
    EXPECT_TRUE(heard_.empty());
}

} // namespace

#include "win/path_walk.h"

#include "win/file_kit.h"

#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A tree of the user's: "mine" (closed), "open" (0777, no sticky bit), "sticky" (01777), "elsewhere"
// (closed, a folder of the user's that links lead to, holding "x").
class PathWalk : public TemporaryHomeTest {
protected:
    void SetUp() override {
        for (const auto& [folder, mode] :
             {std::pair{mine_, 0700}, {open_, 0777}, {sticky_, 01777}, {elsewhere_, 0700}}) {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(chmod(folder.c_str(), mode_t(mode)), 0);
        }
        std::ofstream(elsewhere_ + "/x") << "the user's";
    }
    // A link at `path` to `target`, another user's when `foreign` (only root can give it away).
    void Link(const std::string& target, const std::string& path, bool foreign = false) {
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        if (foreign) {
            ASSERT_EQ(lchown(path.c_str(), 4242, 4242), 0);
        }
    }
    const std::string root_ = home_.Root();
    const std::string mine_ = root_ + "/mine", open_ = root_ + "/open", sticky_ = root_ + "/sticky",
                      elsewhere_ = root_ + "/elsewhere";
};

// The user's own links are followed as the system follows them, at a folder's name and at the
// last name, relative and absolute, in chains and with ".." after them; the walk ends in the
// folder where the file really is.
TEST_F(PathWalk, TheUsersOwnLinksAreFollowedAsTheSystemFollowsThem) {
    Link(elsewhere_, mine_ + "/to-elsewhere");
    Link("../elsewhere/x", mine_ + "/to-x");
    Link("to-x", mine_ + "/chain");
    Link(elsewhere_ + "/x", sticky_ + "/mine-in-sticky");
    const struct {
        std::string path;
        std::string folder, name;
    } cases[] = {
        {mine_ + "/to-elsewhere/x", elsewhere_, "x"},
        {mine_ + "/to-elsewhere/new", elsewhere_, "new"},
        {mine_ + "/to-x", elsewhere_, "x"},
        {mine_ + "/chain", elsewhere_, "x"},
        {mine_ + "/to-elsewhere/../mine/y", mine_, "y"},
        {sticky_ + "/mine-in-sticky", elsewhere_, "x"},
        {open_ + "/plain", open_, "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WalkedPath at;
        ASSERT_TRUE(WalkPath(c.path, &at)) << WalkRefusalWords(at);
        EXPECT_EQ(at.FolderPath(), c.folder);
        EXPECT_EQ(at.Name(), c.name);
        struct stat reached {
        }, expected{};
        ASSERT_EQ(fstat(at.Folder(), &reached), 0);
        ASSERT_EQ(stat(c.folder.c_str(), &expected), 0);
        EXPECT_EQ(reached.st_ino, expected.st_ino) << "the descriptor holds that very folder";
    }
}

// A link that another user made, or that lies in a folder others may change, is refused wherever
// it is on the path: nothing is made where it leads, even with folders to make, and the open
// folder named is the one that holds the link.
TEST_F(PathWalk, ALinkSomeoneElseCouldHavePutOnTheWayIsRefused) {
    const bool root = geteuid() == 0;
    Link(elsewhere_, open_ + "/sub");
    Link(elsewhere_ + "/x", open_ + "/name");
    Link(elsewhere_, mine_ + "/theirs", root);
    Link(elsewhere_, sticky_ + "/theirs", root);
    const std::string openWhy = "the folder \"" + open_ + "\" can be changed by other users";
    const struct {
        std::string path;
        std::string refusal;
        std::string openFolder;
        bool needsRoot;
    } cases[] = {
        {open_ + "/sub/x", "the symbolic link \"" + open_ + "/sub\" is not followed: " + openWhy, open_,
         false},
        {open_ + "/sub/new/deeper/y", "the symbolic link \"" + open_ + "/sub\" is not followed: " + openWhy,
         open_, false},
        {open_ + "/name", "the symbolic link \"" + open_ + "/name\" is not followed: " + openWhy, open_,
         false},
        {mine_ + "/theirs/x", "the symbolic link \"" + mine_ + "/theirs\" belongs to another user", "", true},
        {sticky_ + "/theirs/new", "the symbolic link \"" + sticky_ + "/theirs\" belongs to another user", "",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.needsRoot && !root) continue;
        for (const unsigned flags : {0u, unsigned(WALK_MAKE_FOLDERS)}) {
            WalkedPath at;
            errno = 0;
            EXPECT_FALSE(WalkPath(c.path, &at, flags));
            EXPECT_EQ(errno, ELOOP);
            EXPECT_EQ(WalkRefusalWords(at), c.refusal);
            EXPECT_EQ(at.OpenFolder(), c.openFolder);
            EXPECT_EQ(at.Folder(), -1);
        }
    }
    EXPECT_FALSE(Exists(elsewhere_ + "/new")) << "nothing is made where a refused link leads";
    // The name itself, for removing or moving it, is no link followed.
    WalkedPath at;
    ASSERT_TRUE(WalkPath(open_ + "/name", &at, WALK_LAST_NAME_ITSELF)) << WalkRefusalWords(at);
    EXPECT_EQ(at.FolderPath(), open_);
    EXPECT_EQ(at.Name(), "name");
    EXPECT_EQ(at.OpenFolder(), open_);
    EXPECT_EQ(OpenToOthersWords(at.OpenFolderWhy(), "the folder", at.OpenFolder()), openWhy);
}

// Folders made on the way are made in the folder just judged, private; a name that is no folder,
// a missing folder, a path that names no file and a loop of links each answer their own error.
TEST_F(PathWalk, FoldersAreMadeWhereJudgedAndEachFailureSaysWhy) {
    const mode_t previous = umask(022);
    WalkedPath at;
    const bool made = WalkPath(mine_ + "/a/b/c.txt", &at, WALK_MAKE_FOLDERS);
    umask(previous);
    ASSERT_TRUE(made) << WalkRefusalWords(at);
    EXPECT_EQ(at.FolderPath(), mine_ + "/a/b");
    struct stat info {};
    ASSERT_EQ(stat((mine_ + "/a/b").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_FALSE(Exists(mine_ + "/a/b/c.txt")) << "the last name is the caller's to make";
    ASSERT_TRUE(MakeFolders(mine_ + "/d/e"));
    ASSERT_EQ(stat((mine_ + "/d/e").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    Link("loop-b", mine_ + "/loop-a");
    Link("loop-a", mine_ + "/loop-b");
    const struct {
        std::string path;
        int error;
        std::string refusal;
    } cases[] = {
        {elsewhere_ + "/x/y", ENOTDIR, "\"" + elsewhere_ + "/x\" is not a folder"},
        {mine_ + "/missing/y", ENOENT, "the folder \"" + mine_ + "/missing\" is not there"},
        {mine_ + "/loop-a", ELOOP, ""},
        {"/", EISDIR, ""},
        {mine_ + "/..", EISDIR, ""},
        {"", ENOENT, "no file is named"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WalkedPath failed;
        errno = 0;
        EXPECT_FALSE(WalkPath(c.path, &failed));
        EXPECT_EQ(errno, c.error);
        if (!c.refusal.empty()) {
            EXPECT_EQ(WalkRefusalWords(failed), c.refusal);
        }
    }
}

// Another user swapped two of the user's own folders in a folder others may write, each
// holding a link of the user's to a private folder: a path through that folder reaches whatever
// they put under its name, so nothing is written, made or moved through it. The file's own name
// may still lie in it.
TEST_F(PathWalk, NothingIsReachedThroughAFolderOthersMayChange) {
    const std::string privateA = root_ + "/private-a", privateB = root_ + "/private-b";
    for (const std::string& folder : {open_ + "/a", open_ + "/b", privateA, privateB})
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Link(privateA, open_ + "/a/x");
    Link(privateB, open_ + "/b/x");
    // The swap: "a" now names the folder that was "b".
    ASSERT_EQ(rename((open_ + "/a").c_str(), (open_ + "/c").c_str()), 0);
    ASSERT_EQ(rename((open_ + "/b").c_str(), (open_ + "/a").c_str()), 0);
    const std::string refusal = "the folder \"" + open_ + "/a\" is not used: the folder \"" + open_ +
                                "\" can be changed by other users";
    EXPECT_FALSE(WriteFileAtomically(open_ + "/a/x/file", "the user's"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(LastAtomicWriteFailure(), refusal);
    EXPECT_LT(OpenRegularFile(open_ + "/a/x/log", O_WRONLY | O_APPEND | O_CREAT), 0);
    EXPECT_FALSE(MakeFolders(open_ + "/a/x/deeper"));
    EXPECT_FALSE(MakeFolders(open_ + "/new/deeper")) << "nor is a folder made there to be passed";
    EXPECT_FALSE(Exists(open_ + "/new"));
    WalkedPath at;
    EXPECT_FALSE(WalkPath(open_ + "/a/x/file", &at));
    EXPECT_EQ(at.OpenFolder(), open_);
    EXPECT_EQ(at.OpenFolderWhy(), OpenToOthers::kOthersMayWrite);
    for (const std::string& folder : {privateA, privateB}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_nlink, 2u) << folder << " holds nothing";
        EXPECT_FALSE(Exists(folder + "/file"));
    }
    EXPECT_TRUE(WriteFileAtomically(open_ + "/file", "the user's")) << LastAtomicWriteFailure();
    // A folder others may write with the sticky bit keeps each entry its owner's: passed.
    EXPECT_TRUE(MakeFolders(sticky_ + "/in")) << LastAtomicWriteFailure();
    EXPECT_TRUE(WriteFileAtomically(sticky_ + "/in/file", "x")) << LastAtomicWriteFailure();
}

// However many folders are missing, each is made in turn.
TEST_F(PathWalk, ManyMissingFoldersAreMade) {
    std::string deep = mine_;
    for (int i = 0; i < 20; ++i)
        deep += "/" + std::to_string(i);
    ASSERT_TRUE(MakeFolders(deep)) << LastAtomicWriteFailure();
    struct stat info {};
    ASSERT_EQ(stat(deep.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

} // namespace

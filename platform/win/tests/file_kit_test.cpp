#include "win/file_kit.h"
#include "win/write_rule.h"

#include "testing/profile_faults.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

// What the tests read back is small: the bound only keeps a fault from reading without end.
constexpr size_t kTestReadLimit = size_t(64) << 20;

class AtomicFile : public TemporaryHomeTest {
protected:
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
        return info.st_mode & 07777;
    }
};

TEST_F(AtomicFile, WritesReplacesAndReadsBackEveryByte) {
    const std::string path = home_.Root() + "/data.bin";
    const std::string first = "first\0with a NUL\r\n"s;
    ASSERT_TRUE(WriteFileAtomically(path, first));
    std::string read;
    ASSERT_TRUE(ReadWholeFile(path, read, kTestReadLimit));
    EXPECT_EQ(read, first);

    std::string big(300'000, 'x');
    big[123'456] = '\0';
    ASSERT_TRUE(WriteFileAtomically(path, big));
    ASSERT_TRUE(ReadWholeFile(path, read, kTestReadLimit));
    EXPECT_EQ(read, big);

    ASSERT_TRUE(WriteFileAtomically(path, ""));
    ASSERT_TRUE(ReadWholeFile(path, read, kTestReadLimit));
    EXPECT_EQ(read, "");
    EXPECT_EQ(Names(), std::vector<std::string>{"data.bin"}); // no temporary file left
}

// A folder that takes no new file is named in the reason: "Permission denied" alone leaves the
// operator guessing which of the path's folders refused. Root writes anywhere, so it meets the
// refusal on a read-only mount instead.
TEST_F(AtomicFile, AFolderThatTakesNoNewFileIsNamed) {
    const std::string folder = home_.Root() + "/locked";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string why;
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        why = std::strerror(EACCES);
    } else {
        if (mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            GTEST_SKIP() << "no read-only mount: " << std::strerror(errno);
        why = std::strerror(EROFS);
    }
    EXPECT_FALSE(WriteFileAtomically(folder + "/Veltrim.ini", "[Settings]\n"));
    const std::string failure = LastAtomicWriteFailure();
    if (geteuid() != 0)
        chmod(folder.c_str(), 0755);
    else
        umount(folder.c_str());
    EXPECT_EQ(failure, "the folder \"" + folder + "\" takes no new file (" + why + ")");
}

// Renaming over a file needs only the folder's permission: a file made read-only would be
// replaced all the same. It is refused instead, and the file keeps every byte and its mode.
TEST_F(AtomicFile, AReadOnlyFileIsNotReplaced) {
    for (mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0440)}) {
        SCOPED_TRACE(mode);
        const std::string path = home_.Root() + "/Veltrim.ini";
        ASSERT_TRUE(WriteFileAtomically(path, "[Kept]\nA=1\n"));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_FALSE(WriteFileAtomically(path, "[Other]\n"));
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(LastAtomicWriteFailure(), "the file \"" + path + "\" is read-only");
        std::string read;
        ASSERT_TRUE(ReadWholeFile(path, read, kTestReadLimit));
        EXPECT_EQ(read, "[Kept]\nA=1\n");
        EXPECT_EQ(Mode(path), mode);
        EXPECT_EQ(Names(), std::vector<std::string>{"Veltrim.ini"}); // no temporary left
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
}

TEST_F(AtomicFile, NewFileFollowsUmaskAndReplacedFileKeepsItsMode) {
    const std::string fresh = home_.Root() + "/fresh";
    mode_t previous = umask(022);
    bool written = WriteFileAtomically(fresh, "a");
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
        errno = 0;
        EXPECT_FALSE(WriteFileAtomically(c.path, "new")) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        std::string read = "stale";
        EXPECT_FALSE(ReadWholeFile(c.path, read, kTestReadLimit)) << c.path;
        EXPECT_EQ(read, "") << c.path;
    }
    std::string read;
    ASSERT_TRUE(ReadWholeFile(file, read, kTestReadLimit));
    EXPECT_EQ(read, "kept");
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file", "folder"}));
}

} // namespace

namespace {

mode_t observed_mode = 0;
void ObserveTemporary(int fd) {
    struct stat info {};
    observed_mode = fstat(fd, &info) == 0 ? (info.st_mode & 07777) : 07777;
}

// A pid that no process holds: a child that has already been reaped.
pid_t DeadPid() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST_F(AtomicFile, ThePrivateTemporaryHasTheFinalModeBeforeItsFirstByte) {
    SetTemporaryFileObserver(ObserveTemporary);
    struct Case {
        const char* name;
        mode_t existing; // 0: a new file
        mode_t new_file_mode;
        mode_t expected;
    } cases[] = {
        {"secret.ini", 0600, 0666, 0600},
        {"new.ini", 0, 0600, 0600},
        {"shared.txt", 0644, 0600, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = home_.Root() + "/" + c.name;
        if (c.existing) {
            ASSERT_TRUE(WriteFileAtomically(path, "old"));
            ASSERT_EQ(chmod(path.c_str(), c.existing), 0);
        }
        observed_mode = 07777;
        ASSERT_TRUE(WriteFileAtomically(path, "Password={protected:2}...", c.new_file_mode));
        EXPECT_EQ(observed_mode, c.expected) << "the temporary file when its contents start";
        EXPECT_EQ(Mode(path), c.expected);
    }
    SetTemporaryFileObserver(nullptr);
}

TEST_F(AtomicFile, ALinkKeepsPointingAtTheFileThatReceivesTheChanges) {
    const std::string real = home_.Root() + "/real.ini";
    const std::string link = home_.Root() + "/link.ini";
    ASSERT_TRUE(WriteFileAtomically(real, "one"));
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(link, "two"));
    struct stat info {};
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was not replaced by a regular file";
    std::string read;
    ASSERT_TRUE(ReadWholeFile(real, read, kTestReadLimit));
    EXPECT_EQ(read, "two");
}

TEST_F(AtomicFile, ALinkOfAnotherUserIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
    const std::string real = home_.Root() + "/real.ini";
    const std::string link = home_.Root() + "/link.ini";
    ASSERT_TRUE(WriteFileAtomically(real, "one"));
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 65534, gid_t(-1)), 0);
    EXPECT_FALSE(WriteFileAtomically(link, "two"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(LastAtomicWriteFailure(), "the symbolic link \"" + link + "\" belongs to another user");
    std::string read;
    ASSERT_TRUE(ReadWholeFile(real, read, kTestReadLimit));
    EXPECT_EQ(read, "one");
    ASSERT_EQ(lchown(link.c_str(), 0, gid_t(-1)), 0) << "root's links are followed";
    EXPECT_TRUE(WriteFileAtomically(link, "three"));
    EXPECT_EQ(LastAtomicWriteFailure(), "");
}

// Behind the user's link, a file of the user's open to everybody (left so by another program)
// took the target's place: the next write with a limit leaves a file nobody else may write.
TEST_F(AtomicFile, AModeLimitHoldsForAFileSwappedInBehindALink) {
    const std::string real = home_.Root() + "/real.conf";
    const std::string link = home_.Root() + "/link.conf";
    ASSERT_EQ(symlink("real.conf", link.c_str()), 0);
    struct Case {
        const char* what;
        mode_t swapped; // the mode of the file found behind the link
        mode_t limit;
        mode_t expected;
    } cases[] = {
        {"open to all, limited", 0666, 0600, 0600},
        {"group-writable, limited", 0660, 0600, 0600},
        {"private, limited", 0600, 0600, 0600},
        {"open to all, no limit", 0666, 07777, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileAtomically(real, "theirs"));
        ASSERT_EQ(chmod(real.c_str(), c.swapped), 0);
        ASSERT_TRUE(WriteFileAtomically(link, "ours", 0600, c.limit));
        EXPECT_EQ(Mode(real), c.expected);
        struct stat info {};
        ASSERT_EQ(lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
        ASSERT_EQ(stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, geteuid()) << "the new file is the user's";
        std::string read;
        ASSERT_TRUE(ReadWholeFile(link, read, kTestReadLimit));
        EXPECT_EQ(read, "ours");
    }
    // A new file is held to the limit too, whatever mode it asks for.
    const std::string fresh = home_.Root() + "/fresh.conf";
    const mode_t previous = umask(0);
    const bool written = WriteFileAtomically(fresh, "new", 0666, 0600);
    umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(Mode(fresh), 0600u);
}

TEST_F(AtomicFile, EveryWriteRemovesTheTemporariesItsDeadPredecessorsLeft) {
    const std::string path = home_.Root() + "/list.sl";
    const std::string dead = "list.sl.tmp." + std::to_string(DeadPid()) + ".0.0badf00d";
    const std::string alive = "list.sl.tmp." + std::to_string(getppid()) + ".0.0badf00d";
    for (const std::string& name : {dead, alive})
        ASSERT_TRUE(WriteFileAtomically(home_.Root() + "/" + name, "left over"));
    ASSERT_TRUE(WriteFileAtomically(path, "saved"));
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"list.sl", alive}));
}

TEST_F(AtomicFile, TemporariesOfProcessesThatAreGoneAreRemoved) {
    const std::string path = home_.Root() + "/Veltrim.ini";
    ASSERT_TRUE(WriteFileAtomically(path, "kept"));
    const std::string dead = "Veltrim.ini.tmp." + std::to_string(DeadPid()) + ".0.0badf00d";
    const std::string alive = "Veltrim.ini.tmp." + std::to_string(getppid()) + ".0.0badf00d";
    const std::string other = "Other.ini.tmp." + std::to_string(DeadPid()) + ".0.0badf00d";
    // One of the same form that another user made is theirs: it stays.
    const std::string theirs = "Veltrim.ini.tmp." + std::to_string(DeadPid()) + ".1.0badf00d";
    for (const std::string& name : {dead, alive, other, theirs})
        ASSERT_TRUE(WriteFileAtomically(home_.Root() + "/" + name, "left over"));
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((home_.Root() + "/" + theirs).c_str(), 4242, 4242), 0);
    }
    RemoveStaleTemporaries(path);
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"Other.ini.tmp." + other.substr(14), "Veltrim.ini", alive};
    if (root) expected.push_back(theirs);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

} // namespace

namespace {

// The kit's ways of writing, each answering whether it did.
struct KitWrite {
    const char* what;
    std::function<bool(const std::string& path)> write;
    bool needsFile; // acts on a file that is there
};

const KitWrite kKitWrites[] = {
    {"a whole file", [](const std::string& path) { return WriteFileAtomically(path, "ours"); }, false},
    {"a new whole file", [](const std::string& path) { return WriteNewFileAtomically(path, "ours"); }, false},
    {"an append",
     [](const std::string& path) {
         const int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT);
         if (fd < 0) return false;
         const bool written = write(fd, "ours", 4) == 4;
         close(fd);
         return written;
     },
     false},
    {"a folder", [](const std::string& path) { return MakeFolders(path + "/deeper"); }, false},
    {"a removal", [](const std::string& path) { return RemoveFile(path); }, true},
    {"a move", [](const std::string& path) { return RenameWithoutReplacing(path, path + ".moved"); }, true},
};

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A link at a folder's name on the way is judged as one at the file's name: in a folder others
// may change (or another user's), every way of writing is refused and nothing is made, changed,
// moved or removed where it leads; the user's own link in the user's own folder is followed by
// every one of them.
TEST_F(AtomicFile, ALinkAtAFolderOnTheWayIsFollowedOnlyAsTheUsersOwn) {
    const std::string root = home_.Root();
    const std::string open = root + "/open", mine = root + "/mine", elsewhere = root + "/elsewhere";
    for (const std::string& folder : {open, mine, elsewhere})
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (open + "/sub").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (mine + "/to").c_str()), 0);
    std::vector<std::string> refusedVia = {open + "/sub"};
    if (geteuid() == 0) {
        ASSERT_EQ(symlink(elsewhere.c_str(), (mine + "/theirs").c_str()), 0);
        ASSERT_EQ(lchown((mine + "/theirs").c_str(), 4242, 4242), 0);
        refusedVia.push_back(mine + "/theirs");
    }
    int n = 0;
    for (const KitWrite& w : kKitWrites) {
        SCOPED_TRACE(w.what);
        const std::string name = "f" + std::to_string(++n);
        if (w.needsFile) {
            ASSERT_TRUE(WriteFileAtomically(elsewhere + "/" + name, "the user's"));
        }
        const std::vector<std::string> before = NamesIn(elsewhere);
        for (const std::string& via : refusedVia) {
            SCOPED_TRACE(via);
            errno = 0;
            EXPECT_FALSE(w.write(via + "/" + name));
            EXPECT_EQ(errno, ELOOP);
            EXPECT_NE(LastAtomicWriteFailure().find("the symbolic link \"" + via + "\""), std::string::npos)
                << LastAtomicWriteFailure();
            EXPECT_EQ(NamesIn(elsewhere), before) << "nothing made, moved or removed where the link leads";
            if (w.needsFile) {
                std::string kept;
                ASSERT_TRUE(ReadWholeFile(elsewhere + "/" + name, kept, kTestReadLimit));
                EXPECT_EQ(kept, "the user's");
            }
        }
        EXPECT_TRUE(w.write(mine + "/to/" + name)) << LastAtomicWriteFailure();
        EXPECT_NE(NamesIn(elsewhere), before) << "done where the user's own link leads";
    }
    std::string read;
    ASSERT_TRUE(ReadWholeFile(elsewhere + "/f1", read, kTestReadLimit));
    EXPECT_EQ(read, "ours");
    struct stat info {};
    ASSERT_EQ(lstat((mine + "/to").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
}

// A nearly full disk, a file-size limit, a read-only file and a removed folder: the write
// answers failure, the old file keeps every byte and a new file leaves nothing under its name;
// once the fault is gone the same write is whole.
TEST_F(AtomicFile, FaultsLeaveTheOldFileWholeOrTheNewOneWhole) {
    const std::string folder = home_.Root() + "/faults";
    const std::string path = folder + "/Veltrim.conf";
    const std::string fresh = folder + "/fresh.conf";
    const std::string old = "[Settings]\nKept=1\n";
    const std::string large(20000, 'n');
    std::optional<SmallFilesystem> disk;
    for (const ProfileFault& fault : ProfileFaults(disk, 4096)) {
        SCOPED_TRACE(fault.what);
        ASSERT_TRUE(MakeFolders(folder));
        if (!fault.prepare(folder)) continue;
        ASSERT_TRUE(WriteFileAtomically(path, old));
        fault.make(folder);
        // A read-only file refuses a new file only under its own name.
        const bool readOnly = fault.reason == std::string("is read-only");
        const bool replaced = WriteFileAtomically(path, large);
        const std::string replaceFailure = LastAtomicWriteFailure();
        const bool made = WriteNewFileAtomically(readOnly ? path : fresh, large);
        std::string kept, leftFresh;
        const bool oldThere = ReadWholeFile(path, kept, kTestReadLimit);
        const bool freshThere = ReadWholeFile(fresh, leftFresh, kTestReadLimit);
        const std::vector<std::string> names = NamesIn(folder);
        fault.undo(folder);
        EXPECT_FALSE(replaced);
        EXPECT_FALSE(made);
        EXPECT_NE(replaceFailure.find(fault.reason == std::string("cannot be made again") ? "is not a folder"
                                                                                          : fault.reason),
                  std::string::npos)
            << replaceFailure;
        EXPECT_FALSE(freshThere) << "nothing under the new name";
        if (oldThere) {
            EXPECT_EQ(kept, old) << "the old file keeps every byte";
            for (const std::string& name : names)
                EXPECT_EQ(name.find(".tmp."), std::string::npos) << "no temporary left: " << name;
        }
        if (disk) {
            // The space is back: the same writes are whole.
            EXPECT_TRUE(WriteFileAtomically(path, large)) << LastAtomicWriteFailure();
            EXPECT_TRUE(WriteNewFileAtomically(fresh, large)) << LastAtomicWriteFailure();
            for (const std::string& written : {path, fresh}) {
                ASSERT_TRUE(ReadWholeFile(written, kept, kTestReadLimit));
                EXPECT_EQ(kept, large);
            }
        }
        disk.reset();
        RemoveFile(path);
        RemoveFile(fresh);
    }
}

// A file written in pieces replaces the old one only once it is whole: a fault part way (a nearly
// full disk, a file-size limit, the file made read-only, the folder removed), an abandon, or a
// writer that ends without its commit leaves the old file with every byte and no temporary. The
// words are the whole-file writer's, and every later step answers with them.
TEST_F(AtomicFile, AFileWrittenInPiecesReplacesTheOldOneOnlyWhole) {
    const std::string folder = home_.Root() + "/faults";
    const std::string path = folder + "/Veltrim.conf";
    const std::string old = "[Settings]\nKept=1\n";
    const std::string piece(1000, 'p');
    constexpr int kPieces = 64;
    struct Case {
        std::optional<ProfileFault> fault; // made after the first piece
        const char* what;
        const char* words;
        bool commits; // the writer reaches its commit
    };
    std::optional<SmallFilesystem> disk;
    std::vector<Case> cases;
    for (const ProfileFault& fault : ProfileFaults(disk, 4096))
        cases.push_back({fault, fault.what,
                         fault.reason == "cannot be made again"s ? strerror(ENOENT) : fault.reason, true});
    cases.push_back({std::nullopt, "abandoned", "", false});
    cases.push_back({std::nullopt, "ended without a commit", "", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeFolders(folder));
        if (c.fault && !c.fault->prepare(folder)) continue;
        ASSERT_TRUE(WriteFileAtomically(path, old));
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        bool appended = true, committed = false, again = true;
        std::string failure, laterFailure;
        {
            AtomicFileWriter writer;
            ASSERT_TRUE(writer.Open(path)) << LastAtomicWriteFailure();
            ASSERT_TRUE(writer.Append(piece)) << LastAtomicWriteFailure();
            if (c.fault) c.fault->make(folder);
            for (int i = 1; i < kPieces && appended; ++i)
                appended = writer.Append(piece);
            if (c.what == "abandoned"s) writer.Abandon();
            if (c.commits) {
                committed = writer.Commit();
                failure = LastAtomicWriteFailure();
                again = writer.Append(piece) || writer.Commit();
                laterFailure = LastAtomicWriteFailure();
            }
        }
        std::string kept;
        const bool oldThere = ReadWholeFile(path, kept, kTestReadLimit);
        const std::vector<std::string> names = NamesIn(folder);
        const mode_t mode = oldThere ? Mode(path) : 0;
        if (c.fault) c.fault->undo(folder);
        disk.reset();
        EXPECT_FALSE(committed);
        if (c.commits) {
            EXPECT_NE(failure.find(c.words), std::string::npos) << failure;
            EXPECT_FALSE(again) << "a failed writer stays failed";
            EXPECT_EQ(laterFailure, failure);
        }
        // A removed folder takes the old file with it; wherever it is there, it is whole.
        if (c.fault && c.fault->reason == "cannot be made again"s) {
            EXPECT_FALSE(oldThere);
        } else {
            ASSERT_TRUE(oldThere);
            EXPECT_EQ(kept, old) << "the old file keeps every byte";
            EXPECT_EQ(mode & 0777, c.fault && c.fault->reason == "is read-only"s ? 0444u : 0640u);
        }
        for (const std::string& name : names)
            EXPECT_EQ(name.find(".tmp."), std::string::npos) << "no temporary left: " << name;
        RemoveFile(path);
    }
    // Without a fault the pieces make the file, which keeps the old one's mode.
    ASSERT_TRUE(MakeFolders(folder));
    ASSERT_TRUE(WriteFileAtomically(path, old));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    std::string whole;
    for (int i = 0; i < kPieces; ++i) {
        const std::string next = std::to_string(i) + piece;
        ASSERT_TRUE(writer.Append(next));
        whole += next;
    }
    ASSERT_TRUE(writer.Commit()) << LastAtomicWriteFailure();
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(LastAtomicWriteFailure(), "");
    std::string read;
    ASSERT_TRUE(ReadWholeFile(path, read, kTestReadLimit));
    EXPECT_EQ(read, whole);
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"Veltrim.conf"});
}

// Another user's file, wherever it lies, and where others may make names in the folder (with
// the sticky bit or without, or a folder of another user's) a hard link to a private file of
// the user's: nothing the user writes goes into either, by appending, emptying, rewriting,
// replacing, renaming over it or removing it, for root as for anyone; another user's file is
// not moved away from where others may make names either. Each keeps its name, its inode and
// every byte, and the failure names it with its owner or its other name. The user's own file
// there, and the user's own hard link in the user's own folder, are written; another user's
// file in the user's own closed folder may be set aside, whole.
TEST_F(AtomicFile, OnlyTheUsersOwnFileWithOneNameIsChangedWhereOthersMayWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    const std::string secrets = home_.Root() + "/secrets";
    ASSERT_EQ(mkdir(secrets.c_str(), 0700), 0);
    const std::string secret = secrets + "/secret";
    std::ofstream(secret) << "the user's secret\n";
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string otherOwner =
        getpwuid(65534) ? "(\"" + std::string(getpwuid(65534)->pw_name) + "\")" : "(user id 65534)";
    struct Folder {
        const char* what;
        mode_t mode;
        uid_t owner; // 0: the user's
    } folders[] = {
        {"sticky", 01777, 0},
        {"open", 0777, 0},
        {"another user's", 0755, 4242},
        {"private", 0700, 0},
    };
    struct Planted {
        const char* what;
        bool hardLink;
    } planted[] = {{"another user's file", false}, {"a hard link to the user's secret", true}};
    struct Change {
        const char* what;
        std::function<bool(const std::string&)> act;
        bool movesAway = false; // the file keeps its bytes under another name
    } changes[] = {
        {"appended to",
         [](const std::string& p) { return OpenRegularFile(p, O_WRONLY | O_APPEND | O_CREAT) >= 0; }},
        {"emptied", [](const std::string& p) { return OpenRegularFile(p, O_WRONLY | O_TRUNC) >= 0; }},
        {"rewritten", [](const std::string& p) { return OpenRegularFile(p, O_RDWR) >= 0; }},
        {"replaced", [](const std::string& p) { return WriteFileAtomically(p, "the user's"); }},
        {"removed", [](const std::string& p) { return RemoveFile(p); }},
        {"renamed over",
         [](const std::string& p) {
             const std::string mine = p + ".mine";
             return WriteFileAtomically(mine, "the user's") && RenameFile(mine, p);
         }},
        {"moved away", [](const std::string& p) { return RenameFile(p, p + ".moved"); }, true},
    };
    for (const Folder& f : folders) {
        const std::string folder = home_.Root() + "/" + f.what;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), f.mode), 0);
        if (f.owner) {
            ASSERT_EQ(chown(folder.c_str(), f.owner, f.owner), 0);
        }
        const bool othersMakeNames = f.mode != 0700 || f.owner;
        for (const Planted& p : planted) {
            for (const Change& c : changes) {
                const bool refused =
                    c.movesAway ? !p.hardLink && othersMakeNames : !p.hardLink || othersMakeNames;
                SCOPED_TRACE(std::string(f.what) + " folder, " + p.what + ", " + c.what);
                const std::string name = folder + "/scan.log";
                if (p.hardLink) {
                    ASSERT_EQ(link(secret.c_str(), name.c_str()), 0);
                } else {
                    std::ofstream(name) << "theirs\n";
                    ASSERT_EQ(chmod(name.c_str(), 0666), 0);
                    ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
                }
                struct stat before {};
                ASSERT_EQ(lstat(name.c_str(), &before), 0);
                const std::string contents = p.hardLink ? "the user's secret\n" : "theirs\n";
                errno = 0;
                const bool changed = c.act(name);
                if (!refused) {
                    EXPECT_TRUE(changed) << LastAtomicWriteFailure();
                } else {
                    EXPECT_FALSE(changed);
                    EXPECT_EQ(errno, EACCES);
                    const std::string told =
                        p.hardLink ? "the file \"" + name + "\" has 2 names, in the folder \"" + folder +
                                         "\" that others may write: it is left as it is"
                                   : "the file \"" + name + "\" belongs to another user " + otherOwner +
                                         ": it is left as it is";
                    EXPECT_EQ(LastAtomicWriteFailure(), told);
                    struct stat after {};
                    ASSERT_EQ(lstat(name.c_str(), &after), 0) << "the name stays";
                    EXPECT_EQ(after.st_ino, before.st_ino);
                    std::string read;
                    ASSERT_TRUE(ReadWholeFile(name, read, kTestReadLimit));
                    EXPECT_EQ(read, contents);
                }
                std::filesystem::remove_all(folder);
                ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
                ASSERT_EQ(chmod(folder.c_str(), f.mode), 0);
                if (f.owner) {
                    ASSERT_EQ(chown(folder.c_str(), f.owner, f.owner), 0);
                }
                // What the user's own link let through is put back for the next case.
                std::ofstream(secret, std::ios::trunc) << "the user's secret\n";
            }
        }
        // The user's own file with one name is written there as anywhere.
        const std::string mine = folder + "/mine.log";
        const int fd = OpenRegularFile(mine, O_WRONLY | O_APPEND | O_CREAT | O_TRUNC);
        ASSERT_GE(fd, 0) << LastAtomicWriteFailure();
        close(fd);
        EXPECT_TRUE(WriteFileAtomically(mine, "the user's")) << LastAtomicWriteFailure();
        EXPECT_TRUE(RemoveFile(mine)) << LastAtomicWriteFailure();
    }
}

// A folder others could write, closed to them by the program, is settled as it closes: what is
// not the user's own (another user's file, link and folder, a FIFO, a hard link to a private file
// of the user's) moves whole into a folder of the program's own there, told once; the user's own
// file, link and folder stay, and no write then reaches the private file through the hard link.
// A folder that was closed already when the program met it keeps the user's own hard links.
TEST_F(AtomicFile, AFolderClosedToOthersIsSettledAsItCloses) {
    static std::vector<std::string>* told = nullptr;
    std::vector<std::string> seen;
    told = &seen;
    SetSetAsideObserver(
        [](const std::string& folder, const std::string& aside, const std::vector<SetAsideEntry>& entries) {
            told->push_back(folder + " -> " + aside);
            for (const SetAsideEntry& entry : entries)
                told->push_back(entry.name + ": " + entry.what + (entry.setAside ? "" : " (left)"));
        });
    const bool root = geteuid() == 0;
    const std::string secret = home_.Root() + "/secret";
    ASSERT_TRUE(WriteFileAtomically(secret, "the user's secret\n", 0600));
    const std::string folder = home_.Root() + "/was-open";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    ASSERT_EQ(link(secret.c_str(), (folder + "/journal.qwj").c_str()), 0);
    ASSERT_EQ(mkfifo((folder + "/radio.log").c_str(), 0666), 0);
    std::ofstream(folder + "/mine.ini") << "the user's\n";
    ASSERT_EQ(symlink("mine.ini", (folder + "/my-link").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "/my-folder").c_str(), 0700), 0);
    std::vector<std::string> expected = {
        "journal.qwj: a file of yours with 2 names",
        "radio.log: a FIFO",
    };
    const std::string other =
        getpwuid(65534) ? "\"" + std::string(getpwuid(65534)->pw_name) + "\"" : "user id 65534";
    if (root) {
        std::ofstream(folder + "/Veltrim.ini.lock") << "";
        ASSERT_EQ(chown((folder + "/Veltrim.ini.lock").c_str(), 65534, 65534), 0);
        ASSERT_EQ(symlink(secret.c_str(), (folder + "/QtProject.conf").c_str()), 0);
        ASSERT_EQ(lchown((folder + "/QtProject.conf").c_str(), 65534, 65534), 0);
        ASSERT_EQ(mkdir((folder + "/logs").c_str(), 0777), 0);
        ASSERT_EQ(chown((folder + "/logs").c_str(), 65534, 65534), 0);
        expected.push_back("Veltrim.ini.lock: a file of " + other);
        expected.push_back("QtProject.conf: a symbolic link of " + other);
        expected.push_back("logs: a folder of " + other);
    }
    ASSERT_TRUE(CloseToOthers(folder));
    EXPECT_EQ(Mode(folder) & 0777, 0700u);
    ASSERT_FALSE(seen.empty());
    const std::string header = seen.front();
    ASSERT_EQ(header.rfind(folder + " -> " + folder + "/set-aside-", 0), 0u) << header;
    const std::string aside = header.substr(folder.size() + 4);
    std::vector<std::string> entries(seen.begin() + 1, seen.end());
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    for (const std::string& line : expected) {
        const std::string name = line.substr(0, line.find(':'));
        struct stat left {};
        EXPECT_NE(lstat((folder + "/" + name).c_str(), &left), 0) << name << " is gone from the folder";
        EXPECT_EQ(lstat((aside + "/" + name).c_str(), &left), 0) << name << " is set aside";
    }
    EXPECT_EQ(Mode(aside), 0700u);
    for (const char* mine : {"/mine.ini", "/my-link", "/my-folder"}) {
        struct stat kept {};
        EXPECT_EQ(lstat((folder + mine).c_str(), &kept), 0) << mine << " stays";
    }
    // The planted hard link no longer names the private file in the folder; the user's own file
    // there is written as anywhere.
    EXPECT_TRUE(WriteFileAtomically(folder + "/journal.qwj", "the user's journal\n"));
    std::string read;
    ASSERT_TRUE(ReadWholeFile(secret, read, kTestReadLimit));
    EXPECT_EQ(read, "the user's secret\n");
    if (root) {
        EXPECT_TRUE(WriteFileAtomically(folder + "/Veltrim.ini.lock", "")) << LastAtomicWriteFailure();
        EXPECT_TRUE(WriteFileAtomically(folder + "/QtProject.conf", "[mine]\n")) << LastAtomicWriteFailure();
        ASSERT_TRUE(ReadWholeFile(secret, read, kTestReadLimit));
        EXPECT_EQ(read, "the user's secret\n") << "the planted link is not followed";
    }
    // Closed now: a second close finds nothing to settle and tells nothing.
    seen.clear();
    ASSERT_TRUE(CloseToOthers(folder));
    EXPECT_TRUE(seen.empty());

    // A folder that was closed already keeps the user's own hard links the user's to write.
    const std::string closed = home_.Root() + "/closed";
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    ASSERT_EQ(link(secret.c_str(), (closed + "/copy").c_str()), 0);
    ASSERT_TRUE(CloseToOthers(closed));
    EXPECT_TRUE(seen.empty());
    const int fd = OpenRegularFile(closed + "/copy", O_WRONLY | O_APPEND);
    EXPECT_GE(fd, 0) << LastAtomicWriteFailure();
    if (fd >= 0) close(fd);
    SetSetAsideObserver(nullptr);
}

// A write acts on the name it judged. Between the judgement and the rename (a slow fsync stands
// there) someone makes the name that was free, or puts another entry in place of the user's own
// file: a hard link to a private file of the user's in a folder open to all, or, as root can
// arrange, another user's file in a sticky folder. The write is refused and names it; what
// they put there keeps its inode and every byte. An own file of one name that took the name
// meanwhile is judged again and replaced.
TEST_F(AtomicFile, AWriteActsOnTheNameItJudged) {
    const std::string secret = home_.Root() + "/secret";
    ASSERT_TRUE(WriteFileAtomically(secret, "the user's secret\n", 0600));
    static std::function<void()>* during = nullptr;
    std::function<void()> plant;
    during = &plant;
    SetTemporaryFileObserver([](int) {
        if (*during) (*during)();
    });
    struct Case {
        const char* what;
        mode_t folderMode;
        bool taken;   // the user's own file holds the name when it is judged
        bool another; // another user's file is planted (root only), else a hard link to the secret
        bool refused; // false: the user's own file of one name took the name
    } cases[] = {
        {"a free name, a hard link planted", 0777, false, false, true},
        {"the user's file, a hard link put in its place", 0777, true, false, true},
        {"a free name, another user's file planted", 01777, false, true, true},
        {"the user's file, another user's put in its place", 01777, true, true, true},
        {"a free name, the user's own file made meanwhile", 0777, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.another && geteuid() != 0) continue;
        const std::string folder = home_.Root() + "/shared";
        std::filesystem::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const std::string name = folder + "/scan.log";
        if (c.taken) std::ofstream(name) << "the user's old log\n";
        const std::string planted = c.another   ? "theirs\n"
                                    : c.refused ? "the user's secret\n"
                                                : "made meanwhile\n";
        plant = [&] {
            std::filesystem::remove(name);
            if (!c.refused) {
                std::ofstream(name) << planted;
            } else if (c.another) {
                std::ofstream(name) << planted;
                chmod(name.c_str(), 0666);
                chown(name.c_str(), 65534, 65534);
            } else {
                link(secret.c_str(), name.c_str());
            }
        };
        errno = 0;
        const bool wrote = WriteFileAtomically(name, "the user's new log\n");
        const int error = errno;
        const std::string failure = LastAtomicWriteFailure();
        plant = nullptr;
        std::string read;
        ASSERT_TRUE(ReadWholeFile(name, read, kTestReadLimit));
        if (!c.refused) {
            EXPECT_TRUE(wrote) << LastAtomicWriteFailure();
            EXPECT_EQ(read, "the user's new log\n");
            continue;
        }
        EXPECT_FALSE(wrote);
        EXPECT_EQ(error, EACCES);
        EXPECT_NE(failure.find("\"" + name + "\""), std::string::npos) << failure;
        EXPECT_EQ(read, planted);
        ASSERT_TRUE(ReadWholeFile(secret, read, kTestReadLimit));
        EXPECT_EQ(read, "the user's secret\n");
        struct stat info {};
        ASSERT_EQ(stat(secret.c_str(), &info), 0);
        EXPECT_EQ(info.st_nlink, c.another ? 1u : 2u) << "the hard link keeps its name";
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
                << "no temporary left";
    }
    SetTemporaryFileObserver(nullptr);
}

// A removal removes only the file it judged: what is put in its place between the judgement and
// the removal stays, under its name.
TEST_F(AtomicFile, ARemovalRemovesOnlyTheFileItJudged) {
    const std::string secret = home_.Root() + "/secret";
    ASSERT_TRUE(WriteFileAtomically(secret, "the user's secret\n", 0600));
    const std::string folder = home_.Root() + "/shared";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    static std::string* planted = nullptr;
    static std::string* secretPath = nullptr;
    std::string name = folder + "/scan.log";
    planted = &name;
    secretPath = const_cast<std::string*>(&secret);
    std::ofstream(name) << "the user's old log\n";
    SetJudgedNameObserver([](const std::string& path) {
        if (path != *planted) return;
        std::filesystem::remove(path);
        link(secretPath->c_str(), path.c_str());
    });
    errno = 0;
    EXPECT_FALSE(RemoveFile(name));
    SetJudgedNameObserver(nullptr);
    EXPECT_NE(errno, 0);
    struct stat info {};
    ASSERT_EQ(stat(secret.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u) << "the hard link put in its place keeps its name";
    struct stat atName {};
    ASSERT_EQ(lstat(name.c_str(), &atName), 0);
    EXPECT_EQ(atName.st_ino, info.st_ino);
    // Unhindered, the user's own file goes, and nothing of the kit's is left.
    ASSERT_EQ(unlink(name.c_str()), 0);
    std::ofstream(name) << "the user's old log\n";
    EXPECT_TRUE(RemoveFile(name)) << LastAtomicWriteFailure();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// What the kit makes is closed to others whatever the folder's default access list says: a new
// file by the atomic writers or by an open that creates it, and a new folder, keep no entry for
// the user the default list names.
TEST_F(AtomicFile, WhatTheKitMakesKeepsNoInheritedAccessList) {
    if (std::system("command -v setfacl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setfacl is missing: scripts/setup installs it";
    const std::string folder = home_.Root() + "/config";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    if (std::system(("setfacl -d -m u:4242:rw '" + folder + "'").c_str()) != 0)
        GTEST_SKIP() << "the file system keeps no access lists";
    const mode_t previous = umask(007);
    ASSERT_TRUE(WriteFileAtomically(folder + "/Veltrim.ini", "[Setup]\n"));
    ASSERT_TRUE(WriteNewFileAtomically(folder + "/new.ini", "[Setup]\n"));
    const int fd = OpenRegularFile(folder + "/radio.log", O_WRONLY | O_APPEND | O_CREAT, 0666);
    EXPECT_GE(fd, 0) << LastAtomicWriteFailure();
    if (fd >= 0) close(fd);
    ASSERT_TRUE(MakeFolders(folder + "/logs"));
    umask(previous);
    const int at = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    for (const char* made : {"Veltrim.ini", "new.ini", "radio.log", "logs"}) {
        SCOPED_TRACE(made);
        const std::string path = folder + "/" + made;
        char list[256];
        errno = 0;
        EXPECT_LT(lgetxattr(path.c_str(), "system.posix_acl_access", list, sizeof list), 0)
            << "no access list";
        EXPECT_EQ(errno, ENODATA);
        struct stat info {};
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_FALSE(OthersMayWrite(at, made, info));
    }
    close(at);
    // The user's own configuration made there is still the user's to write.
    EXPECT_TRUE(WriteFileAtomically(folder + "/Veltrim.ini", "[Setup]\nA=1\n")) << LastAtomicWriteFailure();
}

// A refusal names what holds the name as what it is: another user's folder, link or FIFO is not
// called a file.
TEST_F(AtomicFile, ARefusalNamesWhatHoldsTheName) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give an entry away";
    const std::string folder = home_.Root() + "/shared";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    const std::string other =
        getpwuid(65534) ? "\"" + std::string(getpwuid(65534)->pw_name) + "\"" : "user id 65534";
    struct Case {
        const char* what;
        std::function<int(const std::string&)> plant;
    } cases[] = {
        {"the folder", [](const std::string& p) { return mkdir(p.c_str(), 0777); }},
        {"the symbolic link", [](const std::string& p) { return symlink("elsewhere", p.c_str()); }},
        {"the FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0666); }},
        {"the file", [](const std::string& p) { return close(creat(p.c_str(), 0666)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = folder + "/scan.log";
        ASSERT_EQ(c.plant(name), 0);
        ASSERT_EQ(lchown(name.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(RemoveFile(name));
        EXPECT_EQ(LastAtomicWriteFailure(), std::string(c.what) + " \"" + name +
                                                "\" belongs to another user (" + other +
                                                "): it is left as it is");
        std::filesystem::remove(name);
    }
}

// A file opened to be emptied is emptied only once it is seen to be one the user may write.
TEST_F(AtomicFile, TruncatingOpensEmptyTheFile) {
    const std::string path = home_.Root() + "/file";
    ASSERT_TRUE(WriteFileAtomically(path, "old contents"));
    const int fd = OpenRegularFile(path, O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string read;
    ASSERT_TRUE(ReadWholeFile(path, read, kTestReadLimit));
    EXPECT_EQ(read, "");
}

// The kit tells of each folder others may change that a write meets, written or refused.
TEST_F(AtomicFile, TheOpenFolderMetOnTheWayIsTold) {
    static std::vector<std::string>* told = nullptr;
    std::vector<std::string> seen;
    told = &seen;
    SetOpenFolderObserver(
        [](const std::string& folder, const std::string& why) { told->push_back(folder + ": " + why); });
    const std::string open = home_.Root() + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    EXPECT_TRUE(WriteFileAtomically(open + "/file", "x"));
    EXPECT_FALSE(WriteFileAtomically(open + "/sub/file", "x"));
    EXPECT_TRUE(WriteFileAtomically(home_.Root() + "/closed", "x"));
    SetOpenFolderObserver(nullptr);
    const std::string words = open + ": the folder \"" + open + "\" can be changed by other users";
    EXPECT_EQ(seen, (std::vector<std::string>{words, words}));
}

} // namespace

// The file kit: the one way files are opened, read, written, made, moved and removed. Every path is reached
// by the walk of win/path_walk.h: a symbolic link anywhere on it (a folder's name or the file's own) is
// followed only when it is the user's own in a folder closed to others, and the write then acts on the folder
// the walk judged. Whole files go to a temporary file beside the target, flushed, then renamed over it, so a
// crash never leaves half a file.
//
// Wherever the folder is, the kit writes, appends to, empties, replaces, renames over or removes only
// a file of the user's own (the effective user's: root's own for root), and where anyone else may make names
// in its folder (its owner being another user, its mode or access list letting others write, the sticky bit
// notwithstanding), only one with no other name (no hard link to it). Anything else is left as it is and
// refused with EACCES, its name and owner told by LastAtomicWriteFailure. A folder the kit closes to others
// (CloseToOthers) while they could write it is settled as it closes: what they put there is set aside, so
// it holds only what the user owns, in this run and the next. Another user's file is moved (set aside under a
// new name, every byte kept) only out of the user's own closed folder.
#pragma once

#include "win/file_read.h"
#include "win/path_walk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// A replaced file keeps its permission bits; a new one gets `new_file_mode` less the umask.
// Either way no bit outside `mode_limit` stays: a file that must never be writable by others
// (0600) loses what someone else's file under the name had (0666).
// The temporary file is private (0600) from its creation and takes the final mode before
// anything is written to it, so a private file's contents are never readable by others, even
// after a crash. A link the walk follows keeps pointing at the file that receives the changes
// (its target is replaced); a link it refuses is left as it is and the write is refused (ELOOP).
// A file that is not the user's own, or is a hard link where others may write the folder, is
// never replaced (EACCES): someone made it first to catch what the user writes. The write acts
// on the name it judged: a name that was free is taken only while it still is, and one that was
// taken is replaced only while it holds the entry judged; whatever took it meanwhile is judged
// again. A file the kit makes keeps no access list from its folder's default one.
// The folder is synced after the rename so the new name survives a crash too. Temporaries that
// earlier writers of the file left behind when they died are removed first.
// false (and the target untouched) when any step fails; errno tells why, and
// LastAtomicWriteFailure() says it in words for a message.
bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t new_file_mode = 0666,
                         mode_t mode_limit = 07777);
// The same for a file that must not replace one: the whole file takes the name only while the
// name is free, else false with EEXIST and the name keeps what it holds.
bool WriteNewFileAtomically(const std::string& path, std::string_view contents, mode_t new_file_mode = 0666);
// The same atomic replacement for a file too large to hold whole: the contents come in pieces.
// Open judges the name and makes the private temporary beside it, Append adds a piece, Commit
// syncs it and renames it over the name as WriteFileAtomically does (modes, links and the rule
// for whose file is replaced the same; the file replaced is judged again at the Commit, as it may
// have changed while the pieces came). A failure at any step, an Abandon, or the writer's end
// without a Commit, removes the temporary and leaves the name as it was. Each step is false with
// errno and LastAtomicWriteFailure() as the whole-file writer's, so its steps belong on one
// thread; after a failure every later step is false with the same words.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::string& path, mode_t new_file_mode = 0666, mode_t mode_limit = 07777);
    bool Append(std::string_view piece);
    bool Commit();
    void Abandon();
    // Between a successful Open and its Commit or Abandon.
    bool IsOpen() const { return fd_ >= 0; }

private:
    friend bool WriteFileAtomically(const std::string&, std::string_view, mode_t, mode_t);
    friend bool WriteNewFileAtomically(const std::string&, std::string_view, mode_t);
    // Open's work; `replace` false takes the name only while it is free.
    bool Begin(const std::string& path, mode_t new_file_mode, mode_t mode_limit, bool replace);
    // Ends the write after a failed step: the temporary goes, the failure is kept for later steps.
    bool FailedStep();

    WalkedPath at_;
    std::string temporary_;
    int fd_ = -1;
    bool replace_ = true, replacing_ = false;
    struct stat original_ {};
    uint64_t size_ = 0;
    int error_ = 0;
    std::string failure_;
};
// Why the calling thread's last call of this kit that failed did so ("No space left on device",
// or the link that was not followed and why); empty after a success of the atomic writers.
std::string LastAtomicWriteFailure();
// Removes the temporary files that writers of `path` left behind and that no running process
// owns any more (a crash between creating and renaming one).
void RemoveStaleTemporaries(const std::string& path);
// Tests watch the temporary file at the moment its contents start: called with its descriptor
// just before the first write. Null (the default) watches nothing.
using TemporaryFileObserver = void (*)(int fd);
void SetTemporaryFileObserver(TemporaryFileObserver observer);
// Tests stand between the judgement of what holds a name and the act on it (the atomic writers'
// rename, RemoveFile's removal): called with the path. Null (the default) does nothing.
using JudgedNameObserver = void (*)(const std::string& path);
void SetJudgedNameObserver(JudgedNameObserver observer);
// Opens `path` only when it is a regular file, checked on the open descriptor: the open never
// waits (a FIFO would hold it until a writer came) and a device such as /dev/zero is refused
// before it is read. `flags` are open()'s (O_RDONLY, O_RDWR, O_CREAT, O_EXCL, ...). Every open
// reaches the file by the walk, and `reached` (when given) receives where it found it; a reader of
// the contents takes win/file_read.h's FileReader, which holds the read to a bound. The descriptor,
// in blocking mode again; -1 with errno (ENODEV for something that is not a regular file, ELOOP for
// a link refused, EACCES for a file of another user's, or a hard link where others may write the
// folder, opened to write; the kit's own refusals are told by LastAtomicWriteFailure, empty for the
// system's). O_TRUNC empties the file only once it is seen to be one to write.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666, WalkedPath* reached = nullptr);
// Why the walk that reached `at` stopped short, in words for a message: the link refused and
// why, the folder others may change that nothing is reached through, or the name that could not
// be passed and the system's reason. "" when it did not stop.
std::string WalkRefusalWords(const WalkedPath& at);
// Why the kit leaves as it is what holds the name the walk reached (another user's file, a hard
// link where others may write the folder), in words naming it and whose it is: a reader that
// must not take such a file for the user's (a day's journal) passes it over too. "" when the kit
// would write, replace or remove it, or nothing holds the name.
std::string NotTheUsersFileWords(const WalkedPath& at);
// Closes the user's own file or folder to everybody else, whatever mode an older version or
// another program left it with: no permission stays for group and others (nor for the named
// users and groups of an access list). The path is reached by the walk and changed through the
// descriptor of what it found there; the descriptor form changes what the caller opened. false
// with errno when it is not the user's (EPERM), not a file or folder (ENODEV), or cannot be changed.
// A folder others could write is judged so before it is closed, and settled once closed: every
// entry in it that is not the user's own (another user's file, folder or link, a FIFO, socket or
// device, a file with more than one name) is moved, every byte kept, into a new folder of the
// program's own in it ("set-aside-<date>-<time>"), and SetSetAsideObserver's observer is told.
bool CloseToOthers(const std::string& path);
bool CloseToOthers(int fd);
// One entry a settled folder held that was not the user's own: its name, what it is and whose
// ("a file of \"bob\"", "a FIFO", "a file of yours with 2 names"), and whether it moved.
struct SetAsideEntry {
    std::string name;
    std::string what;
    bool setAside = false;
};
// Told once for each folder settled as it closed: the folder, the folder of the program's own
// the entries went to ("" when none could be made) and each entry. The program's notices hang
// here; null (the default) tells nobody.
using SetAsideObserver = void (*)(const std::string& folder, const std::string& aside,
                                  const std::vector<SetAsideEntry>& entries);
void SetSetAsideObserver(SetAsideObserver observer);
// Told of each folder others may change that the kit meets on the way to a file it writes,
// moves or removes (win/path_walk.h's OpenFolder), written or refused, with why in words; it may
// be told the same folder again. Making folders alone tells nothing: the file written there next
// does.
// The program's notices hang here; null (the default) tells nobody.
using OpenFolderObserver = void (*)(const std::string& folder, const std::string& why);
void SetOpenFolderObserver(OpenFolderObserver observer);
// Makes the folder `path` with every folder above it that is missing (`mode` less the umask,
// private by default); true when it is a folder now (the user's own link to one included).
bool MakeFolders(const std::string& path, mode_t mode = 0700);
// Removes the name `path` (a link there is removed itself, never what it leads to; an empty
// folder goes too). false with errno; ENOENT when nothing had the name, EACCES for a name that
// is not the user's own (root's too) or a hard link where others may write the folder.
bool RemoveFile(const std::string& path);
// Moves the file at `from` to `to` only while `to` is free, in one step: a name taken meanwhile
// is never replaced. false with errno (EEXIST when `to` is taken, EACCES for another user's
// file at `from` where others may make names); the file then stays at `from`. A link at either
// name is the name itself.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);
// Moves the file at `from` to `to`, replacing what `to` holds: only over a file the kit may
// replace, and another user's file only in a folder closed to others (else EACCES).
bool RenameFile(const std::string& from, const std::string& to);

// How the program reaches a place it is about to write, make, move or remove. The path is
// walked name by name from the root, each folder held open as it is passed, so the write acts on
// the folder that was judged and not on whatever the path names a moment later. A symbolic link
// met on the way, at a folder's name as at the last name, is followed only as the user's own: it
// belongs to the user or root, and the folder that holds it is closed to others
// (FolderOpenness). Any other link is refused: nobody can tell who put it there, and where
// it leads may be a file of the user's or a place the user may write. Nor is a folder taken from
// a folder others may change: they could have put another folder under its name. The last name
// may lie in such a folder; the caller is told which (OpenFolder).
//
//   WalkedPath reached;
//   if (!WalkPath(path, &reached, WALK_MAKE_FOLDERS)) return Fail(errno, WalkRefusalWords(reached));
//   int fd = openat(reached.Folder(), reached.Name().c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0600);
#pragma once

#include "win/write_rule.h"

#include <string>

#include <sys/types.h>

// Where and why a walk stopped short; the caller words it (win/file_kit.h's WalkRefusalWords).
enum class WalkStop {
    kNone,
    kNoName,               // an empty path
    kCurrentFolderUnknown, // a relative path, and the current folder cannot be found
    kUnreachable,          // StoppedAt() cannot be looked at or opened (StopError())
    kFolderMissing,        // a folder on the way is not there
    kFolderNotMade,        // a missing folder could not be made (StopError())
    kKeepsChanging,        // what the name holds changed at every look
    kTooManyLinks,
    kLinkLeadsNowhere,
    kLinkUnreadable,
    kNotAFolder,         // a name on the way is something else
    kNamesAFolder,       // the path names no name inside a folder
    kLinkOfAnotherUser,  // a link that belongs to neither the user nor root
    kLinkInOpenFolder,   // a link in OpenFolder(), which others may change
    kOpenFolderOnTheWay, // a folder (or one to make) in OpenFolder(), which others may change
};

class WalkedPath {
public:
    WalkedPath() = default;
    ~WalkedPath();
    WalkedPath(WalkedPath&& other) noexcept;
    WalkedPath& operator=(WalkedPath&& other) noexcept;
    WalkedPath(const WalkedPath&) = delete;
    WalkedPath& operator=(const WalkedPath&) = delete;

    // The folder that holds the last name: a descriptor (O_PATH) for openat, mkdirat, renameat,
    // unlinkat and fstatat; -1 before a walk reached it.
    int Folder() const { return folder_; }
    // The last name: never empty or ".." ("." only for WalkIntoFolder). What it names (if
    // anything) is not judged here.
    const std::string& Name() const { return name_; }
    // The folder as the walk reached it, each link on the way replaced by where it leads: the
    // place a message names.
    const std::string& FolderPath() const { return folderPath_; }
    std::string Path() const;
    // The folder nearest the last name, of those the walk took a name from, that others could
    // change (FolderOpenness, win/write_rule.h), and why; after a refused link, the folder that
    // holds it when that one is open. Empty (kNo) when there is none.
    const std::string& OpenFolder() const { return openFolder_; }
    OpenToOthers OpenFolderWhy() const { return openFolderWhy_; }
    // The first such folder from the root. A reader that trusts nothing such a folder holds
    // stops there; a walk takes no folder from it (nothing is written through it).
    const std::string& FirstOpenFolder() const { return firstOpenFolder_; }
    OpenToOthers FirstOpenFolderWhy() const { return firstOpenFolderWhy_; }
    // The link the walk refused, as it met it; "" when it refused none.
    const std::string& RefusedLink() const { return refusedLink_; }
    // Why the walk stopped (kNone when it reached the name), the entry it stopped at, as the
    // walk met it, and the system's error there.
    WalkStop Stop() const { return stop_; }
    const std::string& StoppedAt() const { return stoppedAt_; }
    int StopError() const { return stopError_; }

private:
    friend class PathWalker;
    int folder_ = -1;
    std::string name_;
    std::string folderPath_;
    std::string openFolder_;
    OpenToOthers openFolderWhy_ = OpenToOthers::kNo;
    std::string firstOpenFolder_;
    OpenToOthers firstOpenFolderWhy_ = OpenToOthers::kNo;
    std::string refusedLink_;
    WalkStop stop_ = WalkStop::kNone;
    std::string stoppedAt_;
    int stopError_ = 0;
};

enum WalkFlags : unsigned {
    // Folders missing before the last name are made, each in the folder just judged (mode
    // `folder_mode` less the umask).
    WALK_MAKE_FOLDERS = 1,
    // A link at the last name is the name itself, not followed: for removing or moving the name.
    WALK_LAST_NAME_ITSELF = 2,
};

// Walks `path` (a relative one from the current folder) to the folder of its last name. false,
// with errno and `reached`'s Stop(), when it cannot be reached: ELOOP for a link refused (or too many
// links), EACCES for a folder in a folder others may change (or one the user may not pass),
// ENOENT for a missing folder, ENOTDIR, or EISDIR when the path names no name
// inside a folder ("/", "x/.."). `reached` tells the open folders met up to where it stopped.
bool WalkPath(const std::string& path, WalkedPath* reached, unsigned flags = 0, mode_t folder_mode = 0700);
// Reaches the folder `path` names, itself: Folder() is that folder and Name() is ".". With
// WALK_MAKE_FOLDERS it is made, with the folders above it, when missing.
bool WalkIntoFolder(const std::string& path, WalkedPath* reached, unsigned flags = 0,
                    mode_t folder_mode = 0700);

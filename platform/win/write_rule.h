// Who may write a file or a folder besides its owner: the one rule the writers' walk
// (win/path_walk.h) and the judgement of configured programs (win/configured_program.h) share.
// Others may write it through the bit for others, through its group's bit when that group has a
// member besides the owner (or a password, or an administrator, that lets others join it), or through a POSIX
// access list that gives write to any user or group but the owner (or a group whose one member is the owner).
// A folder others may write counts as closed when it has the sticky bit, as /tmp does: nobody but an entry's
// owner may rename or remove it there. The answer is a code; the caller words it (OpenToOthersWords).
//
//   struct stat status {};
//   fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW);
//   if (FileOpenness(folder, name, status) != OpenToOthers::kNo) ...
#pragma once

#include <string>

#include <sys/types.h>

struct stat;

enum class OpenToOthers {
    kNo,             // nobody but its owner, the user or root, may change it
    kAnotherOwner,   // it belongs to another user (not root)
    kOthersMayWrite, // someone besides its owner may write it
    kUnreadable,     // it could not be looked at, so nobody can say
};

// The entry `name` in the folder `at` (a descriptor, O_PATH will do; "" for `at` itself), seen
// by fstatat without following a link as `status`. Its access list, when it has one, is read
// from the entry itself.
OpenToOthers FileOpenness(int at, const std::string& name, const struct stat& status);
// The same for a folder whose entries could be put in place of others': one that others may
// write with the sticky bit is closed.
OpenToOthers FolderOpenness(int at, const std::string& name, const struct stat& status);
// Whether anyone besides the owner and root may write the entry, whoever owns it: for a sticky
// folder, where a file not the user's own is never written.
bool OthersMayWrite(int at, const std::string& name, const struct stat& status);
// `what "path" belongs to another user`, `... can be changed by other users`, `... cannot be
// read`; "" for kNo.
std::string OpenToOthersWords(OpenToOthers why, const std::string& what, const std::string& path);
// Tests point the name-service switch file elsewhere (nsswitch.conf), to stand for a machine
// whose user list a directory service keeps; "" puts back /etc/nsswitch.conf.
void SetNameServiceFileForTests(const std::string& path);
// Tests point the groups' shadow file elsewhere (gshadow: passwords, administrators, members);
// "" puts back /etc/gshadow.
void SetGroupPasswordFileForTests(const std::string& path);

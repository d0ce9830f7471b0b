// Programs named in a configuration file run with the user's rights, and that file may be
// shared between workstations. Such a program runs only when nobody but the user (or root)
// could have chosen it.
#pragma once

#include <string>

struct stat;

// "" when the program may run: the configuration file (when it exists; a symbolic link to it
// included) and the program belong to the user or to root, and neither group nor others may
// change them. Otherwise why not, naming the file, e.g. `the configuration file "/x" can be
// changed by other users`. `program` is the path that would be started.
std::string ConfiguredProgramRefusal(const std::string& configurationFile, const std::string& program);
// The judgement of the program alone, for a program named by the application profile, whose
// store judges the file itself (dravik/profile_trust.h).
std::string ProgramRefusal(const std::string& program);
// The same judgement of the configuration file alone, for settings that decide where the
// user's data or credentials go: "" when the file (if it exists) and every folder on its real
// path could only have been changed by the user or root, else why not. The path is followed as
// the system follows it: each link on the way must be the user's or root's, and its target's
// folders are judged in turn; for a file not made yet, the folders that exist are (what the
// program makes below them is its own). A folder open to others counts as closed when it has
// the sticky bit, as /tmp. It judges the path as it is at the call: a reader judges each read.
std::string ConfigurationFileRefusal(const std::string& configurationFile);
// Why a folder, seen as `status`, could let someone else put another entry in place of one of
// its own; "" when it could not: it belongs to another user (not root), or others may write it
// without the sticky bit (as /tmp has, where nobody but an entry's owner may rename or remove it).
// Here and for the files judged above, "others may write" is the bit for others, or the group's
// bit when the group has a member besides the owner: a group that is the owner's alone (each
// user with a group of their own, and a umask of 002) lets nobody else in.
std::string FolderStatusRefusal(const std::string& folder, const struct stat& status);

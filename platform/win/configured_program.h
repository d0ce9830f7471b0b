// Programs named in a configuration file run with the user's rights, and that file may be
// shared between workstations. Such a program runs only when nobody but the user (or root)
// could have chosen it.
#pragma once

#include <string>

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
// the sticky bit, as /tmp. "Others may change" is the rule of win/write_rule.h (the mode, the
// access list, groups of one). It judges the path as it is at the call: a reader judges each read.
std::string ConfigurationFileRefusal(const std::string& configurationFile);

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
// The same judgement of the configuration file alone, for settings that decide where the
// user's data or credentials go: "" when the file (if it exists) could only have been written
// by the user or root, else why not.
std::string ConfigurationFileRefusal(const std::string& configurationFile);

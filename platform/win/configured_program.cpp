#include "win/configured_program.h"

#include "win/path_walk.h"
#include "win/write_rule.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why `path`, seen as `status`, could have been chosen by someone else; "" when it could not.
std::string Untrusted(const std::string& what, const std::string& path, int at, const std::string& name,
                      const struct stat& status) {
    return OpenToOthersWords(FileOpenness(at, name, status), what, path);
}

} // namespace

std::string ConfigurationFileRefusal(const std::string& configurationFile) {
    if (configurationFile.empty()) return "";
    // The path is followed as the system follows it, by the writers' own walk: every folder an
    // entry is taken from is judged from the root on, and every link on the way, with its
    // target's own path in turn. What is not there yet is made by the program (private) in the
    // last folder that is.
    WalkedPath at;
    const bool reached = WalkPath(configurationFile, &at);
    const int error = errno;
    if (at.FirstOpenFolderWhy() != OpenToOthers::kNo)
        return OpenToOthersWords(at.FirstOpenFolderWhy(), "the folder", at.FirstOpenFolder());
    const std::string unreadable = "the configuration file \"" + configurationFile + "\" cannot be read (";
    if (!reached) {
        if (!at.RefusedLink().empty())
            return "the link \"" + at.RefusedLink() + "\" to the configuration file belongs to another user";
        // A folder not there yet, or something other than a folder on the way: nothing is read there.
        if (error == ENOENT || error == ENOTDIR || error == EISDIR) return "";
        return unreadable + std::strerror(error) + ")";
    }
    struct stat status {};
    if (fstatat(at.Folder(), at.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? "" : unreadable + std::strerror(errno) + ")";
    return Untrusted("the configuration file", configurationFile, at.Folder(), at.Name(), status);
}

std::string ConfiguredProgramRefusal(const std::string& configurationFile, const std::string& program) {
    if (std::string why = ConfigurationFileRefusal(configurationFile); !why.empty()) return why;
    return ProgramRefusal(program);
}

std::string ProgramRefusal(const std::string& program) {
    // Opened (not read) where the system finds it, so the access list is the very file's.
    const int fd = open(program.c_str(), O_RDONLY | O_PATH | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        const int error = errno;
        if (fd >= 0) close(fd);
        return "the program \"" + program + "\" cannot be found (" + std::strerror(error) + ")";
    }
    std::string why = Untrusted("the program", program, fd, "", status);
    close(fd);
    return why;
}

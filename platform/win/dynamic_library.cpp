#include "win/dynamic_library.h"

#include "win/file_kit.h"
#include "win/path_walk.h"
#include "win/write_rule.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Per thread, like dlerror(), so one thread's failure is not reported by another.
thread_local std::string last_error;

void RecordLoaderError(const char* fallback) {
    const char* text = dlerror();
    last_error = text ? text : fallback;
}

} // namespace

std::string LibraryRefusal(const std::string& path, std::string* reached) {
    // Walked as the kit walks to a file: a link is followed only as the user's own (or root's)
    // in a folder closed to others, and the folders on the way are judged from the root on.
    WalkedPath at;
    const bool walked = WalkPath(path, &at);
    if (at.FirstOpenFolderWhy() != OpenToOthers::kNo)
        return OpenToOthersWords(at.FirstOpenFolderWhy(), "the folder", at.FirstOpenFolder());
    if (!walked) return WalkRefusalWords(at);
    struct stat status {};
    if (fstatat(at.Folder(), at.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return "\"" + path + "\" cannot be used (" + std::strerror(errno) + ")";
    // The loader would wait on a FIFO for good, and read a device.
    if (!S_ISREG(status.st_mode)) return "\"" + path + "\" is not a file";
    if (std::string why =
            OpenToOthersWords(FileOpenness(at.Folder(), at.Name(), status), "the library", path);
        !why.empty())
        return why;
    if (reached) *reached = at.Path();
    return "";
}

HMODULE LoadLibraryAbsolute(const char* absolutePath) {
    // A bare or relative name would go through the loader's search path, where anyone who can
    // write a folder on it could put a library of the same name.
    if (!absolutePath || absolutePath[0] != '/') {
        last_error = std::string("not an absolute path: ") + (absolutePath ? absolutePath : "(null)");
        return nullptr;
    }
    // The loader opens the path itself and takes no descriptor, and what it maps runs with the
    // user's rights: the kit judges the path first, and the loader is given the file the walk
    // reached, through folders nobody but the user or root may change.
    std::string reached;
    if (std::string why = LibraryRefusal(absolutePath, &reached); !why.empty()) {
        last_error = std::string(absolutePath) + " is not loaded: " + why;
        return nullptr;
    }
    void* module = dlopen(reached.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) RecordLoaderError("the library did not load");
    return module;
}

void* GetProcAddress(HMODULE module, const char* symbol) {
    if (!module || !symbol) {
        last_error = "no module or no symbol name";
        return nullptr;
    }
    dlerror();
    void* address = dlsym(module, symbol);
    if (!address) RecordLoaderError("symbol not found");
    return address;
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) return FALSE;
    if (dlclose(module) != 0) {
        RecordLoaderError("the library did not unload");
        return FALSE;
    }
    return TRUE;
}

const char* DynamicLibraryError() {
    return last_error.c_str();
}

bool ModuleFolderOf(const void* address, char* out, DWORD size) {
    if (!out || size == 0) return false;
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname) return false;
    std::string path = info.dli_fname;
    // The loader names the executable as it was started (possibly relative to a folder we
    // have left since); the kernel knows its real path.
    if (path.empty() || path[0] != '/') {
        char exe[4096];
        const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (length <= 0) return false;
        path.assign(exe, std::size_t(length));
    }
    const auto slash = path.rfind('/');
    std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (folder.size() + 1 > size) return false;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return true;
}

#include "win/dynamic_library.h"

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// Per thread, like dlerror(), so one thread's failure is not reported by another.
thread_local std::string last_error;

void RecordLoaderError(const char* fallback) {
    const char* text = dlerror();
    last_error = text ? text : fallback;
}

} // namespace

HMODULE LoadLibraryAbsolute(const char* absolutePath) {
    // A bare or relative name would go through the loader's search path, where anyone who can
    // write a folder on it could put a library of the same name.
    if (!absolutePath || absolutePath[0] != '/') {
        last_error = std::string("not an absolute path: ") + (absolutePath ? absolutePath : "(null)");
        return nullptr;
    }
    void* module = dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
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

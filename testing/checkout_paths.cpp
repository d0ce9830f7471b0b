#include "testing/checkout_paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// Set for this file alone by testing/CMakeLists.txt: the build folder and the checkout relative
// to the folder of the test programs; relative, so the same in every clone.
#ifndef VELTRIM_EXECUTABLES_TO_BUILD
#error "VELTRIM_EXECUTABLES_TO_BUILD is set by the build"
#endif
#ifndef VELTRIM_EXECUTABLES_TO_CHECKOUT
#error "VELTRIM_EXECUTABLES_TO_CHECKOUT is set by the build"
#endif

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Stop(const std::string& why) {
    std::fprintf(stderr, "checkout paths: %s\n", why.c_str());
    std::abort();
}

std::string Resolved(const char* relativeToExecutables, const char* marker) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) Stop("cannot read /proc/self/exe: " + error.message());
    std::string folder = (program.parent_path() / relativeToExecutables).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // A copy of the program outside its build would read another tree's files, or none.
    if (!fs::exists(fs::path(folder) / marker, error))
        Stop(program.string() + " is not in a build of this checkout: no " + folder + "/" + marker);
    return folder;
}

} // namespace

std::string CheckoutFolder() {
    static const std::string folder = Resolved(VELTRIM_EXECUTABLES_TO_CHECKOUT, "testing/checkout_paths.h");
    return folder;
}

std::string CheckoutPath(const std::string& relative) {
    return CheckoutFolder() + "/" + relative;
}

std::string SamplesFolder() {
    return CheckoutPath("samples");
}

std::string BuildFolder() {
    static const std::string folder = Resolved(VELTRIM_EXECUTABLES_TO_BUILD, "CMakeCache.txt");
    return folder;
}

std::string BuildPath(const std::string& relative) {
    return BuildFolder() + "/" + relative;
}

std::string TestOutputFolder() {
    return BuildPath("Testing");
}

/*
 * Loads a small library from the build tree, looks up a function in it, calls it and releases it,
 * then checks which paths the loader turns away. A refused load must return null and leave a
 * reason in DynamicLibraryError, which the tests read right after the failing call. The last test
 * builds a temporary tree with one folder per case and removes it at the end.
 */
#include "win/dynamic_library.h"

#include "testing/checkout_paths.h"
#include "testing/hang_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path without a slash comes back whole, since rfind then gives npos; "/a" gives an empty
// string.
std::string FolderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

using AddFunction = int (*)(int, int);

const std::string kModulePath = BuildPath(TEST_MODULE_IN_BUILD);

TEST(DynamicLibraryTest, LoadsByAbsolutePathAndCallsASymbol) {
    HMODULE module = LoadLibraryAbsolute(kModulePath.c_str());
    ASSERT_NE(module, nullptr) << DynamicLibraryError();
    auto add = reinterpret_cast<AddFunction>(GetProcAddress(module, "veltrim_test_module_add"));
    ASSERT_NE(add, nullptr) << DynamicLibraryError();
    EXPECT_EQ(add(40, 2), 42);

    EXPECT_EQ(GetProcAddress(module, "no_such_symbol"), nullptr);
    EXPECT_NE(std::string(DynamicLibraryError()).find("no_such_symbol"), std::string::npos);

    char folder[4096];
    ASSERT_TRUE(ModuleFolderOf(reinterpret_cast<const void*>(add), folder, sizeof folder));
    EXPECT_EQ(std::string(folder), FolderOf(kModulePath));
    // The size counts the terminating NUL: a folder of 10 characters fits in 11 bytes and is
    // refused at 10.
    const DWORD exact = DWORD(FolderOf(kModulePath).size() + 1);
    EXPECT_TRUE(ModuleFolderOf(reinterpret_cast<const void*>(add), folder, exact));
    EXPECT_FALSE(ModuleFolderOf(reinterpret_cast<const void*>(add), folder, exact - 1)) << "no room";

    // Loading again gives the same module; each load is released by its own FreeLibrary.
    HMODULE again = LoadLibraryAbsolute(kModulePath.c_str());
    EXPECT_EQ(again, module);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(DynamicLibraryTest, ExecutableFolderIsAbsolute) {
    char folder[4096];
    // Static, so that its address lies in the executable's own image; a local would be on the
    // stack, which belongs to no module.
    static int inExecutable;
    ASSERT_TRUE(ModuleFolderOf(&inExecutable, folder, sizeof folder));
    EXPECT_EQ(std::string(folder), BuildPath(TEST_EXECUTABLE_FOLDER_IN_BUILD));
}

TEST(DynamicLibraryTest, RefusesRelativePathsAndReportsMissingFiles) {
    // "libm.so.6" would load through the search path if it were not refused.
    for (const char* path :
         {"libm.so.6", "./test_module.so", "lib/test_module.so", "", (const char*)nullptr}) {
        // A null char pointer must not be streamed as a string, hence the substitute text.
        EXPECT_EQ(LoadLibraryAbsolute(path), nullptr) << (path ? path : "(null)");
        EXPECT_NE(std::string(DynamicLibraryError()), "") << (path ? path : "(null)");
    }
    const char* missing = "/nonexistent-veltrim-folder/libmissing.so";
    EXPECT_EQ(LoadLibraryAbsolute(missing), nullptr);
    EXPECT_NE(std::string(DynamicLibraryError()).find(missing), std::string::npos) << DynamicLibraryError();
}

// The loader runs what it maps with the user's rights, so the kit judges the path first: a
// library another user could have put there or changed is not loaded, nor is a FIFO waited on;
// the same library in a folder of the user's own loads.
TEST(DynamicLibraryTest, ALibraryOthersCouldHaveChangedIsNotLoaded) {
    char made[] = "/tmp/veltrim-library-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string root = made;
    // The modes are set by chmod, which the umask does not trim, so 0777 really is open to all.
    // Failures use EXPECT, as ASSERT returns without a value and cannot stand in a lambda that
    // returns a string.
    const auto copy = [&](const std::string& folder, mode_t folderMode, mode_t fileMode) {
        std::filesystem::create_directories(root + "/" + folder);
        EXPECT_EQ(chmod((root + "/" + folder).c_str(), folderMode), 0);
        const std::string path = root + "/" + folder + "/test_module.so";
        std::filesystem::copy_file(kModulePath, path);
        EXPECT_EQ(chmod(path.c_str(), fileMode), 0);
        return path;
    };
    struct Case {
        std::string path, why; // "" when it loads
    };
    std::vector<Case> cases = {
        {copy("shared", 0777, 0755), "the folder \"" + root + "/shared\" can be changed by other users"},
        {copy("writable", 0700, 0666),
         "the library \"" + root + "/writable/test_module.so\" can be changed by other users"},
        {root + "/pipe/test_module.so", "is not a file"},
    };
    std::filesystem::create_directories(root + "/pipe");
    // cases.back() is still the pipe case here; a case added before this line would put the FIFO
    // at another path.
    ASSERT_EQ(mkfifo(cases.back().path.c_str(), 0600), 0);
    if (geteuid() == 0) {
        const std::string theirs = copy("theirs", 0700, 0755);
        // Only the file changes hands; its folder stays the user's, so the refusal has to come
        // from the library's owner.
        ASSERT_EQ(chown(theirs.c_str(), 4242, 4242), 0);
        cases.push_back({theirs, "belongs to another user"});
    }
    cases.push_back({copy("mine", 0700, 0755), ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Opening a FIFO for reading can wait for a writer without end, so each load runs under a
        // guard named after its path.
        HangGuard guard("loading " + c.path);
        HMODULE module = LoadLibraryAbsolute(c.path.c_str());
        if (c.why.empty()) {
            ASSERT_NE(module, nullptr) << DynamicLibraryError();
            EXPECT_NE(GetProcAddress(module, "veltrim_test_module_add"), nullptr);
            EXPECT_TRUE(FreeLibrary(module));
        } else {
            EXPECT_EQ(module, nullptr);
            EXPECT_NE(std::string(DynamicLibraryError()).find(c.why), std::string::npos)
                << DynamicLibraryError();
            if (module) FreeLibrary(module);
        }
    }
    std::filesystem::remove_all(root);
}

} // namespace

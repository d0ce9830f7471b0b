#include "win/dynamic_library.h"

#include "testing/checkout_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    static int inExecutable;
    ASSERT_TRUE(ModuleFolderOf(&inExecutable, folder, sizeof folder));
    EXPECT_EQ(std::string(folder), BuildPath(TEST_EXECUTABLE_FOLDER_IN_BUILD));
}

TEST(DynamicLibraryTest, RefusesRelativePathsAndReportsMissingFiles) {
    // "libm.so.6" would load through the search path if it were not refused.
    for (const char* path :
         {"libm.so.6", "./test_module.so", "lib/test_module.so", "", (const char*)nullptr}) {
        EXPECT_EQ(LoadLibraryAbsolute(path), nullptr) << (path ? path : "(null)");
        EXPECT_NE(std::string(DynamicLibraryError()), "") << (path ? path : "(null)");
    }
    const char* missing = "/nonexistent-veltrim-folder/libmissing.so";
    EXPECT_EQ(LoadLibraryAbsolute(missing), nullptr);
    EXPECT_NE(std::string(DynamicLibraryError()).find(missing), std::string::npos) << DynamicLibraryError();
}

} // namespace

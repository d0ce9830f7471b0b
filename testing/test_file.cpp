#include "testing/test_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

// The full names of the tests whose definition is in that file (its name, or its path's end).
std::string TestsOfFile(const std::string& file) {
    std::string filter;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int suite = 0; suite < unit.total_test_suite_count(); ++suite) {
        const ::testing::TestSuite& tests = *unit.GetTestSuite(suite);
        for (int test = 0; test < tests.total_test_count(); ++test) {
            const ::testing::TestInfo& info = *tests.GetTestInfo(test);
            const std::string defined_in = info.file();
            const bool same =
                defined_in == file || (defined_in.size() > file.size() && defined_in.ends_with(file) &&
                                       defined_in[defined_in.size() - file.size() - 1] == '/');
            if (!same) continue;
            if (!filter.empty()) filter += ':';
            filter += std::string(info.test_suite_name()) + '.' + info.name();
        }
    }
    return filter;
}

} // namespace

bool SelectTestsOfFile(int argc, char** argv) {
    const char* const option = "--veltrim_test_file=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) != 0) continue;
        const std::string file = argv[i] + std::strlen(option);
        const std::string filter = TestsOfFile(file);
        if (filter.empty()) {
            std::cerr << "No test is defined in " << file << "\n";
            return false;
        }
        if (GTEST_FLAG_GET(filter) != "*") {
            std::cerr << "--gtest_filter and --veltrim_test_file do not combine: give one\n";
            return false;
        }
        GTEST_FLAG_SET(filter, filter);
    }
    return true;
}

#pragma once

// --veltrim_test_file=<name>: a test program holds several files' tests (cmake/VeltrimTesting.cmake),
// and each file's CTest test runs only the tests defined in that file, in a process of its own,
// as isolated as a program of its own would keep them. Call after InitGoogleTest; false (with the
// reason on stderr) when the option names a file that defines no test, or comes with --gtest_filter.
bool SelectTestsOfFile(int argc, char** argv);

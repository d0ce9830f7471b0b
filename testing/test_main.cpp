#include "testing/test_file.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!SelectTestsOfFile(argc, argv)) return 1;
    return RUN_ALL_TESTS();
}

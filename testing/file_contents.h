// The whole of a file as it lies on disk, for a test to compare with what it expects.
//
//   EXPECT_EQ(FileContents(home_.ConfigPath("Veltrim.ini")), before) << "the old profile is kept";
#pragma once

#include <string>

// Every byte of the file, unchanged; "" when it is missing or cannot be read.
std::string FileContents(const std::string& path);

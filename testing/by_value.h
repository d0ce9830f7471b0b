// Packed record fields are compared by value: gtest's assertions take references, and a
// reference to a misaligned field is undefined behaviour (the sanitizer build reports it).
//
//   EXPECT_EQ(ByValue(record.Baud), 9600);
#pragma once

template <typename T> T ByValue(T field) {
    return field;
}

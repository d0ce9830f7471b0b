// Packed record fields are read by value: the assertions would bind references to them.
#pragma once

template <typename T> T value_of(T value) {
    return value;
}

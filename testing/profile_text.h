// The text of a profile (the application's settings file) as windows fill it, for the benchmarks
// that measure the profile at a size: sections "[Window<n>]" of 25 keys "Setting<k>", each value
// the key's letter repeated so that the whole text comes to at most `bytes` (and near it) in
// `keys` keys (a multiple of 25): key k of every section holds the k-th letter of the alphabet.
#pragma once

#include <cstddef>
#include <string>

inline std::string ProfileTextKey(int key) {
    return "Setting" + std::to_string(key);
}

inline std::string ProfileTextOf(std::size_t bytes, int keys) {
    const int sections = keys / 25;
    std::size_t headings = 0;
    for (int section = 0; section < sections; ++section)
        headings +=
            std::string(section ? "\n[Window" : "[Window").size() + std::to_string(section).size() + 2;
    const std::size_t perKey = (bytes - headings) / std::size_t(sections * 25);
    std::string text;
    text.reserve(bytes);
    for (int section = 0; section < sections; ++section) {
        text += (section ? "\n[Window" : "[Window") + std::to_string(section) + "]\n";
        for (int key = 0; key < 25; ++key) {
            const std::string name = ProfileTextKey(key) + "=";
            text += name + std::string(perKey - name.size() - 1, char('a' + key)) + "\n";
        }
    }
    return text;
}

// Corvell: the program's help pages, HTML pages compiled into the program and addressed by
// number. Start-up checks its version and loads it; the Help window shows its pages.
#pragma once

#include <cstddef>
#include <string>

inline constexpr const char* kCorvellComponent = "corvell";

class Corvell {
public:
    // The help pages, or null when the program holds none.
    static const Corvell* Load();
    // The page of that number; empty when there is none.
    std::string Page(unsigned number) const;
    // How many pages it holds.
    std::size_t PageCount() const;
};

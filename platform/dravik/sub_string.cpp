/*
 * Walks newline-separated text through one visitor loop, so that counting and fetching agree on
 * where pieces end.
 */
#include "dravik/sub_string.h"

namespace {

// Calls visit(index, piece) for each sub-string until it answers false.
template <typename Visit> void ForEachSubString(std::string_view text, Visit visit) {
    int index = 0;
    while (!text.empty()) {
        // Without a newline `end` is npos, and substr takes the rest.
        size_t end = text.find('\n');
        std::string_view piece = text.substr(0, end);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        if (!visit(index++, piece)) return;
        if (end == std::string_view::npos) return;
        // "a\n" leaves nothing here, so it counts one; "a\n\nb" counts three, its middle piece
        // empty.
        text.remove_prefix(end + 1);
    }
}

} // namespace

int SubStringCount(std::string_view text) {
    int count = 0;
    ForEachSubString(text, [&](int, std::string_view) {
        ++count;
        return true;
    });
    return count;
}

std::string SubString(std::string_view text, int n) {
    std::string found;
    // No index is negative, so the walk is spared.
    if (n < 0) return found;
    ForEachSubString(text, [&](int index, std::string_view piece) {
        if (index != n) return true;
        found = std::string(piece);
        return false;
    });
    return found;
}

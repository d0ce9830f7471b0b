#include "dravik/id_format.h"

#include <atomic>

namespace {

// Arguments that only ask: 255 for either style, and 85, with which the ID displays ask for
// the EDACS style.
constexpr int kAskOnly = 255;
constexpr int kAskEdacs = 85;

std::atomic<int> motorola_style{0};
std::atomic<int> edacs_style{0};

int Exchange(std::atomic<int>& style, int wanted, int alsoAsks = kAskOnly) {
    return wanted == kAskOnly || wanted == alsoAsks ? style.load() : style.exchange(wanted);
}

} // namespace

int format_motorola_style(int style) {
    return Exchange(motorola_style, style);
}

int format_edacs_style(int style) {
    return Exchange(edacs_style, style, kAskEdacs);
}

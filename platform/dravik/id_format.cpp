#include "dravik/id_format.h"

#include <atomic>

namespace {

constexpr int kAskOnly = 255;

std::atomic<int> motorola_style{0};
std::atomic<int> edacs_style{0};

int Exchange(std::atomic<int>& style, int wanted) {
    return wanted == kAskOnly ? style.load() : style.exchange(wanted);
}

} // namespace

int format_motorola_style(int style) {
    return Exchange(motorola_style, style);
}

int format_edacs_style(int style) {
    return Exchange(edacs_style, style);
}

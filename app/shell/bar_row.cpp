#include "mfc/precompiled.h"

#include "shell/bar_row.h"

BarRow LayoutBarRow(int clientWidth, unsigned count, int margin, int frameWidth) {
    if (count == 0) count = 1;
    BarRow row;
    const int border = 2 * margin + 2 * frameWidth;
    const auto measure = [&] {
        row.plotWidth = (row.barWidth + row.barGap) * int(count);
        row.totalWidth = row.plotWidth + border;
        row.plotLeft = margin + frameWidth;
    };
    measure();
    if (clientWidth - row.totalWidth > row.barWidth + row.barGap) {
        const unsigned pitch = unsigned(clientWidth - border) / count;
        row.barGap = int(pitch / 3);
        row.barWidth = int(pitch) - row.barGap;
        measure();
        const int spare = clientWidth - row.totalWidth;
        if (spare > 0) {
            row.plotLeft += spare / 2;
            row.plotWidth += spare;
        }
    }
    row.plotLeft += row.barGap / 2;
    return row;
}

// The row of columns the sweep and activity charts draw, one column per bin or channel: 10
// pixels wide with a 5 pixel gap, until the client area is wider than that by more than one
// column; then the columns are fitted to it (two thirds column, one third gap) and centred.
#pragma once

struct BarRow {
    int barWidth = 10;
    int barGap = 5;
    int plotLeft = 0;   // x of the first column's left edge
    int plotWidth = 0;  // width of the column area
    int totalWidth = 0; // what the row needs across, frame and margins included
};

// `count` columns (0 counts as 1) in a client area `clientWidth` wide, inside `margin` and a
// frame `frameWidth` wide on either side.
BarRow LayoutBarRow(int clientWidth, unsigned count, int margin, int frameWidth);

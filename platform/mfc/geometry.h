// Points, sizes and rectangles in the Windows manner: a rectangle holds its edges, and its
// right and bottom edges lie just outside it.
#pragma once

#include "mfc/win_defs.h"

#include <algorithm>

// Adds arithmetic and comparison to SIZE. The implicit constructor from SIZE lets plain structs be
// passed where a CSize is expected.
class CSize : public SIZE {
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int width, int height) : SIZE{width, height} {}
    constexpr CSize(SIZE size) : SIZE(size) {}
    constexpr bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
    constexpr CSize operator+(CSize other) const { return {cx + other.cx, cy + other.cy}; }
    constexpr CSize operator-(CSize other) const { return {cx - other.cx, cy - other.cy}; }
    constexpr CSize operator-() const { return {-cx, -cy}; }
};

// Keeps positions and distances apart by type: a point plus or minus a CSize is a point, while the
// difference of two points is a CSize. For example, (10, 20) minus (4, 5) gives the size (6, 15).
class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int px, int py) : POINT{px, py} {}
    constexpr CPoint(POINT point) : POINT(point) {}
    // The point packed in a message's lParam (signed 16-bit x and y).
    explicit constexpr CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}
    constexpr bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
    constexpr CPoint operator+(CSize size) const { return {x + size.cx, y + size.cy}; }
    constexpr CPoint operator-(CSize size) const { return {x - size.cx, y - size.cy}; }
    constexpr CSize operator-(CPoint other) const { return {x - other.x, y - other.y}; }
    constexpr CPoint operator-() const { return {-x, -y}; }
    void Offset(int dx, int dy) { x += dx, y += dy; }
    void Offset(CSize size) { Offset(size.cx, size.cy); }
};

// Edges are stored as given and not put in order, so left may exceed right until NormalizeRect is
// called.
class CRect : public RECT {
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& rect) : RECT(rect) {}
    constexpr CRect(CPoint topLeft, CSize size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    constexpr CRect(CPoint topLeft, CPoint bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative when the edges are crossed. No 1 is added, as right lies outside: edges 2 and 5
    // give a width of 3.
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    // Integer division rounds toward zero: edges 0 and 5 give 2, and -5 and 0 give -2.
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Weaker than IsRectNull: (5, 5, 5, 9) is empty because it has no width, but it is not null.
    // Crossed edges also count as empty.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool PtInRect(POINT point) const {
        // In (0, 0, 10, 10) the point (0, 0) is inside and (10, 10) is not, so adjoining
        // rectangles never share a point.
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    constexpr bool operator==(const CRect& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }

    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void OffsetRect(CSize size) { OffsetRect(size.cx, size.cy); }
    void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
    // Keeps the size: moving (10, 20, 30, 50) to (0, 0) shifts by -10 and -20 and gives (0, 0, 20,
    // 30).
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    // Each edge moves, so the width grows by twice dx and the height by twice dy.
    void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
    // Deflating by more than half the width or height crosses the edges, which IsRectEmpty then
    // reports.
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void NormalizeRect() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // Answers whether the intersection is not empty; an empty one leaves this rectangle null.
    bool IntersectRect(const RECT& a, const RECT& b) {
        // The new edges are all computed before SetRect stores them, so a or b may be this
        // rectangle. For (0, 0, 10, 10) and (20, 0, 30, 10) the result is (20, 0, 10, 10), whose
        // crossed edges mark it as empty.
        SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
        if (IsRectEmpty()) SetRectEmpty();
        return !IsRectEmpty();
    }
    // An empty rectangle adds nothing: (0, 0, 10, 10) with (50, 50, 50, 50) stays (0, 0, 10, 10)
    // instead of stretching to 50. When both are empty, this rectangle takes b's edges and the
    // answer is false.
    bool UnionRect(const RECT& a, const RECT& b) {
        const CRect ra(a), rb(b);
        if (ra.IsRectEmpty())
            *this = rb;
        else if (rb.IsRectEmpty())
            *this = ra;
        else
            SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
        return !IsRectEmpty();
    }
    // Points at this object itself, so a function that fills an LPRECT writes straight into the
    // rectangle.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

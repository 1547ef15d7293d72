// Plain integer geometry shared by every layer: sizes, points and rectangles.
#pragma once

#include <algorithm>

// Integer value types the surfaces use for origins, clips and image sizes, compared member by
// member and not normalised: a rectangle whose edges cross stays as it is and counts as empty.
struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A half-open rectangle: [left, right) x [top, bottom).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static Rect FromSize(int x, int y, int cx, int cy) { return {x, y, x + cx, y + cy}; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    Size GetSize() const { return {Width(), Height()}; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // Rectangles that do not meet give crossed edges, not zeros: [0, 10) and [20, 30) across give
    // left 20 and right 10, a width of -10, so test IsEmpty before using the size.
    Rect Intersect(const Rect& r) const {
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom)};
    }
    bool Intersects(const Rect& r) const { return !Intersect(r).IsEmpty(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

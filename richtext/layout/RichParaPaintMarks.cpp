// The small mark images shown in place of spaces, hard spaces, tabs and paragraph ends when a
// code colour is given. They are drawn tinted, so only their alpha matters.
#include "richtext/layout/RichLayout.h"

#include <array>
#include <cstring>

namespace {

struct MarkArt {
    std::string_view name;
    std::vector<const char*> rows; // '#' opaque, '.' transparent; all of one width
};

const MarkArt kMarks[] = {
    {"SpaceChar", {".....", ".....", ".....", "..#..", ".###.", "..#..", "....."}},
    {"HardSpaceChar", {".....", ".....", ".###.", "#...#", "#...#", ".###.", "....."}},
    {"TabChar",
     {".........", "......#..", "......##.", "#########", "......##.", "......#..", "........."}},
    {"EndParaChar",
     {".######", "####.#.", "####.#.", ".###.#.", "...#.#.", "...#.#.", "...#.#.", "...#.#.",
      "...#.#."}},
};
constexpr size_t kMarkCount = sizeof(kMarks) / sizeof(kMarks[0]);

Image FromArt(const MarkArt& art) {
    const int cx = int(std::strlen(art.rows[0])), cy = int(art.rows.size());
    std::vector<RGBA> pixels(size_t(cx) * size_t(cy));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            if (art.rows[size_t(y)][x] == '#') pixels[size_t(y * cx + x)] = {0, 0, 0, 255};
    return Image({cx, cy}, std::move(pixels));
}

} // namespace

const Image& RichTextImg(std::string_view name) {
    static const std::array<Image, kMarkCount> images = [] {
        std::array<Image, kMarkCount> out;
        for (size_t i = 0; i < kMarkCount; ++i) out[i] = FromArt(kMarks[i]);
        return out;
    }();
    for (size_t i = 0; i < kMarkCount; ++i)
        if (kMarks[i].name == name) return images[i];
    static const Image none;
    return none;
}

// The small mark images shown in place of spaces, hard spaces, tabs and paragraph ends when a
// code colour is given. They are drawn tinted, so only their alpha matters.
#include "richtext/RichLayout.h"

#include <array>

namespace {

// Rows of '#' (opaque) and '.' (transparent), all of one width.
template <size_t N> Image FromRows(const std::array<const char*, N>& rows) {
    const int cx = int(std::char_traits<char>::length(rows[0])), cy = int(N);
    std::vector<RGBA> pixels(size_t(cx) * size_t(cy));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            if (rows[size_t(y)][x] == '#') pixels[size_t(y * cx + x)] = {0, 0, 0, 255};
    return Image({cx, cy}, std::move(pixels));
}

const Image& SpaceChar() {
    static const Image img = FromRows(std::array{
        ".....",
        ".....",
        ".....",
        "..#..",
        ".###.",
        "..#..",
        ".....",
    });
    return img;
}

const Image& HardSpaceChar() {
    static const Image img = FromRows(std::array{
        ".....",
        ".....",
        ".###.",
        "#...#",
        "#...#",
        ".###.",
        ".....",
    });
    return img;
}

const Image& TabChar() {
    static const Image img = FromRows(std::array{
        ".........",
        "......#..",
        "......##.",
        "#########",
        "......##.",
        "......#..",
        ".........",
    });
    return img;
}

const Image& EndParaChar() {
    static const Image img = FromRows(std::array{
        ".######",
        "####.#.",
        "####.#.",
        ".###.#.",
        "...#.#.",
        "...#.#.",
        "...#.#.",
        "...#.#.",
        "...#.#.",
    });
    return img;
}

} // namespace

const Image& RichTextImg(std::string_view name) {
    if (name == "SpaceChar") return SpaceChar();
    if (name == "HardSpaceChar") return HardSpaceChar();
    if (name == "TabChar") return TabChar();
    if (name == "EndParaChar") return EndParaChar();
    static const Image none;
    return none;
}

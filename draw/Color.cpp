// System colours. The window toolkit sets them from the desktop's palette.

#include "draw/Color.h"

namespace {

struct SystemColors {
    Color text{0, 0, 0};
    Color paper{255, 255, 255};
    Color face{192, 192, 192};
};

SystemColors& System() {
    static SystemColors colors;
    return colors;
}

} // namespace

Color SColorText() {
    return System().text;
}
Color SColorPaper() {
    return System().paper;
}
Color SColorFace() {
    return System().face;
}

void SetSystemColors(Color text, Color paper, Color face) {
    System() = {text, paper, face};
}

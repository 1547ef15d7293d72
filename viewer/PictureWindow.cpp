// The picture window: one rendering of the object at its own size, painted by a control inside
// a scroll area.
#include "viewer/PictureWindow.h"

#include <algorithm>
#include <cmath>

PictureWindow::PictureWindow() {
    Sizeable();
    Add(area.SizePos());
    WhenEscape = [this] { Close(); };
}

PictureWindow::~PictureWindow() = default;

void PictureWindow::Canvas::Paint(Draw& w) {
    const Size size = GetSize();
    w.DrawRect(0, 0, size.cx, size.cy, SColorPaper());
    w.DrawImage(0, 0, image);
}

const Image& PictureWindow::GetImage() const {
    return canvas.image;
}

QScrollArea& PictureWindow::GetScrollArea() {
    return area.GetQScrollArea();
}

void PictureWindow::ShowObject(const RichObject& object, const std::string& title, Ctrl* owner) {
    Size size = object.pixel_size;
    if (size.cx <= 1 && size.cy <= 1) // no pixel size of its own: its display size at 96 dpi
        size = {int(int64_t(object.size.cx) * 96 / 600), int(int64_t(object.size.cy) * 96 / 600)};
    size.cx = std::max(size.cx, 1);
    size.cy = std::max(size.cy, 1);
    const int64_t pixels = int64_t(size.cx) * size.cy;
    if (pixels > kMaxPixels) {
        const double f = std::sqrt(double(kMaxPixels) / double(pixels));
        size = {std::max(int(size.cx * f), 1), std::max(int(size.cy * f), 1)};
    }
    // Made here, not through the shared cache: the window keeps its own copy.
    canvas.image = RichObjectImageMaker(object, size).Make();
    area.SetContent(canvas, size);
    Title(title);
    if (owner) Owner(*owner);
    // The window fits the picture, within most of the screen.
    int w = size.cx, h = size.cy;
    if (owner) {
        const Size top = owner->GetWindowSize();
        w = std::min(w, std::max(top.cx, 200));
        h = std::min(h, std::max(top.cy, 150));
    }
    const Rect at = GetRect();
    SetRect(at.left, at.top, std::max(w, 120), std::max(h, 80));
    Open();
    area.FocusArea();
}

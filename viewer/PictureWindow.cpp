// The picture window: one rendering of the object at its own size, painted by a control inside
// a Qt scroll area.
#include "viewer/PictureWindow.h"

#include <QScrollArea>

#include <algorithm>
#include <cmath>

// The picture, painted at (0, 0) at its size.
class PictureWindow::Canvas : public Ctrl {
public:
    void Paint(Draw& w) override {
        const Size size = GetSize();
        w.DrawRect(0, 0, size.cx, size.cy, SColorPaper());
        w.DrawImage(0, 0, image);
    }
    Image image;
};

PictureWindow::PictureWindow() {
    Sizeable();
    area = new QScrollArea(this);
    canvas = new Canvas;
    area->setWidget(canvas);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::StrongFocus);
    WhenEscape = [this] { Close(); };
}

PictureWindow::~PictureWindow() = default;

const Image& PictureWindow::GetImage() const {
    return canvas->image;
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
    canvas->image = RichObjectImageMaker(object, size).Make();
    canvas->setFixedSize(size.cx, size.cy);
    Title(title);
    if (owner && owner->window() != this && parentWidget() != owner->window())
        setParent(owner->window(), windowFlags() | Qt::Window);
    // The window fits the picture, within most of the screen.
    int w = size.cx, h = size.cy;
    if (const QWidget* top = owner ? owner->window() : nullptr) {
        w = std::min(w, std::max(top->width(), 200));
        h = std::min(h, std::max(top->height(), 150));
    }
    SetRect(x(), y(), std::max(w, 120), std::max(h, 80));
    Open();
    area->setFocus();
}

void PictureWindow::Layout() {
    const Size size = GetSize();
    area->setGeometry(0, 0, size.cx, size.cy);
}

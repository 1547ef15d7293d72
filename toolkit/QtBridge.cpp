#include "toolkit/QtBridge.h"

#include "toolkit/Cursors.h"
#include "toolkit/ImageList.h"

#include <QPixmap>

#include <cstring>

namespace toolkit_internal {

QImage ToQImage(const Image& image) {
    if (image.IsEmpty()) return {};
    QImage out(image.GetWidth(), image.GetHeight(), QImage::Format_RGBA8888);
    for (int y = 0; y < image.GetHeight(); ++y)
        std::memcpy(out.scanLine(y), image.Row(y), size_t(image.GetWidth()) * sizeof(RGBA));
    return out;
}

Image FromQImage(const QImage& image) {
    if (image.isNull()) return {};
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<RGBA> pixels(size_t(rgba.width()) * size_t(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(&pixels[size_t(y) * size_t(rgba.width())], rgba.constScanLine(y),
                    size_t(rgba.width()) * sizeof(RGBA));
    return Image({rgba.width(), rgba.height()}, std::move(pixels));
}

QIcon ToQIcon(const Image& image) {
    if (image.IsEmpty()) return {};
    return QIcon(QPixmap::fromImage(ToQImage(image)));
}

QCursor ToQCursor(const Image& image) {
    uintptr_t id = image.GetId();
    if (id == 0 || id == ArrowCursor().GetId()) return QCursor(Qt::ArrowCursor);
    if (id == HandCursor().GetId()) return QCursor(Qt::PointingHandCursor);
    if (id == IBeamCursor().GetId()) return QCursor(Qt::IBeamCursor);
    if (id == SizeHorzCursor().GetId()) return QCursor(Qt::SplitHCursor);
    Point hot = image.GetHotSpot();
    return QCursor(QPixmap::fromImage(ToQImage(image)), hot.x, hot.y);
}

} // namespace toolkit_internal

namespace {

// A distinct 1 x 1 marker image per cursor shape; only its identity matters.
Image Marker() {
    return Image({1, 1}, {RGBA{0, 0, 0, 255}});
}

struct StandardCursors {
    Image arrow = Marker();
    Image hand = Marker();
    Image ibeam = Marker();
    Image size_horz = Marker();
    StandardCursors() {
        RegisterImage("CtrlImg", "arrow", arrow);
        RegisterImage("CtrlImg", "HandCursor", hand);
        RegisterImage("CtrlImg", "ibeam0", ibeam);
        RegisterImage("CtrlImg", "SizeHorz", size_horz);
    }
};

const StandardCursors& Cursors() {
    static StandardCursors cursors;
    return cursors;
}

// Registers the cursors in "CtrlImg" at start-up, so that lookups by name find them.
const bool registered = (Cursors(), true);

} // namespace

Image ArrowCursor() {
    return Cursors().arrow;
}
Image HandCursor() {
    return Cursors().hand;
}
Image IBeamCursor() {
    return Cursors().ibeam;
}
Image SizeHorzCursor() {
    return Cursors().size_horz;
}

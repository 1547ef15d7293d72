// Internal to toolkit/: conversions between our values and Qt's.
#pragma once

#include "draw/Draw.h"

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

namespace toolkit_internal {

inline QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}
inline Rect FromQRect(const QRect& r) {
    return Rect::FromSize(r.x(), r.y(), r.width(), r.height());
}
inline QString ToQString(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string FromQString(const QString& s) {
    return s.toStdString();
}

// A deep copy of the image's pixels (straight RGBA); a null QImage for an empty image.
QImage ToQImage(const Image& image);
Image FromQImage(const QImage& image);
// An icon of the image; an empty icon for an empty image. The same pixels give the same icon
// (kept in a cache of about 4 MB of pixels), so that Qt's pixmaps made from it are reused.
// When the image has twice-as-large artwork (GetImage2x), the icon holds it too, for screens at
// device pixel ratio 2; the second form is given that artwork (empty: none).
QIcon ToQIcon(const Image& image);
QIcon ToQIcon(const Image& image, const Image& image2x);
// The Qt cursor for a cursor image: the system's shape for the standard cursors of
// toolkit/Cursors.h, a bitmap cursor with the image's hot spot otherwise.
QCursor ToQCursor(const Image& image);

} // namespace toolkit_internal

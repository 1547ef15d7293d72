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
QIcon ToQIcon(const Image& image);
// The Qt cursor for a cursor image: the system's shape for the standard cursors of
// toolkit/Cursors.h, a bitmap cursor with the image's hot spot otherwise.
QCursor ToQCursor(const Image& image);

} // namespace toolkit_internal

#include "toolkit/QtBridge.h"

#include "toolkit/Cursors.h"
#include "toolkit/ImageList.h"

#include <QCoreApplication>
#include <QPixmap>

#include <cstring>
#include <functional>
#include <list>
#include <string_view>
#include <unordered_map>

namespace {

// Icons made so far, by the pixels they show, least recently used out. Tool bars and menus are
// filled again on every change (a new topic, a menu opening) with the same images; handing back
// the same icon each time keeps the pixmaps Qt caches per icon (its disabled and active looks)
// to one set per picture, where a fresh icon would add a set each time.
class IconCache {
public:
    QIcon Get(const Image& image, const Image& image2x) {
        size_t key = Hash(image) * 31 + Hash(image2x);
        auto [first, last] = index_.equal_range(key);
        for (auto it = first; it != last; ++it)
            if (Same(it->second->image, image) && Same(it->second->image2x, image2x)) {
                lru_.splice(lru_.begin(), lru_, it->second);
                return it->second->icon;
            }
        if (lru_.empty()) qAddPostRoutine([] { Instance().Clear(); }); // before Qt is gone
        QIcon icon(QPixmap::fromImage(toolkit_internal::ToQImage(image)));
        if (!image2x.IsEmpty()) {
            QPixmap large = QPixmap::fromImage(toolkit_internal::ToQImage(image2x));
            large.setDevicePixelRatio(2);
            icon.addPixmap(large);
        }
        lru_.push_front({key, image, image2x, icon});
        index_.emplace(key, lru_.begin());
        cost_ += Cost(image) + Cost(image2x);
        while (cost_ > kMaxCost && lru_.size() > 1) {
            const Entry& old = lru_.back();
            cost_ -= Cost(old.image) + Cost(old.image2x);
            auto [from, to] = index_.equal_range(old.key);
            for (auto it = from; it != to; ++it)
                if (it->second == std::prev(lru_.end())) {
                    index_.erase(it);
                    break;
                }
            lru_.pop_back();
        }
        return lru_.front().icon;
    }

    static IconCache& Instance() {
        static IconCache cache;
        return cache;
    }

private:
    // About 4 MB of pixels; an entry costs its pixels and a little for the icon around them.
    static constexpr int64_t kMaxCost = 1 << 20;
    static constexpr int64_t kEntryOverhead = 64;

    struct Entry {
        size_t key;
        Image image;
        Image image2x; // empty when there is none
        QIcon icon;
    };

    static size_t Hash(const Image& image) {
        const auto* bytes = reinterpret_cast<const char*>(image.Pixels());
        return std::hash<std::string_view>{}({bytes, image.GetLength() * sizeof(RGBA)});
    }

    static int64_t Cost(const Image& image) { return int64_t(image.GetLength()) + kEntryOverhead; }
    static bool Same(const Image& a, const Image& b) {
        return a.GetId() == b.GetId() ||
               (a.GetSize() == b.GetSize() &&
                std::memcmp(a.Pixels(), b.Pixels(), a.GetLength() * sizeof(RGBA)) == 0);
    }
    void Clear() {
        index_.clear();
        lru_.clear();
        cost_ = 0;
    }

    std::list<Entry> lru_; // most recently used first
    std::unordered_multimap<size_t, std::list<Entry>::iterator> index_;
    int64_t cost_ = 0;
};

} // namespace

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
    return ToQIcon(image, GetImage2x(image));
}

QIcon ToQIcon(const Image& image, const Image& image2x) {
    if (image.IsEmpty()) return {};
    return IconCache::Instance().Get(image, image2x);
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

// The shared image cache: renderings keyed by the maker's kind (its dynamic type) and key,
// least recently used out. An entry costs its pixel count + kEntryOverhead. The limit starts
// at nothing and grows by the cost of every rendering made, up to kMaxLimit, so a program that
// shows few images keeps them all and a busy one settles at the cap.

#include "draw/ImageCache.h"

#include <list>
#include <typeinfo>
#include <unordered_map>

namespace {

constexpr int64_t kEntryOverhead = 20000; // bookkeeping and the surface set up per rendering
constexpr int64_t kMaxLimit = kMaxCachedRenderingPixels; // about 16 MB of RGBA pixels

struct Entry {
    std::string key;
    Image image;
    int64_t cost = 0;
};

struct ImageCache {
    std::list<Entry> lru; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    int64_t total = 0;
    int64_t limit = 0;

    void Trim() {
        // The entry just used (the front) always stays.
        while (total > limit && lru.size() > 1) {
            total -= lru.back().cost;
            index.erase(lru.back().key);
            lru.pop_back();
        }
    }
};

ImageCache& Cache() {
    static ImageCache cache;
    return cache;
}

} // namespace

ImageMaker::~ImageMaker() = default;

Image MakeImage(const ImageMaker& maker) {
    ImageCache& c = Cache();
    std::string key = typeid(maker).name();
    key += '\0';
    key += maker.Key();
    auto it = c.index.find(key);
    if (it != c.index.end()) {
        c.lru.splice(c.lru.begin(), c.lru, it->second);
    } else {
        Image image = maker.Make();
        int64_t cost = int64_t(image.GetLength()) + kEntryOverhead;
        c.lru.push_front({key, std::move(image), cost});
        c.index[key] = c.lru.begin();
        c.total += cost;
        c.limit = std::min(kMaxLimit, c.limit + cost);
    }
    c.Trim();
    return c.lru.front().image;
}

void ClearImageCache() {
    ImageCache& c = Cache();
    c.lru.clear();
    c.index.clear();
    c.total = 0;
    c.limit = 0;
}

// Number of entries and their total cost, for tests.
size_t GetImageCacheCount() {
    return Cache().lru.size();
}
int64_t GetImageCacheCost() {
    return Cache().total;
}

/*
 * Keeps a process-wide registry of image lists, searched linearly by name. Registration goes
 * through Slot, which finds or makes the entry; image lookups go through Resolve, which decodes
 * stored PNG data the first time the entry is asked for. Listing names or counting entries decodes
 * nothing.
 */
#include "toolkit/ImageList.h"

#include <algorithm>
#include <memory>

namespace {

// The lists of twice-as-large artwork are named like their 1x list with this appended.
constexpr std::string_view k2xSuffix = "@2x";

struct Entry {
    std::string name;
    const unsigned char* png = nullptr;
    size_t size = 0;
    Image image;
    bool decoded = false;
};

struct List {
    std::string name;
    std::vector<Entry> entries;
};

// A function-local static is built on the first call, so registrars running during static
// initialisation find it ready whatever order the source files initialise in.
std::vector<List>& Lists() {
    static std::vector<List> lists;
    return lists;
}

List* FindList(std::string_view name) {
    for (List& l : Lists())
        if (l.name == name) return &l;
    return nullptr;
}

// The reference points into a vector and holds only until the next entry or list is added.
// Replacing overwrites the whole entry, so an earlier image and its decoded flag go too.
Entry& Slot(std::string_view list, std::string_view name) {
    List* l = FindList(list);
    if (!l) {
        Lists().push_back({std::string(list), {}});
        l = &Lists().back();
    }
    Entry fresh;
    fresh.name = name;
    for (Entry& e : l->entries)
        if (e.name == name) return e = fresh;
    l->entries.push_back(fresh);
    return l->entries.back();
}

Image Resolve(Entry& e) {
    if (!e.decoded) {
        // Set before decoding, so data that fails to decode is not tried again on every lookup.
        e.decoded = true;
        if (e.png)
            e.image = DecodeImage(std::string_view(reinterpret_cast<const char*>(e.png), e.size));
    }
    return e.image;
}

} // namespace

void RegisterImageData(std::string_view list, std::string_view name, const unsigned char* png,
                       size_t size) {
    Entry& e = Slot(list, name);
    e.png = png;
    e.size = size;
}

void RegisterImage(std::string_view list, std::string_view name, const Image& image) {
    Entry& e = Slot(list, name);
    e.image = image;
    e.decoded = true;
}

Image GetImage(std::string_view list, std::string_view name) {
    if (List* l = FindList(list))
        for (Entry& e : l->entries)
            if (e.name == name) return Resolve(e);
    return {};
}

Image GetImage(std::string_view list, int index) {
    List* l = FindList(list);
    if (!l || index < 0 || size_t(index) >= l->entries.size()) return {};
    return Resolve(l->entries[size_t(index)]);
}

Image FindImage(std::string_view name) {
    for (List& l : Lists())
        if (!l.name.ends_with(k2xSuffix))
            for (Entry& e : l.entries)
                if (e.name == name) return Resolve(e);
    return {};
}

// Compares image ids among decoded entries only, since an entry never resolved cannot have handed
// out the image. The first match decides, even when its "@2x" list has no such name.
Image GetImage2x(const Image& image) {
    if (image.IsEmpty()) return {};
    for (List& l : Lists()) {
        if (l.name.ends_with(k2xSuffix)) continue;
        for (Entry& e : l.entries)
            if (e.decoded && !e.image.IsEmpty() && e.image.GetId() == image.GetId())
                return GetImage(l.name + std::string(k2xSuffix), e.name);
    }
    return {};
}

int GetImageCount(std::string_view list) {
    List* l = FindList(list);
    return l ? int(l->entries.size()) : 0;
}

std::vector<std::string> GetImageNames(std::string_view list) {
    std::vector<std::string> names;
    if (List* l = FindList(list))
        for (const Entry& e : l->entries) names.push_back(e.name);
    return names;
}

std::vector<std::string> GetImageListNames() {
    std::vector<std::string> names;
    for (const List& l : Lists()) names.push_back(l.name);
    return names;
}

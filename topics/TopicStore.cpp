#include "topics/TopicStore.h"

#include "draw/Limits.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include <zlib.h>

namespace {

// A map that keeps its keys in insertion order; keys are exact byte strings.
template <class T> class InsertionOrderMap {
public:
    T& GetAdd(const std::string& key) {
        auto [it, added] = index_.try_emplace(key, items_.size());
        if (added) items_.emplace_back(key, T{});
        return items_[it->second].second;
    }
    const T* Find(const std::string& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    const std::vector<std::pair<std::string, T>>& Items() const { return items_; }

private:
    std::vector<std::pair<std::string, T>> items_;
    std::unordered_map<std::string, size_t> index_;
};

using TopicMap = InsertionOrderMap<TopicEntry>;
using GroupMap = InsertionOrderMap<TopicMap>;
using PackageMap = InsertionOrderMap<GroupMap>;

// Constructed on first use: registrations run during static initialisation, in any order.
PackageMap& Store() {
    static PackageMap store;
    return store;
}

// The folder part of a path: the text before its last "/", "\" or ":".
std::string FolderOf(const std::string& path) {
    size_t p = path.find_last_of("/\\:");
    return p == std::string::npos ? std::string() : path.substr(0, p);
}

std::string LastComponent(const std::string& path) {
    size_t p = path.find_last_of("/\\:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

} // namespace

void AddTopic(const char* group_file, const char* topic_name, const char* title,
              const unsigned char* data, int length) {
    std::string file = group_file && *group_file ? std::string(group_file + 1) : std::string();
    std::string folder = FolderOf(file);
    std::string group = LastComponent(folder);
    if (size_t dot = group.rfind('.'); dot != std::string::npos) group.erase(dot);
    std::string package = FolderOf(folder);
    for (char& c : package)
        if (c == '\\') c = '/';
    TopicEntry& e = Store().GetAdd(package).GetAdd(group).GetAdd(topic_name ? topic_name : "");
    e.title = title ? title : "";
    e.data = data;
    e.length = length;
}

TopicAddress ParseTopicAddress(const std::string& link) {
    TopicAddress a;
    size_t end = link.find('#');
    if (end != std::string::npos)
        a.label = link.substr(end + 1);
    else
        end = link.size();
    size_t pos = link.compare(0, 8, "topic://") == 0 ? 8 : 0;
    // Segments up to `end`: topic = last, group = the one before, package = the rest. A trailing
    // "/" leaves an empty last segment; leading empty segments vanish from the package.
    for (;;) {
        if (!a.package.empty()) a.package += '/';
        a.package += a.group;
        a.group = std::move(a.topic);
        size_t slash = link.find('/', pos);
        if (slash == std::string::npos || slash >= end) {
            a.topic = link.substr(pos, end - std::min(pos, end));
            break;
        }
        a.topic = link.substr(pos, slash - pos);
        pos = slash + 1;
    }
    return a;
}

std::string TopicAddressText(const TopicAddress& a) {
    // An empty package writes no separator of its own: a bare topic gives "topic:///name".
    std::string s = "topic://";
    if (!a.package.empty()) s += a.package + "/";
    s += a.group + "/" + a.topic;
    if (!a.label.empty()) s += "#" + a.label;
    return s;
}

std::string InflateTopicBlock(const unsigned char* data, int length) {
    std::string out;
    if (!data || length <= 0) return out;
    z_stream z{};
    if (inflateInit2(&z, 15) != Z_OK) return out;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = unsigned(length);
    constexpr size_t piece = 64 * 1024;
    // No stream inflates beyond this; one that seems to is damaged, and stops here.
    const size_t most = size_t(limits::MaxInflatedSize(length));
    for (;;) {
        size_t have = out.size();
        size_t room = std::min(piece, most - have);
        out.resize(have + room);
        z.next_out = reinterpret_cast<unsigned char*>(out.data() + have);
        z.avail_out = unsigned(room);
        int r = inflate(&z, Z_NO_FLUSH);
        out.resize(have + (room - z.avail_out));
        // The text ends at its first zero byte: what follows is never read, so not kept.
        if (const size_t zero = out.find('\0', have); zero != std::string::npos) {
            out.resize(zero);
            break;
        }
        if (r == Z_STREAM_END || r != Z_OK || out.size() >= most) break;
        if (z.avail_in == 0 && z.avail_out != 0) break; // input exhausted: truncated stream
    }
    inflateEnd(&z);
    return out;
}

TopicPage FindTopicPage(const std::string& link) {
    TopicAddress a = ParseTopicAddress(link);
    TopicPage page;
    if (const GroupMap* groups = Store().Find(a.package))
        if (const TopicMap* topics = groups->Find(a.group))
            if (const TopicEntry* e = topics->Find(a.topic)) {
                page.title = e->title;
                page.text = InflateTopicBlock(e->data, e->length);
            }
    page.label = a.label;
    page.link = TopicAddressText(a);
    return page;
}

std::vector<TopicListing> ListTopics() {
    std::vector<TopicListing> list;
    for (const auto& [package, groups] : Store().Items())
        for (const auto& [group, topics] : groups.Items())
            for (const auto& [topic, entry] : topics.Items())
                list.push_back({package, group, topic, entry});
    return list;
}

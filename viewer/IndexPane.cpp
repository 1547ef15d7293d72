#include "viewer/IndexPane.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "richtext/search/RichSearch.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace {

// Index entries are gathered on one page this wide; their positions do not depend on it.
constexpr Rect kEntryPage = {0, 0, 3968, INT_MAX};
// Between an entry's section and its topic's title on the entry's second line.
constexpr std::string_view kDash = " \u2014 ";

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// One line of list text: control characters as spaces.
std::string OneLine(std::u16string text) {
    for (char16_t& c : text)
        if (c < 32 || c == 127 || c == 0x85 || c == 0x2028 || c == 0x2029) c = u' ';
    return WideToUtf8(text);
}

} // namespace

// --- KeywordIndex ------------------------------------------------------------------------------

KeywordIndex::KeywordIndex(std::span<const IndexTopic> topics) {
    for (size_t t = 0; t < topics.size(); ++t) {
        const IndexTopic& topic = topics[t];
        std::vector<RichValuePos> found =
            GatherValuePositions(topic.document, kEntryPage, RichValueKind::IndexEntry);
        if (found.empty()) continue;
        const RichSearchIndex sections(topic.document);
        for (const RichValuePos& v : found) {
            Entry e;
            e.folded = std::string(TrimSpaces(FoldText(v.data)));
            if (e.folded.empty()) continue;
            e.text = std::string(TrimSpaces(OneLine(v.data)));
            e.link = topic.link;
            e.title = topic.title;
            int para = sections.FindPara(v.pos);
            if (para >= 0) e.section = OneLine(GetSection(sections, para).text);
            e.topic = int(t);
            e.pos = v.pos;
            entries.push_back(std::move(e));
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.folded, a.topic, a.pos) < std::tie(b.folded, b.topic, b.pos);
    });
}

std::vector<int> KeywordIndex::Filter(std::string_view typed) const {
    const std::string folded = FoldText(Utf8ToWide(typed));
    const std::string_view wanted = TrimSpaces(folded);
    std::vector<int> prefix, inside;
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = entries[i].folded.find(wanted);
        if (at == 0)
            prefix.push_back(int(i));
        else if (at != std::string::npos)
            inside.push_back(int(i));
    }
    prefix.insert(prefix.end(), inside.begin(), inside.end());
    return prefix;
}

// --- IndexPane ---------------------------------------------------------------------------------

IndexPane::IndexPane() {
    edit.NullText(t_("Type a keyword"));
}

IndexPane::~IndexPane() = default;

void IndexPane::SetIndex(KeywordIndex keywords) {
    index = std::move(keywords);
    index_set = true;
    Filter();
}

void IndexPane::SetFilter(std::string_view text) {
    edit.SetText(text);
    Filter();
}

void IndexPane::Filter() {
    shown = index.Filter(edit.GetText());
    list.Clear();
    for (int i : shown) {
        const KeywordIndex::Entry& e = index.GetEntries()[size_t(i)];
        ListCtrl::Item item;
        item.push_back({e.text});
        std::string where = e.section.empty() ? e.title : e.section + std::string(kDash) + e.title;
        item.push_back({where, false, true});
        list.Add(std::move(item));
    }
    if (list.GetCount() > 0) list.SetCursor(0);
}

void IndexPane::OpenSelected() {
    int i = list.GetCursor();
    if (i < 0 || size_t(i) >= shown.size()) return;
    if (WhenOpen) WhenOpen(index.GetEntries()[size_t(shown[size_t(i)])]);
}

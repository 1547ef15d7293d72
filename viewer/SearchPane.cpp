#include "viewer/SearchPane.h"

#include "richtext/model/Utf8.h"

#include <algorithm>

namespace {

// Marks a snippet that does not start or end where its paragraph does.
constexpr std::u16string_view kEllipsis = u"\u2026";

// One line of result text: control characters as spaces.
std::string OneLine(std::u16string text) {
    for (char16_t& c : text)
        if (c < 32 || c == 127 || c == 0x85 || c == 0x2028 || c == 0x2029) c = u' ';
    return WideToUtf8(text);
}

} // namespace

SearchPane::SearchPane() {
    edit.NullText(t_("Search all topics"));
}

SearchPane::~SearchPane() = default;

void SearchPane::SetTopics(std::vector<Topic> list_of_topics) {
    topics = std::move(list_of_topics);
    topics_set = true;
    // The old results hold indexes into the replaced topics, so they must be rebuilt at once.
    Search();
}

void SearchPane::SetQuery(std::string_view text) {
    edit.SetText(text);
    Search();
}

void SearchPane::Search() {
    std::vector<const RichSearchIndex*> indexes;
    // Pushed in topic order, so that a result's document number also indexes topics.
    for (const Topic& t : topics) indexes.push_back(&t.index);
    RichSearchQuery query = ParseSearchQuery(edit.GetText());
    results = SearchDocuments(indexes, query);
    list.Clear();
    for (const RichSearchResult& r : results) {
        const Topic& topic = topics[size_t(r.document)];
        ListCtrl::Item item;
        item.push_back({topic.title, true});
        std::u16string section = GetSection(topic.index, r.para).text;
        if (!section.empty()) item.push_back({OneLine(section), false, true});
        RichSearchSnippet s = MakeSnippet(topic.index, r.para, r.matches.front());
        std::u16string text(s.cut_front ? kEllipsis : std::u16string_view());
        // A leading ellipsis is one UTF-16 unit, so a match at 5 to 9 moves to 6 to 10.
        int begin = s.match_begin + int(text.size()), end = s.match_end + int(text.size());
        text += s.text;
        if (s.cut_back) text += kEllipsis;
        // Keeps 0 <= begin <= end <= length, which the substr calls below rely on.
        begin = std::clamp(begin, 0, int(text.size()));
        end = std::clamp(end, begin, int(text.size()));
        ListCtrl::Line line;
        line.text = OneLine(text);
        line.mark_begin =
            int(WideToUtf8(std::u16string_view(text).substr(0, size_t(begin))).size());
        line.mark_end = int(WideToUtf8(std::u16string_view(text).substr(0, size_t(end))).size());
        item.push_back(std::move(line));
        list.Add(std::move(item));
    }
    if (list.GetCount() > 0) list.SetCursor(0);
}

void SearchPane::OpenSelected() {
    int i = list.GetCursor();
    // Covers an empty list or one with no selected row.
    if (i < 0 || size_t(i) >= results.size()) return;
    const RichSearchResult& r = results[size_t(i)];
    if (WhenOpen) WhenOpen(topics[size_t(r.document)].link, r.matches.front(), edit.GetText());
}

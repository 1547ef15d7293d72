/*
 * Turns a query and a set of documents into ranked result lines. Each document gets its own search
 * index, the engine ranks matches across all the indexes, and every result is traced back to its
 * document by position to build the link, section and snippet.
 */
#include "app/qtf/Search.h"

#include "richtext/qtf/Qtf.h"
#include "richtext/search/RichSearch.h"
#include "topics/TopicStore.h"

#include <QString>

namespace {

// One line of text in UTF-8: control characters (tabs, line breaks) as spaces.
std::string Field(std::u16string text) {
    // Each character is replaced one for one, so a CR LF pair becomes two spaces and no tab or
    // line break is left to split a result line.
    for (char16_t& c : text)
        if (c < 32 || c == 127 || c == 0x85 || c == 0x2028 || c == 0x2029) c = u' ';
    const QByteArray bytes =
        QString::fromUtf16(text.data(), qsizetype(text.size())).toUtf8(); // lone halves: U+FFFD
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace

std::vector<SearchDocument> CompiledInDocuments() {
    std::vector<SearchDocument> out;
    for (const TopicListing& t : ListTopics()) {
        const TopicPage page =
            FindTopicPage("topic://" + t.package + "/" + t.group + "/" + t.topic);
        out.push_back({page.link, ReadQtfDocument(page.text)});
    }
    return out;
}

std::string SearchLines(const std::string& query, const std::vector<SearchDocument>& documents) {
    std::vector<RichSearchIndex> indexes;
    indexes.reserve(documents.size());
    for (const SearchDocument& d : documents) indexes.emplace_back(d.text);
    std::vector<const RichSearchIndex*> list;
    // Pointers are taken only once the vector is complete, since growing it could move the
    // indexes. The order stays that of the documents, so r.document below selects from both
    // vectors.
    for (const RichSearchIndex& i : indexes) list.push_back(&i);

    std::string out;
    for (const RichSearchResult& r : SearchDocuments(list, ParseSearchQuery(query))) {
        const RichSearchIndex& index = indexes[size_t(r.document)];
        const RichSearchSection section = GetSection(index, r.para);
        out += documents[size_t(r.document)].link;
        if (!section.label.empty()) out += "#" + section.label;
        out += '\t';
        out += Field(section.text);
        out += '\t';
        out += Field(MakeSnippet(index, r.para, r.matches.front()).text);
        out += '\n';
    }
    return out;
}

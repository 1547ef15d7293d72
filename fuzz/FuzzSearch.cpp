// Fuzz target of the matcher: a query and a QTF document from one input, searched, ranked,
// cut into sections and snippets, and painted with the matches as found text.

#include "fuzz/FuzzTargets.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/layout/RichViewPaint.h"
#include "richtext/qtf/Qtf.h"
#include "richtext/search/RichSearch.h"

#include <climits>
#include <cstdlib>

namespace {

// Results past this many are ranked but not cut into snippets: the snippets are what the pane
// shows of its first screens.
constexpr size_t kSnippetsChecked = 64;

// A broken promise of the matcher is a finding.
void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

void FuzzSearch(std::string_view data) {
    // "QUERY\nQTF"; without a line break the input is both the query and the document.
    const size_t nl = data.find('\n');
    const std::string_view query_text = data.substr(0, nl);
    const std::string_view qtf = nl == std::string_view::npos ? data : data.substr(nl + 1);
    const RichText doc = ReadQtfDocument(qtf);
    const RichSearchIndex index(doc);
    const RichSearchQuery query = ParseSearchQuery(query_text);
    Check(int(query.terms.size()) <= kMaxSearchTerms);

    const int length = doc.GetLength();
    const std::vector<RichRange> matches = FindMatches(index, query);
    for (size_t i = 0; i < matches.size(); ++i) {
        Check(0 <= matches[i].begin && matches[i].begin < matches[i].end &&
              matches[i].end <= length);
        Check(i == 0 || matches[i - 1].begin <= matches[i].begin);
        Check(index.FindPara(matches[i].begin) >= 0);
    }

    const RichSearchIndex* list[] = {&index, &index};
    const std::vector<RichSearchResult> results = SearchDocuments(list, query);
    Check(results.size() == 2 * (matches.empty() ? 0 : FindParagraphs(index, query).size()));
    for (size_t i = 0; i < results.size() && i < kSnippetsChecked; ++i) {
        const RichSearchResult& r = results[i];
        Check(i == 0 || !RanksBefore(r, results[i - 1]));
        const RichSearchSection section = GetSection(index, r.para);
        Check(section.pos <= index.GetPara(r.para).pos);
        const RichSearchSnippet s = MakeSnippet(index, r.para, r.matches.front());
        Check(0 <= s.match_begin && s.match_begin <= s.match_end &&
              s.match_end <= int(s.text.size()));
    }

    // The matches painted as found text, the first one current.
    RichViewPaint view;
    view.zoom_m = 160;
    view.zoom_d = 1000;
    view.matches = matches;
    if (!matches.empty()) view.current_match = matches.front();
    const RichPaintContext pc = ViewPaintContext(view);
    ImageDraw image(120, 90);
    SimplePageDraw pw(image);
    Paint(doc, pw, Rect{0, 0, 3968, INT_MAX}, pc);
}

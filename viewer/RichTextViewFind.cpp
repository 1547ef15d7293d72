// The rich text view's found text and labels: the ranges painted as matches, and the labelled
// paragraphs a link scrolls to and highlights.
#include "viewer/RichTextView.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"

#include <algorithm>

// --- Found text ----------------------------------------------------------------------------------

void RichTextView::SetMatches(std::vector<RichRange> ranges, RichRange current) {
    std::sort(ranges.begin(), ranges.end(), [](const RichRange& a, const RichRange& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    matches.clear();
    for (const RichRange& r : ranges) {
        if (r.IsEmpty()) continue;
        if (!matches.empty() && r.begin <= matches.back().end)
            matches.back().end = std::max(matches.back().end, r.end);
        else
            matches.push_back(r);
    }
    current_match = current;
    Refresh();
}

void RichTextView::SetCurrentMatch(RichRange current) {
    current_match = current;
    Refresh();
}

void RichTextView::ClearMatches() {
    if (matches.empty() && current_match.IsEmpty()) return;
    matches.clear();
    current_match = {};
    Refresh();
}

void RichTextView::SetMatchColors(Color all, Color current) {
    match_color = all;
    current_match_color = current;
    Refresh();
}

// --- Labels --------------------------------------------------------------------------------------

std::vector<RichValuePos> RichTextView::GetLabelPositions() const {
    std::vector<RichValuePos> out;
    GatherValuePositions(document, out, PageContext(), 0, RichValueKind::Label);
    return out;
}

void RichTextView::ScrollToLabel(std::string_view label, bool highlight) {
    std::vector<RichValuePos> labels = GetLabelPositions();
    highlight_pos = -1;
    std::u16string wanted = Utf8ToWide(label);
    for (const RichValuePos& entry : labels) {
        if (entry.data != wanted) continue;
        scroll_bar.Set(entry.page_pos.y);
        if (highlight) highlight_pos = entry.pos;
        break;
    }
    Refresh();
}

void RichTextView::SetHighlight(int pos) {
    highlight_pos = pos < 0 ? -1 : pos;
    Refresh();
}

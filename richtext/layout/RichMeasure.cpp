// Widths on one line of unlimited width, measured by the line layout's own measuring.
#include "richtext/layout/RichLayout.h"

#include "draw/Limits.h"
#include "richtext/model/RichText.h"

#include <algorithm>
#include <climits>
#include <cstdint>

int SingleLineWidth(const RichParagraph& paragraph) {
    // The breaks FormatLines finds do not change the measured advances; only a tab's width
    // depends on where it stands, and a tab counts for nothing here.
    // One layout for every paragraph measured on this thread (GetWidth measures them all).
    thread_local RichParaLayout layout;
    FormatLines(paragraph, limits::kMaxLayoutExtent, layout);
    int64_t width = 0;
    for (int i = 0; i < layout.char_total; ++i) {
        const char16_t c = layout.chars[size_t(i)];
        if (c >= 9 && c <= 12) continue; // a tab (its fill in the code)
        width += layout.char_widths[size_t(i)];
    }
    TrimLayout(layout);
    return int(std::min<int64_t>(width, INT_MAX));
}

int GetWidth(const RichText& document) {
    int width = 0;
    for (int i = 0; i < document.GetPartCount(); i++) {
        if (document.IsTable(i)) return kTableDocumentWidth;
        width = std::max(width, SingleLineWidth(document.GetPara(i)));
    }
    return width;
}

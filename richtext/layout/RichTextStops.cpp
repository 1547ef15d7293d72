#include "richtext/layout/RichTextStops.h"
#include "draw/Limits.h"
#include "richtext/unicode/TextLanguage.h"

namespace {

uint32_t FirstLanguage(const std::vector<RichRun>& runs, int depth) {
    for (const RichRun& run : runs) {
        if (run.IsField()) {
            if (depth < limits::kMaxFieldNesting)
                if (uint32_t code = FirstLanguage(run.field_runs(), depth + 1)) return code;
        } else if (run.format.language) {
            return run.format.language;
        }
    }
    return 0;
}

} // namespace

uint32_t BreakLanguage(const RichParagraph& paragraph) {
    return FirstLanguage(paragraph.runs, 0);
}

void RichTextStops::Set(const RichParagraph& paragraph) {
    text_.clear();
    for (const RichRun& run : paragraph.runs) {
        if (run.IsText())
            text_ += run.text;
        else
            text_ += u'\uFFFC'; // an object or a field: a character of its own
    }
    breaks_.Compute(text_, unicode::LanguageTag(BreakLanguage(paragraph)),
                    unicode::kGraphemes | unicode::kWords);
}

RichRange RichTextStops::SegmentAt(int pos) const {
    const int n = breaks_.size();
    if (pos < 0 || pos >= n) return {pos, pos};
    int a = pos, b = pos + 1;
    while (a > 0 && !breaks_.IsWordBoundary(a)) --a;
    while (b < n && !breaks_.IsWordBoundary(b)) ++b;
    return {a, b};
}

// Script runs by ICU's per-character script, levels by ICU's bidi algorithm.
#include "richtext/unicode/TextRuns.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace unicode {
namespace {

uint32_t TagOf(UScriptCode code) {
    const char* name = uscript_getShortName(code);
    if (!name || std::char_traits<char>::length(name) != 4) return ScriptTag('Z', 'z', 'z', 'z');
    return ScriptTag(name[0], name[1], name[2], name[3]);
}

bool IsNeutralScript(UScriptCode s) {
    return s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN;
}

struct ScriptSpan {
    int start, end;
    UScriptCode script;
};

// Runs of one real script; neutral characters join the run before them, leading ones the
// first real script after them.
void ScriptSpans(std::u16string_view text, std::vector<ScriptSpan>& spans) {
    spans.clear();
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const int at = i;
        UChar32 c;
        U16_NEXT(text.data(), i, n, c);
        UErrorCode status = U_ZERO_ERROR;
        UScriptCode s = uscript_getScript(c, &status);
        if (U_FAILURE(status)) s = USCRIPT_COMMON;
        if (IsNeutralScript(s)) s = USCRIPT_COMMON;
        if (spans.empty()) {
            spans.push_back({at, i, s});
        } else if (s == USCRIPT_COMMON || s == spans.back().script) {
            spans.back().end = i;
        } else if (spans.back().script == USCRIPT_COMMON) {
            spans.back().end = i; // only the leading span can be common
            spans.back().script = s;
        } else {
            spans.push_back({at, i, s});
        }
    }
}

struct BidiDeleter {
    void operator()(UBiDi* b) const { ubidi_close(b); }
};

} // namespace

bool HasRightToLeft(std::u16string_view text) {
    const int n = int(std::min<size_t>(text.size(), INT_MAX));
    for (int i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(text.data(), i, n, c);
        switch (u_charDirection(c)) {
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
        case U_ARABIC_NUMBER:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_RIGHT_TO_LEFT_ISOLATE:
            return true;
        default:
            break;
        }
    }
    return false;
}

void Itemize(std::u16string_view text, ParagraphDirection direction, std::vector<TextRun>& runs) {
    runs.clear();
    text = text.substr(0, size_t(INT_MAX));
    const int n = int(text.size());
    if (n == 0) return;
    thread_local std::vector<ScriptSpan> spans;
    ScriptSpans(text, spans);

    const UBiDiLevel para_level = direction == ParagraphDirection::RightToLeft ? 1
                                  : direction == ParagraphDirection::LeftToRight
                                      ? 0
                                      : UBIDI_DEFAULT_LTR;
    // Levels per unit; a text with nothing right to left is all at the paragraph's level.
    std::unique_ptr<UBiDi, BidiDeleter> bidi;
    const UBiDiLevel* levels = nullptr;
    uint8_t flat = direction == ParagraphDirection::RightToLeft ? 1 : 0;
    if (direction == ParagraphDirection::RightToLeft || HasRightToLeft(text)) {
        UErrorCode status = U_ZERO_ERROR;
        bidi.reset(ubidi_openSized(n, 0, &status));
        if (U_SUCCESS(status))
            ubidi_setPara(bidi.get(), text.data(), n, para_level, nullptr, &status);
        if (U_SUCCESS(status)) levels = ubidi_getLevels(bidi.get(), &status);
        if (U_FAILURE(status)) levels = nullptr;
    }

    for (const ScriptSpan& span : spans) {
        const uint32_t tag = TagOf(span.script);
        int i = span.start;
        while (i < span.end) {
            const uint8_t level = levels ? levels[i] : flat;
            int j = i + 1;
            while (j < span.end && (levels ? levels[j] : flat) == level) ++j;
            runs.push_back({i, j - i, tag, level});
            i = j;
        }
    }
}

} // namespace unicode

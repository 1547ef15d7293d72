// Boundaries through ICU's break iterators, opened once per thread and language and reused.
//
// Model: one UBreakIterator per (kind, primary language) kept in a small per-thread cache, given
// each paragraph with ubrk_setText (which neither copies nor allocates), walked forward once
// per kind. The flags of the three kinds share one byte so the layout reads a single array.
// Rejected: a new iterator per paragraph (opening one costs tens of microseconds, far more than
// breaking a short paragraph).
#include "richtext/unicode/TextBreaks.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace unicode {
namespace {

// Iterators kept per thread: a document uses a handful of languages; a document with more
// only reopens them.
constexpr size_t kKeptIterators = 16;

struct Iterator {
    UBreakIteratorType type;
    std::string language;
    UBreakIterator* iterator;
};

struct IteratorCache {
    std::vector<Iterator> kept;
    ~IteratorCache() {
        for (Iterator& it : kept) ubrk_close(it.iterator);
    }
    // An iterator of the type for the language, or nullptr when ICU cannot open one.
    UBreakIterator* Get(UBreakIteratorType type, const std::string& language) {
        for (Iterator& it : kept)
            if (it.type == type && it.language == language) return it.iterator;
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* bi = ubrk_open(type, language.c_str(), nullptr, 0, &status);
        if (U_FAILURE(status)) {
            if (bi) ubrk_close(bi);
            return nullptr;
        }
        if (kept.size() >= kKeptIterators) {
            ubrk_close(kept.front().iterator);
            kept.erase(kept.begin());
        }
        kept.push_back({type, language, bi});
        return bi;
    }
};

IteratorCache& Iterators() {
    thread_local IteratorCache cache;
    return cache;
}

// The primary subtag, lower case, letters only ("zh-cn" -> "zh"); empty for none.
std::string PrimaryLanguage(std::string_view tag) {
    std::string s;
    for (char c : tag) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c < 'a' || c > 'z' || s.size() >= 8) break;
        s.push_back(c);
    }
    return s;
}

bool IsSpace(char16_t u) {
    return u == 32 || u == 9 || u == 0xA0 || u == 0x3000;
}

bool IsTrailAfterLead(std::u16string_view text, size_t i) {
    return i > 0 && U16_IS_TRAIL(text[i]) && U16_IS_LEAD(text[i - 1]);
}

// What the text gets without ICU.
void PlainBreaks(std::u16string_view text, uint8_t* flags, unsigned kinds) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsTrailAfterLead(text, i)) continue;
        if (kinds & kGraphemes) flags[i] |= kGraphemeStart;
        const bool space = IsSpace(text[i]);
        const bool after_space = i > 0 && IsSpace(text[i - 1]);
        if ((kinds & kWords) && (i == 0 || space != after_space)) {
            flags[i] |= kWordStart;
            if (!space) flags[i] |= kWordLetters;
        }
        if ((kinds & kLines) && after_space && !space) flags[i] |= kLineBreak;
    }
}

void Walk(UBreakIterator* bi, int n, uint8_t* flags, UBreakIteratorType type) {
    int previous = 0;
    for (int b = ubrk_next(bi); b != UBRK_DONE; previous = b, b = ubrk_next(bi)) {
        const int status = ubrk_getRuleStatus(bi);
        if (type == UBRK_WORD && status >= UBRK_WORD_NONE_LIMIT) flags[previous] |= kWordLetters;
        if (b >= n) break;
        switch (type) {
        case UBRK_CHARACTER:
            flags[b] |= kGraphemeStart;
            break;
        case UBRK_WORD:
            flags[b] |= kWordStart;
            break;
        default:
            flags[b] |= kLineBreak;
            if (status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT)
                flags[b] |= kMandatoryBreak;
            break;
        }
    }
}

} // namespace

void TextBreaks::Compute(std::u16string_view text, std::string_view language, unsigned kinds) {
    // ICU counts in int32_t; a paragraph is far shorter, but a longer text is cut, not wrapped.
    text = text.substr(0, size_t(INT_MAX - 1));
    size_ = int(text.size());
    flags_.assign(text.size(), 0);
    if (size_ == 0) return;
    uint8_t* flags = flags_.data();
    if (kinds & kGraphemes) flags[0] |= kGraphemeStart;
    if (kinds & kWords) flags[0] |= kWordStart;

    const std::string lang = PrimaryLanguage(language);
    const struct {
        unsigned kind;
        UBreakIteratorType type;
    } passes[] = {{kGraphemes, UBRK_CHARACTER}, {kWords, UBRK_WORD}, {kLines, UBRK_LINE}};
    for (const auto& pass : passes) {
        if (!(kinds & pass.kind)) continue;
        UBreakIterator* bi = Iterators().Get(pass.type, lang);
        UErrorCode status = U_ZERO_ERROR;
        if (bi) ubrk_setText(bi, text.data(), size_, &status);
        if (!bi || U_FAILURE(status)) {
            PlainBreaks(text, flags, pass.kind);
            continue;
        }
        Walk(bi, size_, flags, pass.type);
        // The iterator must not keep a pointer to text that is about to go away.
        status = U_ZERO_ERROR;
        ubrk_setText(bi, u"", 0, &status);
    }
}

int TextBreaks::NextGrapheme(int i) const {
    if (i < 0) return 0;
    for (++i; i < size_; ++i)
        if (flags_[size_t(i)] & kGraphemeStart) return i;
    return size_;
}

int TextBreaks::PreviousGrapheme(int i) const {
    if (i > size_) return size_;
    for (--i; i > 0; --i)
        if (flags_[size_t(i)] & kGraphemeStart) return i;
    return 0;
}

int TextBreaks::NextWordStart(int i) const {
    for (i = std::max(i + 1, 0); i < size_; ++i)
        if ((flags_[size_t(i)] & (kWordStart | kWordLetters)) == (kWordStart | kWordLetters))
            return i;
    return size_;
}

int TextBreaks::PreviousWordStart(int i) const {
    for (i = std::min(i - 1, size_ - 1); i > 0; --i)
        if ((flags_[size_t(i)] & (kWordStart | kWordLetters)) == (kWordStart | kWordLetters))
            return i;
    return 0;
}

} // namespace unicode

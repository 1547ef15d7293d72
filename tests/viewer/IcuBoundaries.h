// A paragraph of clusters and words of several scripts, and its boundaries as ICU's own break
// iterators find them, for the view's and the accessible text's caret tests.
#pragma once

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <vector>

// A paragraph of clusters of several units and words without spaces between them.
inline const char kClusterText[] =
    "e\xCC\x81 \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF "
    "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 "
    "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8"
    "\x97\xE0\xB8\xA2\xE0\xB8\x87\xE0\xB9\x88\xE0\xB8\xB2\xE0\xB8\xA2"
    "\xE0\xB8\x99\xE0\xB8\xB4\xE0\xB8\x94\xE0\xB9\x80\xE0\xB8\x94\xE0\xB8"
    "\xB5\xE0\xB8\xA2\xE0\xB8\xA7";

// ICU's own boundaries of the text: every cluster edge, and the word starts (the boundaries
// that begin a segment of letters, numbers, kana or ideographs).
inline std::vector<int> IcuBoundaries(const std::u16string& text, bool words) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        words ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
              : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    EXPECT_TRUE(U_SUCCESS(status));
    const icu::UnicodeString u(false, reinterpret_cast<const UChar*>(text.data()),
                               int32_t(text.size()));
    it->setText(u);
    std::vector<int> found;
    int32_t begin = it->first();
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; begin = b, b = it->next()) {
        // The rule status names the segment that ends at the boundary just reached.
        if (!words)
            found.push_back(begin);
        else if (it->getRuleStatus() >= UBRK_WORD_NUMBER)
            found.push_back(begin);
    }
    if (!words) found.push_back(int(text.size()));
    return found;
}

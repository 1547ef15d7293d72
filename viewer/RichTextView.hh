// Internals of the rich text view shared by its own files (RichTextView*.cpp) and nothing else:
// the units of words and the paragraph holding a position.
#pragma once

#include "richtext/model/RichText.h"

#include <string>

namespace rich_text_view {

// Letters, digits and '_', and every unit beyond ASCII but the no-break space: the units of the
// words the caret's word moves and a double click go by.
inline bool IsWordUnit(char16_t ch) {
    if (ch == 127 || ch == 0xA0) return false;
    if (ch >= 128) return true;
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
           ch == '_';
}

// The plain text of the paragraph holding `pos` (in a table cell too) and the position where it
// starts; false when no paragraph holds it.
bool ParagraphText(const RichText& document, int pos, std::u16string& text, int& start);

} // namespace rich_text_view

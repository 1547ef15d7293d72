// Helpers of the QTF reader tests: documents described as short strings.
#pragma once

#include "richtext/model/RichDump.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qtf_test {

inline std::string Utf8(std::u16string_view s) {
    return WideToUtf8(s);
}

// A paragraph as its runs' texts joined by "|" (an object run is "@").
inline std::string Runs(const RichParagraph& para) {
    std::string out;
    for (size_t i = 0; i < para.runs.size(); i++) {
        if (i) out += '|';
        out += para.runs[i].IsObject() ? std::string("@") : Utf8(para.runs[i].text);
    }
    return out;
}

// The parts of a part list: paragraphs as Runs, tables as "{table}".
inline std::vector<std::string> Parts(const RichTxt& txt, const RichStyles& styles) {
    std::vector<std::string> out;
    for (int i = 0; i < txt.GetPartCount(); i++)
        out.push_back(txt.IsTable(i) ? std::string("{table}") : Runs(txt.GetPara(i, styles)));
    return out;
}

inline std::vector<std::string> Parts(const RichText& text) {
    return Parts(text, text.styles);
}

// Reads `qtf`, which must read to its end: a reader error fails the test.
inline RichText ReadWithoutError(std::string_view qtf,
                                 QtfColors use_system_colors = QtfColors::Fixed,
                                 uint8_t access_key = kNoAccessKey) {
    std::optional<QtfError> error;
    RichText text = ReadQtfDocument(qtf, error, use_system_colors, access_key);
    EXPECT_EQ(error, std::nullopt);
    return text;
}

} // namespace qtf_test

// For gtest's messages.
inline void PrintTo(const QtfError& e, std::ostream* os) {
    *os << "{\"" << e.message << "\" at byte " << e.offset << "}";
}

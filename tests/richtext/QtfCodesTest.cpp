// The reference of QTF's codes against the reader: the same codes, examples that read, and each
// code setting the field its row names.
#include "richtext/qtf/QtfCodes.h"
#include "tests/richtext/QtfTest.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using qtf_test::ReadWithoutError;

namespace {

bool IsFormatBlockCode(const QtfCode& c) {
    return c.kind != QtfCodeKind::Sequence && c.kind != QtfCodeKind::Table;
}

// The document and the error a text reads to, as one string.
std::string Reading(const std::string& qtf) {
    std::optional<QtfError> error;
    const RichText doc = ReadQtfDocument(qtf, error);
    return DumpRichTextJson(doc) + (error ? "error " + error->message : std::string());
}

// The value of a format field in every run (run fields) or paragraph (the rest) of a document.
std::vector<std::string> FieldValues(const RichText& doc, RichField field) {
    std::vector<std::string> out;
    ForEachParagraph(doc, [&](const RichParaPlace& place) {
        const RichParagraph p = place.Get(doc.styles);
        const RichFieldInfo& info = FieldInfo(field);
        if (info.header_bit) {
            ForEachHeaderField([&](const RichFieldInfo& row, auto member) {
                if (row.field != field) return;
                RichParaFormat only; // the field alone, copied from the paragraph
                only.*member = p.format.*member;
                out.push_back(DumpRichTxtPartsJson(
                    [&] {
                        RichTxt t;
                        RichParagraph q;
                        q.format = only;
                        t.SetPara(0, q, RichStyles());
                        return t;
                    }(),
                    RichStyles()));
            });
            return;
        }
        if (field == RichField::StyleId) {
            out.push_back(p.format.style_id.ToHex());
            return;
        }
        for (const RichRun& run : p.runs) {
            const RichRunFormat& f = run.format;
            switch (field) {
            case RichField::Bold:
                out.push_back(std::to_string(f.font.IsBold()));
                break;
            case RichField::Italic:
                out.push_back(std::to_string(f.font.IsItalic()));
                break;
            case RichField::Underline:
                out.push_back(std::to_string(f.font.IsUnderline()));
                break;
            case RichField::Strikeout:
                out.push_back(std::to_string(bool(f.font.flags & Font::STRIKEOUT)));
                break;
            case RichField::SmallCaps:
                out.push_back(std::to_string(f.small_caps));
                break;
            case RichField::Dashed:
                out.push_back(std::to_string(f.dashed));
                break;
            case RichField::Script:
                out.push_back(std::to_string(int(f.script)));
                break;
            case RichField::Face:
                out.push_back(std::to_string(f.font.face));
                break;
            case RichField::Height:
                out.push_back(std::to_string(f.font.height));
                break;
            case RichField::LinkTarget:
                out.push_back(f.link_target);
                break;
            case RichField::TextColor:
                out.push_back(std::to_string(f.text_color.GetRaw()));
                break;
            case RichField::Background:
                out.push_back(std::to_string(f.background.GetRaw()));
                break;
            case RichField::Language:
                out.push_back(std::to_string(f.language));
                break;
            case RichField::IndexEntry:
                out.push_back(WideToUtf8(f.index_entry));
                break;
            default:
                ADD_FAILURE() << "no run field: " << info.name;
            }
        }
    });
    return out;
}

} // namespace

TEST(QtfCodes, TheReaderTakesInAFormatBlockExactlyTheCodesOfTheTable) {
    std::set<uint8_t> listed;
    for (const QtfCode& c : QtfCodes()) {
        if (!IsFormatBlockCode(c)) continue;
        ASSERT_EQ(std::string(c.code).size(), 1u) << c.code;
        EXPECT_TRUE(listed.insert(uint8_t(c.code[0])).second) << "listed twice: " << c.code;
    }
    // A code shows by changing what a block reads to, from the default format or from one where
    // every field differs from the default (so that a code setting a default value shows too).
    const std::string from_default = "[";
    const std::string from_other =
        "[*/_-`cd>l7r7i7b7a7t7~200N1!pdPkKQ+77.4@3$4Iidx;^lnk^:lbl:npre;msuf;%EN-US{A}";
    for (int b = 1; b < 256; ++b) {
        if (b == ' ' || b == '\n') continue; // these end the codes
        const std::string code(1, char(b));
        const bool shows = Reading(from_default + code + " x&") != Reading(from_default + " x&") ||
                           Reading(from_other + code + " x&") != Reading(from_other + " x&");
        EXPECT_EQ(shows, listed.count(uint8_t(b)) == 1) << "code " << b << " '" << code << "'";
    }
}

TEST(QtfCodes, TheReaderTakesAsTableCodesExactlyTheTableCodesOfTheTable) {
    std::set<uint8_t> listed;
    for (const QtfCode& c : QtfCodes())
        if (c.kind == QtfCodeKind::Table) {
            ASSERT_EQ(std::string(c.code).size(), 1u) << c.code;
            EXPECT_TRUE(listed.insert(uint8_t(c.code[0])).second) << "listed twice: " << c.code;
        }
    // A byte that is no table code stops reading with "Invalid cell format"; a code reads (or
    // fails on its argument).
    for (int b = 1; b < 256; ++b) {
        if (b == ' ' || (b >= '0' && b <= '9') || b == ':') continue; // the widths, the end
        const std::string code(1, char(b));
        for (const char* form : {"{{1", "{{1 a::"}) {
            std::optional<QtfError> error;
            ReadQtfDocument(form + code + ";; x}}", error); // a colour takes a ";"
            const bool taken = !error || error->message != "Invalid cell format";
            EXPECT_EQ(taken, listed.count(uint8_t(b)) == 1)
                << form << " code " << b << " '" << code << "'";
        }
    }
}

TEST(QtfCodes, EveryExampleReadsAndEveryRowIsComplete) {
    for (const QtfCode& c : QtfCodes()) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(std::string(c.description), "");
        EXPECT_EQ(c.field.has_value(), std::string(c.sets) != "" && c.kind != QtfCodeKind::Reader &&
                                           c.kind != QtfCodeKind::Table &&
                                           std::string(c.code) != "$$");
        if (*c.example) ReadWithoutError(c.example);
    }
    EXPECT_EQ(QtfPackedCode(QtfCodes()[0]), "run codes 12, 13, 14"); // "*"
}

TEST(QtfCodes, EachFormatCodeSetsTheFieldItsRowNames) {
    for (const QtfCode& c : QtfCodes()) {
        if (!IsFormatBlockCode(c) || !c.field) continue;
        SCOPED_TRACE(c.code);
        // The example against the same text with the code taken out of it.
        const std::string example = c.example;
        const size_t at = example.find(c.code[0]);
        ASSERT_NE(at, std::string::npos);
        const std::string without = example.substr(0, at) + example.substr(at + 1);
        std::optional<QtfError> error;
        EXPECT_NE(FieldValues(ReadQtfDocument(example, error), *c.field),
                  FieldValues(ReadQtfDocument(without, error), *c.field));
    }
}

TEST(QtfCodes, PackedCodesComeFromTheFormatTable) {
    std::map<std::string, std::string> packed;
    for (const QtfCode& c : QtfCodes()) packed.emplace(c.code, QtfPackedCode(c)); // the first
    EXPECT_EQ(packed["*"], "run codes 12, 13, 14");
    EXPECT_EQ(packed["c"], "run codes 21, 22, 23");
    EXPECT_EQ(packed["+"], "run code 5");
    EXPECT_EQ(packed["I"], "run code 2");
    EXPECT_EQ(packed[":"], "header bit 0x0400");
    EXPECT_EQ(packed["~"], "header bit 0x8000");
    EXPECT_EQ(packed["s"], "stored beside the packed content");
    EXPECT_EQ(packed["{"], "not a format field");
    EXPECT_EQ(packed["H"], "stored with the table");
}

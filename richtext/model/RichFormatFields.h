// The format fields, described once: for every field of RichRunFormat and RichParaFormat, its
// name, where the packed paragraph keeps it (header bit or run-stream code, and how), and how a
// zoom scales it. Packing, unpacking, the JSON dump and the zoom are driven by this table or
// tested against it, and so is the QTF reader's code table (richtext/qtf/QtfCodes.h).
//
// Adding a field: one row here (and its enumerator in RichField), then its behaviour: the value
// in the format struct, its reading in the QTF reader and its row in the code table, and what
// layout or painting does with it. The tests name every consumer that misses it.
//
// Room left in the packed form. The header mask is 16 bits and all 16 are taken (0xFFFF, bits
// 0x0001 to 0x8000 below): a new paragraph field needs a new packed form, such as a second mask
// announced by a run code (see below), or a version. The run stream's codes are the bytes 0 to
// 29 (9 is the tab, 3 a field record), 31 marks an object and 30 and up begin text: every code
// from 2 to 29 is taken. Only 0 and 1 are left, which readers take as codes and skip without a
// payload and which Pack never writes: a new run field, or the second mask, would take one of
// them with a payload of its own, and older stored paragraphs would still read the same.
#pragma once

#include "richtext/model/RichFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>

enum class RichField : uint8_t {
    // Paragraph fields in the header, in the order of their bits (and of their values).
    Align,
    SpaceBefore,
    LeftMargin,
    FirstIndent,
    RightMargin,
    SpaceAfter,
    Bullet,
    KeepTogether,
    PageBreakBefore,
    TabSize,
    Label,
    KeepWithNext,
    AllowOrphans,
    Numbering,
    LineSpacing,
    TabStops,
    // Run fields in the run stream, in the order Pack writes their changes.
    Bold,
    Italic,
    Underline,
    Strikeout,
    SmallCaps,
    Dashed,
    Script,
    Face,
    Height,
    LinkTarget,
    TextColor,
    Background,
    Language,
    IndexEntry,
    // Fields the packed paragraph does not hold.
    FontWidth, // every run unpacks with the width of its style's run format
    StyleId,   // stored beside the content (RichTxt::Para::style_id)
};

// How a packed paragraph writes a field's value.
enum class RichPacked : uint8_t {
    None,       // not packed
    Int16,      // 16 bits, little-endian; written clamped to the signed 16-bit range, read signed
    Flag,       // one byte: 0 false, anything else true
    SignedByte, // one byte, read sign-extended
    Bytes,      // byte string: length (one byte up to 126, else 255 + 32 bits), then the bytes
    Numbering,  // prefix (byte string), suffix (byte string), restart (byte), the 8 level bytes
    TabStops,   // 16-bit count, then per stop position (32 bits), align (byte), fill (byte)
    // Run-stream codes, each a code byte and its payload:
    OffOnStyle, // no payload: three codes, off, on and "as the style"
    ScriptByte, // one byte: 0, 1 or 2; 3 the style's value
    StyleInt16, // 16 bits; 0xFFFF the style's value
    Int32,      // 32 bits
    Wide,       // wide string: count (one byte up to 254, else 255 + 32 bits), 16-bit units
    RunBytes,   // byte string, as Bytes
};

// How ApplyZoom scales a field.
enum class RichZoom : uint8_t {
    None,
    Length, // v * m / d (ZoomLength); tab stops: each position
    Height, // (h * m + d / 2) / d, rounded
    Indent, // the difference of the zoomed edges: zoom(left + indent) - zoom(left)
};

struct RichFieldInfo {
    RichField field;
    const char* name;    // the field as the model and the JSON dump name it
    uint16_t header_bit; // paragraph fields: its bit in the header mask; else 0
    uint8_t run_code;    // run fields: its code in the run stream (the "off" code of three)
    RichPacked packed;
    RichZoom zoom;
};

// The rows, in the order of RichField.
// clang-format off
inline constexpr RichFieldInfo kRichFormatFields[] = {
    {RichField::Align,           "align",             0x0001, 0, RichPacked::Int16,      RichZoom::None},
    {RichField::SpaceBefore,     "space_before",      0x0002, 0, RichPacked::Int16,      RichZoom::Length},
    {RichField::LeftMargin,      "left_margin",       0x0004, 0, RichPacked::Int16,      RichZoom::Length},
    {RichField::FirstIndent,     "first_indent",      0x0008, 0, RichPacked::Int16,      RichZoom::Indent},
    {RichField::RightMargin,     "right_margin",      0x0010, 0, RichPacked::Int16,      RichZoom::Length},
    {RichField::SpaceAfter,      "space_after",       0x0020, 0, RichPacked::Int16,      RichZoom::Length},
    {RichField::Bullet,          "bullet",            0x0040, 0, RichPacked::Int16,      RichZoom::None},
    {RichField::KeepTogether,    "keep_together",     0x0080, 0, RichPacked::Flag,       RichZoom::None},
    {RichField::PageBreakBefore, "page_break_before", 0x0100, 0, RichPacked::Flag,       RichZoom::None},
    {RichField::TabSize,         "tab_size",          0x0200, 0, RichPacked::Int16,      RichZoom::Length},
    // Written whenever the label is not empty, even when it equals the style's.
    {RichField::Label,           "label",             0x0400, 0, RichPacked::Bytes,      RichZoom::None},
    {RichField::KeepWithNext,    "keep_with_next",    0x0800, 0, RichPacked::Flag,       RichZoom::None},
    {RichField::AllowOrphans,    "allow_orphans",     0x1000, 0, RichPacked::Flag,       RichZoom::None},
    // Written when NumberingDiffers.
    {RichField::Numbering,       "numbering",         0x2000, 0, RichPacked::Numbering,  RichZoom::None},
    {RichField::LineSpacing,     "line_spacing",      0x4000, 0, RichPacked::SignedByte, RichZoom::None},
    // Written when not TabStopsEqual; stops at INT_MIN are left out.
    {RichField::TabStops,        "tab_stops",         0x8000, 0, RichPacked::TabStops,   RichZoom::Length},

    {RichField::Bold,            "bold",              0, 12, RichPacked::OffOnStyle, RichZoom::None},
    {RichField::Italic,          "italic",            0, 15, RichPacked::OffOnStyle, RichZoom::None},
    {RichField::Underline,       "underline",         0, 18, RichPacked::OffOnStyle, RichZoom::None},
    {RichField::Strikeout,       "strikeout",         0, 24, RichPacked::OffOnStyle, RichZoom::None},
    {RichField::SmallCaps,       "small_caps",        0, 21, RichPacked::OffOnStyle, RichZoom::None},
    {RichField::Dashed,          "dashed",            0, 27, RichPacked::OffOnStyle, RichZoom::None},
    {RichField::Script,          "script",            0, 11, RichPacked::ScriptByte, RichZoom::None},
    {RichField::Face,            "face",              0, 4,  RichPacked::StyleInt16, RichZoom::None},
    {RichField::Height,          "height",            0, 5,  RichPacked::StyleInt16, RichZoom::Height},
    {RichField::LinkTarget,      "link_target",       0, 10, RichPacked::RunBytes,   RichZoom::None},
    {RichField::TextColor,       "text_color",        0, 7,  RichPacked::Int32,      RichZoom::None},
    {RichField::Background,      "background",        0, 8,  RichPacked::Int32,      RichZoom::None},
    {RichField::Language,        "language",          0, 6,  RichPacked::Int32,      RichZoom::None},
    {RichField::IndexEntry,      "index_entry",       0, 2,  RichPacked::Wide,       RichZoom::None},

    {RichField::FontWidth,       "width",             0, 0,  RichPacked::None,       RichZoom::None},
    {RichField::StyleId,         "style_id",          0, 0,  RichPacked::None,       RichZoom::None},
};
// clang-format on

constexpr size_t kRichFieldCount = std::size(kRichFormatFields);

constexpr const RichFieldInfo& FieldInfo(RichField field) {
    return kRichFormatFields[size_t(field)];
}
constexpr uint16_t HeaderBit(RichField field) {
    return FieldInfo(field).header_bit;
}
constexpr uint8_t RunCode(RichField field) {
    return FieldInfo(field).run_code;
}

// Run-stream bytes that are not format codes.
inline constexpr uint8_t kPackedFieldRecord = 3;        // a field record
inline constexpr uint8_t kPackedTab = 9;                // a tab character
inline constexpr uint8_t kPackedFirstText = 30;         // bytes from here on (but 31) begin text
inline constexpr uint8_t kPackedObject = 31;            // an object mark
inline constexpr uint16_t kPackedStyleValue16 = 0xFFFF; // face and height: the style's value
inline constexpr uint8_t kPackedStyleScript = 3;        // script: the style's value

namespace rich_fields_detail {

constexpr bool RowsInOrder() {
    for (size_t i = 0; i < kRichFieldCount; ++i)
        if (size_t(kRichFormatFields[i].field) != i) return false;
    return true;
}

// The header bits: distinct, one per paragraph field, ascending in row order, all 16 taken.
constexpr uint32_t HeaderMask() {
    uint32_t mask = 0, last = 0;
    for (const RichFieldInfo& row : kRichFormatFields) {
        if (!row.header_bit) continue;
        if ((mask & row.header_bit) || row.header_bit <= last ||
            (row.header_bit & (row.header_bit - 1)))
            return 0;
        mask |= row.header_bit;
        last = row.header_bit;
    }
    return mask;
}

// The run codes (the three of an off-on-style field) below the first text byte, distinct, and
// none of them a field record, a tab or the bytes 0 and 1.
constexpr bool RunCodesDistinct() {
    uint32_t used = 1u << kPackedFieldRecord | 1u << kPackedTab | 1u << 0 | 1u << 1;
    for (const RichFieldInfo& row : kRichFormatFields) {
        if (!row.run_code) continue;
        const int n = row.packed == RichPacked::OffOnStyle ? 3 : 1;
        for (int k = 0; k < n; ++k) {
            const int code = row.run_code + k;
            if (code >= kPackedFirstText || (used & 1u << code)) return false;
            used |= 1u << code;
        }
    }
    return used == (1u << kPackedFirstText) - 1; // every code below the first text byte taken
}

} // namespace rich_fields_detail

static_assert(rich_fields_detail::RowsInOrder(), "rows in the order of RichField");
static_assert(rich_fields_detail::HeaderMask() == 0xFFFF, "the header mask is full");
static_assert(rich_fields_detail::RunCodesDistinct(), "run codes 2..29 each taken once");

// Calls v(info, member) for each paragraph field of the header, in the order of its bits, with
// `member` its pointer to member of RichParaFormat: packing and unpacking the header go through
// this one list.
template <class V> void ForEachHeaderField(V&& v) {
    v(FieldInfo(RichField::Align), &RichParaFormat::align);
    v(FieldInfo(RichField::SpaceBefore), &RichParaFormat::space_before);
    v(FieldInfo(RichField::LeftMargin), &RichParaFormat::left_margin);
    v(FieldInfo(RichField::FirstIndent), &RichParaFormat::first_indent);
    v(FieldInfo(RichField::RightMargin), &RichParaFormat::right_margin);
    v(FieldInfo(RichField::SpaceAfter), &RichParaFormat::space_after);
    v(FieldInfo(RichField::Bullet), &RichParaFormat::bullet);
    v(FieldInfo(RichField::KeepTogether), &RichParaFormat::keep_together);
    v(FieldInfo(RichField::PageBreakBefore), &RichParaFormat::page_break_before);
    v(FieldInfo(RichField::TabSize), &RichParaFormat::tab_size);
    v(FieldInfo(RichField::Label), &RichParaFormat::label);
    v(FieldInfo(RichField::KeepWithNext), &RichParaFormat::keep_with_next);
    v(FieldInfo(RichField::AllowOrphans), &RichParaFormat::allow_orphans);
    v(FieldInfo(RichField::Numbering), &RichParaFormat::numbering);
    v(FieldInfo(RichField::LineSpacing), &RichParaFormat::line_spacing);
    v(FieldInfo(RichField::TabStops), &RichParaFormat::tab_stops);
}

// Every row, for tools and tests.
inline std::span<const RichFieldInfo> RichFormatFields() {
    return kRichFormatFields;
}

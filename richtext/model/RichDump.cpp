// The JSON dump of a document. Writes compact JSON depth-first into a string, handed to a sink
// after each part once it has grown past a chunk; table cells recurse into their part lists,
// which the reader bounds to a hundred levels.
#include "richtext/model/RichDump.h"

#include "richtext/model/RichFormatFields.h"
#include "richtext/model/Utf8.h"

#include <cstdio>

namespace {

// Builds the JSON text in one growing string and does no checking of structure: the Write
// functions below place each comma and bracket themselves. Without a sink the whole dump stays in
// `out`. With one, Flush empties `out` from time to time, so code here must only append and never
// look back at text already written.
class JsonWriter {
public:
    using Sink = std::function<bool(std::string_view)>;

    // Public so that the dumps without a sink can move the finished text out.
    std::string out;

    JsonWriter() = default;
    // Keeps only the pointer, so the sink must outlive the writer.
    explicit JsonWriter(const Sink* sink) : sink_(sink) {}

    // Hands what was written to the sink once it is a chunk long (or always when `all`); false
    // once the sink has refused a piece, and nothing is handed on after that.
    bool Flush(bool all = false) {
        // Without a sink this answers true and leaves `out` alone, so the same Write functions
        // serve both kinds of dump. After a refusal it answers false at once, without calling the
        // sink again.
        if (!sink_ || failed_ || (!all && out.size() < kChunk)) return !failed_;
        failed_ = !(*sink_)(out);
        // Cleared even when the piece was refused: the text cannot be delivered any more and would
        // only hold memory.
        out.clear();
        return !failed_;
    }

    void Raw(std::string_view s) { out += s; }
    // Takes 64 bits so that signed lengths, unsigned 32-bit values and payload sizes go through
    // one method.
    void Int(int64_t v) { out += std::to_string(v); }
    void Bool(bool v) { out += v ? "true" : "false"; }

    // Writes a quoted JSON string. Escaping is done on the UTF-8 bytes, which works because a
    // quote, a backslash or a control character never occurs inside the encoding of a longer
    // character.
    void Wide(std::u16string_view s) {
        out += '"';
        for (char b : WideToUtf8(s)) {
            if (b == '"' || b == '\\') {
                out += '\\';
                out += b;
            } else if (uint8_t(b) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(b));
                out += buf;
            } else {
                out += b; // bytes of longer characters are 0x80 or above
            }
        }
        out += '"';
    }

    // Goes through UTF-16 and back instead of copying the bytes, so that malformed UTF-8 in a
    // document cannot make the output invalid.
    void Bytes(std::string_view s) { Wide(Utf8ToWide(s)); }

    // The key is written without escaping, so it must be a plain name with no quote, backslash or
    // control character.
    void Key(const char* key) {
        out += '"';
        out += key;
        out += "\":";
    }

private:
    // A threshold, not a limit: a piece holds at least this much, except the last one, plus
    // whatever was appended before the next Flush.
    static constexpr size_t kChunk = 64 * 1024;
    const Sink* sink_ = nullptr;
    bool failed_ = false;
};

void WriteSize(JsonWriter& w, Size s) {
    w.Raw("{\"cx\":");
    w.Int(s.cx);
    w.Raw(",\"cy\":");
    w.Int(s.cy);
    w.Raw("}");
}

void WriteRect(JsonWriter& w, const Rect& r) {
    w.Raw("{\"left\":");
    w.Int(r.left);
    w.Raw(",\"top\":");
    w.Int(r.top);
    w.Raw(",\"right\":");
    w.Int(r.right);
    w.Raw(",\"bottom\":");
    w.Int(r.bottom);
    w.Raw("}");
}

// Keys are the fields' names in the format table.
void Field(JsonWriter& w, RichField field) {
    w.Raw(",");
    w.Key(FieldInfo(field).name);
}

void WriteRunFormat(JsonWriter& w, const RichRunFormat& f) {
    w.Raw("{\"font\":{");
    w.Key(FieldInfo(RichField::Face).name);
    w.Int(f.font.face);
    w.Raw(",\"flags\":"); // bold, italic, underline, strikeout and the rest of the font's flags
    w.Int(f.font.flags);
    Field(w, RichField::Height);
    w.Int(f.font.height);
    Field(w, RichField::FontWidth);
    w.Int(f.font.width);
    w.Raw("}");
    Field(w, RichField::Language);
    w.Int(f.language);
    Field(w, RichField::TextColor);
    w.Int(f.text_color.GetRaw());
    Field(w, RichField::Background);
    w.Int(f.background.GetRaw());
    Field(w, RichField::LinkTarget);
    w.Bytes(f.link_target);
    Field(w, RichField::IndexEntry);
    w.Wide(f.index_entry);
    Field(w, RichField::Script);
    w.Int(int(f.script));
    Field(w, RichField::SmallCaps);
    w.Bool(f.small_caps);
    Field(w, RichField::Dashed);
    w.Bool(f.dashed);
    w.Raw("}");
}

void WriteParaFormat(JsonWriter& w, const RichParaFormat& f) {
    const RichNumbering& n = f.numbering;
    w.Raw("{");
    w.Key(FieldInfo(RichField::Numbering).name);
    w.Raw("{\"number_prefix\":");
    w.Bytes(n.number_prefix);
    w.Raw(",\"number_suffix\":");
    w.Bytes(n.number_suffix);
    w.Raw(",\"number_restart\":");
    w.Bool(n.number_restart);
    w.Raw(",\"number_levels\":[");
    for (size_t i = 0; i < n.number_levels.size(); i++) {
        if (i) w.Raw(",");
        w.Int(n.number_levels[i]);
    }
    w.Raw("]},\"run_format\":");
    WriteRunFormat(w, f.run_format);
    const std::pair<RichField, int> ints[] = {
        {RichField::Align, int(f.align)},
        {RichField::SpaceBefore, f.space_before},
        {RichField::LeftMargin, f.left_margin},
        {RichField::FirstIndent, f.first_indent},
        {RichField::RightMargin, f.right_margin},
        {RichField::SpaceAfter, f.space_after},
        {RichField::TabSize, f.tab_size},
        {RichField::Bullet, int(f.bullet)},
        {RichField::LineSpacing, int(f.line_spacing)},
    };
    for (const auto& [field, value] : ints) {
        Field(w, field);
        w.Int(value);
    }
    const std::pair<RichField, bool> flags[] = {
        {RichField::PageBreakBefore, f.page_break_before},
        {RichField::KeepTogether, f.keep_together},
        {RichField::KeepWithNext, f.keep_with_next},
        {RichField::AllowOrphans, f.allow_orphans},
    };
    for (const auto& [field, value] : flags) {
        Field(w, field);
        w.Bool(value);
    }
    Field(w, RichField::TabStops);
    w.Raw("[");
    for (size_t i = 0; i < f.tab_stops.size(); i++) {
        const RichTabStop& t = f.tab_stops[i];
        if (i) w.Raw(",");
        w.Raw("{\"position\":");
        w.Int(t.position);
        w.Raw(",\"align\":");
        w.Int(int(t.align));
        w.Raw(",\"fill\":");
        w.Int(int(t.fill));
        w.Raw("}");
    }
    w.Raw("]");
    Field(w, RichField::Label);
    w.Bytes(f.label);
    Field(w, RichField::StyleId);
    w.Raw("\"");
    w.Raw(f.style_id.ToHex());
    w.Raw("\"}");
}

// Describes an object without its content.
void WriteObject(JsonWriter& w, const RichObject& o) {
    w.Raw("{\"type_name\":");
    w.Bytes(o.DisplayTypeName());
    w.Raw(",\"size\":");
    WriteSize(w, o.size);
    w.Raw(",\"physical_size\":");
    WriteSize(w, o.physical_size);
    w.Raw(",\"pixel_size\":");
    WriteSize(w, o.pixel_size);
    w.Raw(",\"keep_ratio\":");
    w.Bool(o.keep_ratio);
    w.Raw(",\"ydelta\":");
    w.Int(o.ydelta);
    w.Raw(",\"payload_length\":");
    // Only the length is dumped, which keeps pictures out of the JSON. GetPayload may have to
    // encode the object's data to find it, so this costs more than reading a field.
    w.Int(int64_t(o.GetPayload().size()));
    w.Raw("}");
}

// Writes an array of runs and calls itself for the runs inside a field, so the nesting of fields
// becomes the nesting of the JSON. The early return leaves brackets open, which does no harm:
// Flush answers false only after the sink has refused, and nothing more reaches it then.
void WriteRuns(JsonWriter& w, const std::vector<RichRun>& runs) {
    w.Raw("[");
    for (size_t i = 0; i < runs.size(); i++) {
        // A paragraph of a hundred thousand objects writes tens of megabytes: hand them on as
        // they come rather than holding the paragraph's whole text.
        if (!w.Flush()) return;
        const RichRun& run = runs[i];
        if (i) w.Raw(",");
        w.Raw("{");
        // A run is written as exactly one of field, object or text, tested in this order; the
        // format follows in all three cases.
        if (run.IsField()) {
            w.Raw("\"field\":{\"field_id\":");
            w.Int(run.field_id);
            w.Raw(",\"field_param\":");
            w.Bytes(run.field_param());
            w.Raw(",\"field_runs\":");
            WriteRuns(w, run.field_runs());
            w.Raw("}");
        } else if (run.IsObject()) {
            w.Raw("\"object\":");
            WriteObject(w, run.object);
        } else {
            w.Raw("\"text\":");
            w.Wide(run.text);
        }
        w.Raw(",\"format\":");
        WriteRunFormat(w, run.format);
        w.Raw("}");
    }
    w.Raw("]");
}

void WriteTableFormat(JsonWriter& w, const RichTableFormat& f) {
    // The values are 64-bit because raw colours stand in the same table as the lengths.
    const std::pair<const char*, int64_t> ints[] = {
        {"space_before", f.space_before}, {"left_margin", f.left_margin},
        {"right_margin", f.right_margin}, {"space_after", f.space_after},
        {"frame_width", f.frame_width},   {"frame_color", f.frame_color.GetRaw()},
        {"grid_width", f.grid_width},     {"grid_color", f.grid_color.GetRaw()},
    };
    w.Raw("{");
    for (const auto& [key, value] : ints) {
        w.Key(key);
        w.Int(value);
        // The comma trails here, unlike in WriteParaFormat, because these keys open the object and
        // "column_widths" always follows them.
        w.Raw(",");
    }
    w.Raw("\"column_widths\":[");
    for (size_t i = 0; i < f.column_widths.size(); i++) {
        if (i) w.Raw(",");
        w.Int(f.column_widths[i]);
    }
    w.Raw("],\"header_rows\":");
    w.Int(f.header_rows);
    w.Raw(",\"keep_together\":");
    w.Bool(f.keep_together);
    w.Raw("}");
}

void WriteCellFormat(JsonWriter& w, const RichCellFormat& f) {
    w.Raw("{\"border\":");
    WriteRect(w, f.border);
    w.Raw(",\"margin\":");
    WriteRect(w, f.margin);
    w.Raw(",\"valign\":");
    w.Int(int(f.valign));
    w.Raw(",\"min_height\":");
    w.Int(f.min_height);
    w.Raw(",\"background\":");
    w.Int(f.background.GetRaw());
    w.Raw(",\"border_color\":");
    w.Int(f.border_color.GetRaw());
    w.Raw(",\"keep_together\":");
    w.Bool(f.keep_together);
    w.Raw("}");
}

// Declared ahead because WriteTable and WriteParts call each other: a cell holds a part list, and
// a part may be a table.
void WriteParts(JsonWriter& w, const RichTxt& txt, const RichStyles& styles);

// Writes each position of the grid, so each row array has GetColumnCount() entries and a reader
// can find a cell by its index. Positions that are not live are written too, with "valid" false.
void WriteTable(JsonWriter& w, const RichTable& t, const RichStyles& styles) {
    w.Raw("{\"format\":");
    WriteTableFormat(w, t.format);
    w.Raw(",\"rows\":[");
    for (int r = 0; r < t.GetRowCount(); r++) {
        if (r) w.Raw(",");
        w.Raw("[");
        for (int c = 0; c < t.GetColumnCount(); c++) {
            const RichCell& cell = t.GetCell(r, c);
            if (c) w.Raw(",");
            w.Raw("{\"valid\":");
            w.Bool(t.IsLive(r, c));
            w.Raw(",\"extra_rows\":");
            w.Int(cell.extra_rows);
            w.Raw(",\"extra_columns\":");
            w.Int(cell.extra_columns);
            w.Raw(",\"format\":");
            WriteCellFormat(w, t.GetCellFormat(cell));
            w.Raw(",\"text\":{\"parts\":");
            WriteParts(w, cell.text, styles);
            w.Raw("}}");
            // Flushing after each cell keeps a large table from piling up in memory, since the
            // caller's own Flush runs only between parts.
            if (!w.Flush()) return;
        }
        w.Raw("]");
    }
    w.Raw("]}");
}

void WriteParts(JsonWriter& w, const RichTxt& txt, const RichStyles& styles) {
    w.Raw("[");
    for (int i = 0; i < txt.GetPartCount(); i++) {
        if (!w.Flush()) return;
        if (i) w.Raw(",");
        if (txt.IsTable(i)) {
            w.Raw("{\"table\":");
            WriteTable(w, txt.GetTable(i), styles);
            w.Raw("}");
            continue;
        }
        // Unpacks the stored paragraph against the styles into a local value, so only one
        // paragraph per nesting level is held unpacked at a time.
        RichParagraph para = txt.GetPara(i, styles);
        w.Raw("{\"para\":{\"style\":\"");
        // The style id is read from the stored paragraph, while "format" below comes from the
        // unpacked one.
        w.Raw(txt.GetStoredPara(i).style_id.ToHex());
        w.Raw("\",\"format\":");
        WriteParaFormat(w, para.format);
        w.Raw(",\"runs\":");
        WriteRuns(w, para.runs);
        w.Raw("}}");
    }
    w.Raw("]");
}

} // namespace

std::string DumpRichTxtPartsJson(const RichTxt& txt, const RichStyles& styles) {
    JsonWriter w;
    WriteParts(w, txt, styles);
    // A member is not moved implicitly on return, so without std::move the whole text would be
    // copied.
    return std::move(w.out);
}

namespace {

// Writes the styles before the parts. The same style table then serves to unpack the paragraphs of
// the document and, passed down through WriteTable, those of its cells.
void WriteDocument(JsonWriter& w, const RichText& text) {
    w.Raw("{\"styles\":[");
    const RichStyles& styles = text.GetStyles();
    for (int i = 0; i < styles.GetCount(); i++) {
        if (!w.Flush()) return;
        const RichStyle& s = styles[i];
        if (i) w.Raw(",");
        w.Raw("{\"id\":\"");
        // The id comes from the table by index, not from the style's own format; the two loops of
        // ids and styles must therefore use the same `i`.
        w.Raw(styles.GetId(i).ToHex());
        w.Raw("\",\"name\":");
        w.Bytes(s.name);
        w.Raw(",\"next\":\"");
        w.Raw(s.next.ToHex());
        w.Raw("\",\"format\":");
        WriteParaFormat(w, s.format);
        w.Raw("}");
    }
    w.Raw("],\"parts\":");
    WriteParts(w, text, styles);
    w.Raw("}");
}

} // namespace

std::string DumpRichTextJson(const RichText& text) {
    JsonWriter w;
    WriteDocument(w, text);
    return std::move(w.out);
}

// The sink must hold a callable: the writer tests only its own pointer, which is set here, and
// calling an empty std::function throws.
bool DumpRichTextJson(const RichText& text, const std::function<bool(std::string_view)>& sink) {
    JsonWriter w(&sink);
    WriteDocument(w, text);
    // Hands on the remainder, which is usually shorter than a chunk. A dump that never reached 64
    // KB arrives here as a single piece. After an earlier refusal this calls nothing and answers
    // false.
    return w.Flush(true);
}

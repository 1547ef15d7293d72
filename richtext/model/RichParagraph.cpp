// Paragraph runs and the packed form.
//
// The packed form keeps a paragraph small in memory: a header holding only the paragraph-format
// fields that differ from the style's, then one stream of format codes, UTF-8 text, field records
// and object marks. Formats are written as differences from the format in force, so a paragraph
// in its style's format costs two bytes plus its text. The alternative, keeping RichParagraph
// values, costs a run vector and a full format per run for every paragraph of a document.
//
// Unpack reads anything: every read is checked against the end of the input, lengths that point
// past it are cut to what is there, and a mark with no object left is skipped.
#include "richtext/model/RichParagraph.h"
#include "draw/Limits.h"
#include "richtext/model/ByteStream.hh"
#include "richtext/model/RichFormatFields.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>

RichFieldType::~RichFieldType() = default;

namespace {

std::map<uint32_t, const RichFieldType*>& FieldTypes() {
    static std::map<uint32_t, const RichFieldType*> types;
    return types;
}

} // namespace

void RegisterFieldType(uint32_t id, const RichFieldType& type) {
    FieldTypes().emplace(id, &type);
}

const RichFieldType* FindFieldType(uint32_t id) {
    auto it = FieldTypes().find(id);
    return it == FieldTypes().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Working form

int RichParagraph::Length() const {
    int n = 0;
    for (const RichRun& run : runs) n += run.Positions();
    return n;
}

int RichParagraph::FindRun(int& position) const {
    int i = 0;
    for (const RichRun& run : runs) {
        int n = run.Positions();
        if (position < n) return i;
        position -= n;
        i++;
    }
    return i;
}

void RichParagraph::TrimFront(int position) {
    if (position <= 0) return;
    int i = FindRun(position);
    if (i >= int(runs.size())) {
        runs.clear();
        return;
    }
    runs.erase(runs.begin(), runs.begin() + i);
    if (position > 0 && runs.front().IsText()) runs.front().text.erase(0, size_t(position));
}

void RichParagraph::TrimBack(int position) {
    if (position < 0) position = 0;
    int i = FindRun(position);
    if (i >= int(runs.size())) return;
    if (runs[size_t(i)].IsText() && position > 0) {
        runs[size_t(i)].text.resize(size_t(position));
        i++;
    }
    runs.erase(runs.begin() + i, runs.end());
}

RichRun::RichRun(const RichRun& other)
    : object(other.object), text(other.text), format(other.format), field_id(other.field_id),
      field_(other.field_ ? std::make_unique<Field>(*other.field_) : nullptr) {}

RichRun& RichRun::operator=(const RichRun& other) {
    if (this != &other) *this = RichRun(other);
    return *this;
}

RichRun::~RichRun() = default;

RichRun::Field& RichRun::MakeField() {
    if (!field_) field_ = std::make_unique<Field>();
    return *field_;
}

const std::string& RichRun::field_param() const {
    static const std::string kNone;
    return field_ ? field_->param : kNone;
}

std::string& RichRun::field_param() {
    return MakeField().param;
}

const std::vector<RichRun>& RichRun::field_runs() const {
    static const std::vector<RichRun> kNone;
    return field_ ? field_->runs : kNone;
}

std::vector<RichRun>& RichRun::field_runs() {
    return MakeField().runs;
}

void RichParagraph::AppendText(std::u16string_view text, const RichRunFormat& format) {
    RichRun& run = runs.emplace_back();
    run.text = text;
    run.format = format;
}

void RichParagraph::AppendObject(const RichObject& object, const RichRunFormat& format) {
    RichRun& run = runs.emplace_back();
    run.object = object;
    run.format = format;
}

void RichParagraph::AppendField(uint32_t id, const std::string& param,
                                const RichRunFormat& format) {
    RichRun& run = runs.emplace_back();
    run.field_id = id;
    run.field_param() = param;
    run.format = format;
    if (const RichFieldType* type = FindFieldType(id))
        run.field_runs() = type->Evaluate(param, format);
}

bool RichParagraph::HasLabelOrIndex() const {
    if (!format.label.empty()) return true;
    for (const RichRun& run : runs)
        if (!run.format.index_entry.empty()) return true;
    return false;
}

void RichParagraph::ApplyZoom(int m, int d) {
    ZoomParaFormat(format, m, d);
    for (RichRun& run : runs) {
        if (run.IsField()) continue;
        if (run.IsObject())
            run.object.SetDisplaySize(
                {ZoomLength(run.object.size.cx, m, d), ZoomLength(run.object.size.cy, m, d)});
        else
            ZoomRunFormat(run.format, m, d);
    }
}

std::u16string RichParagraph::GetPlainText() const {
    std::u16string out;
    for (const RichRun& run : runs) {
        if (run.IsText())
            out += run.text;
        else
            out += char16_t(127);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Packed form

namespace {

// Run-stream codes (RichFormatFields.h holds them, with the rest of each field's description).
enum : uint8_t {
    kIndexEntry = RunCode(RichField::IndexEntry),
    kField = kPackedFieldRecord,
    kFace = RunCode(RichField::Face),
    kHeight = RunCode(RichField::Height),
    kLanguage = RunCode(RichField::Language),
    kTextColor = RunCode(RichField::TextColor),
    kBackground = RunCode(RichField::Background),
    kTab = kPackedTab,
    kLink = RunCode(RichField::LinkTarget),
    kScript = RunCode(RichField::Script),
    kBoldOff = RunCode(RichField::Bold), // off, on, as the style; the same for the next five
    kItalicOff = RunCode(RichField::Italic),
    kUnderlineOff = RunCode(RichField::Underline),
    kSmallCapsOff = RunCode(RichField::SmallCaps),
    kStrikeoutOff = RunCode(RichField::Strikeout),
    kDashedOff = RunCode(RichField::Dashed),
    kFirstText = kPackedFirstText, // bytes from here on (but 31) start characters
    kObject = kPackedObject,
};

constexpr uint16_t kStyleValue16 = kPackedStyleValue16;
constexpr uint8_t kStyleScript = kPackedStyleScript;

// A nested field stream deeper than this is skipped when reading. Pack never nests fields
// (no field type is registered); the limit only keeps hostile input from exhausting the stack.
constexpr int kMaxFieldNesting = limits::kMaxFieldNesting;

template <class T> using Member = T RichParaFormat::*;

// Whether the header carries the field of `f` against `style`.
template <class T>
bool HeaderDiffers(const RichFieldInfo& info, Member<T> m, const RichParaFormat& f,
                   const RichParaFormat& style) {
    if constexpr (std::is_same_v<T, RichNumbering>) {
        return NumberingDiffers(f, style);
    } else if constexpr (std::is_same_v<T, std::vector<RichTabStop>>) {
        return !TabStopsEqual(f, style);
    } else if constexpr (std::is_same_v<T, std::string>) {
        // The label is written whenever there is one; also when an empty label differs from
        // the style's, which the style's label would otherwise replace on reading.
        (void)info;
        return !(f.*m).empty() || f.*m != style.*m;
    } else {
        return f.*m != style.*m;
    }
}

template <class T> void WriteHeaderValue(ByteWriter& w, const RichFieldInfo& info, const T& v) {
    if constexpr (std::is_same_v<T, RichNumbering>) {
        w.Bytes(v.number_prefix);
        w.Bytes(v.number_suffix);
        w.Byte(v.number_restart);
        for (uint8_t level : v.number_levels) w.Byte(level);
    } else if constexpr (std::is_same_v<T, std::vector<RichTabStop>>) {
        int count = 0;
        for (const RichTabStop& stop : v) count += stop.position != INT_MIN;
        w.U16(uint32_t(count));
        for (const RichTabStop& stop : v) {
            if (stop.position == INT_MIN) continue;
            w.U32(uint32_t(stop.position));
            w.Byte(int(stop.align));
            w.Byte(int(stop.fill));
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.Bytes(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.Byte(v);
    } else if (info.packed == RichPacked::SignedByte) {
        w.Byte(int(v));
    } else {
        // The 16-bit fields keep the nearest value they can hold: a margin past 32767 dots
        // stays a wide margin instead of turning into the low bits of its number.
        w.U16(uint32_t(std::clamp(int(v), int(INT16_MIN), int(INT16_MAX))));
    }
}

// Reads one value; false when the header ends inside a count that makes the rest unreadable.
template <class T> bool ReadHeaderValue(ByteReader& r, const RichFieldInfo& info, T& v) {
    int x;
    if constexpr (std::is_same_v<T, RichNumbering>) {
        r.Bytes(v.number_prefix);
        r.Bytes(v.number_suffix);
        if (r.Byte(x)) v.number_restart = x != 0;
        for (uint8_t& level : v.number_levels)
            if (r.Byte(x)) level = uint8_t(x);
    } else if constexpr (std::is_same_v<T, std::vector<RichTabStop>>) {
        uint32_t count;
        if (!r.U16(count)) return false;
        v.clear();
        // Each stop takes 6 bytes: a count larger than the bytes left allocates nothing more.
        v.reserve(std::min<size_t>(count, r.Left() / 6));
        for (uint32_t i = 0; i < count; i++) {
            uint32_t pos;
            int align, fill;
            if (!r.U32(pos) || !r.Byte(align) || !r.Byte(fill)) break;
            v.push_back({int32_t(pos), RichTabAlign(align), RichTabFill(fill)});
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        r.Bytes(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (r.Byte(x)) v = x != 0;
    } else if (info.packed == RichPacked::SignedByte) {
        if (r.Byte(x)) v = T(int8_t(uint8_t(x)));
    } else {
        // Read signed, so that negative indents and margins survive a store.
        if (r.S16(x)) v = T(x);
    }
    return true;
}

// The header: the 16-bit mask, then the value of each set bit in bit order. All 16 bits are
// taken; a further paragraph field needs a new packed form (see RichFormatFields.h).
void WriteHeader(ByteWriter& w, const RichParaFormat& f, const RichParaFormat& style) {
    uint16_t mask = 0;
    ForEachHeaderField([&](const RichFieldInfo& info, auto member) {
        if (HeaderDiffers(info, member, f, style)) mask |= info.header_bit;
    });
    w.U16(mask);
    ForEachHeaderField([&](const RichFieldInfo& info, auto member) {
        if (mask & info.header_bit) WriteHeaderValue(w, info, f.*member);
    });
}

// Reads the header into `f`, which holds the style's format.
void ReadHeader(ByteReader& r, RichParaFormat& f) {
    uint32_t mask;
    if (!r.U16(mask)) return;
    bool readable = true;
    ForEachHeaderField([&](const RichFieldInfo& info, auto member) {
        if (readable && (mask & info.header_bit)) readable = ReadHeaderValue(r, info, f.*member);
    });
}

// The format codes that turn `cur` into `to`; `style` gives the values the "as the style" codes
// stand for.
void WriteFormatChange(ByteWriter& w, const RichRunFormat& cur, const RichRunFormat& to,
                       const RichRunFormat& style) {
    auto flag = [&](uint16_t bit, int off_code) {
        bool v = to.font.flags & bit;
        if (v == bool(cur.font.flags & bit)) return;
        w.Byte(v == bool(style.font.flags & bit) ? off_code + 2 : off_code + int(v));
    };
    auto boolean = [&](bool v, bool c, bool s, int off_code) {
        if (v == c) return;
        w.Byte(v == s ? off_code + 2 : off_code + int(v));
    };
    flag(Font::BOLD, kBoldOff);
    flag(Font::ITALIC, kItalicOff);
    flag(Font::UNDERLINE, kUnderlineOff);
    flag(Font::STRIKEOUT, kStrikeoutOff);
    boolean(to.small_caps, cur.small_caps, style.small_caps, kSmallCapsOff);
    boolean(to.dashed, cur.dashed, style.dashed, kDashedOff);
    if (to.script != cur.script) {
        w.Byte(kScript);
        w.Byte(int(to.script));
    }
    if (to.font.face != cur.font.face) {
        w.Byte(kFace);
        w.U16(to.font.face == style.font.face ? kStyleValue16 : to.font.face);
    }
    if (to.font.height != cur.font.height) {
        w.Byte(kHeight);
        w.U16(to.font.height == style.font.height ? kStyleValue16 : uint16_t(to.font.height));
    }
    if (to.link_target != cur.link_target) {
        w.Byte(kLink);
        w.Bytes(to.link_target);
    }
    if (to.text_color != cur.text_color) {
        w.Byte(kTextColor);
        w.U32(to.text_color.GetRaw());
    }
    if (to.background != cur.background) {
        w.Byte(kBackground);
        w.U32(to.background.GetRaw());
    }
    if (to.language != cur.language) {
        w.Byte(kLanguage);
        w.U32(to.language);
    }
    if (to.index_entry != cur.index_entry) {
        w.Byte(kIndexEntry);
        w.Wide(to.index_entry);
    }
}

void PackRuns(ByteWriter& w, const std::vector<RichRun>& runs, const RichRunFormat& start,
              const RichRunFormat& style, std::vector<RichObject>& objects) {
    const RichRunFormat* cur = &start; // the format in force: the previous run's, not a copy
    for (const RichRun& run : runs) {
        WriteFormatChange(w, *cur, run.format, style);
        cur = &run.format;
        if (run.IsField()) {
            w.Byte(kField);
            w.U32(run.field_id);
            w.Bytes(run.field_param());
            ByteWriter nested;
            PackRuns(nested, run.field_runs(), *cur, style, objects);
            w.Bytes(nested.out);
        } else if (run.IsObject()) {
            objects.push_back(run.object);
            w.Byte(kObject);
        } else {
            w.Utf8(run.text);
        }
    }
}

// Codes end at the first text byte (30); 0 and 1 are codes without a payload, skipped, and the
// only ones a further run field could take.
bool IsFormatCode(int b) {
    return b < kFirstText && b != kTab && b != kField;
}

void SetFlag(RichRunFormat& f, uint16_t bit, int which, const RichRunFormat& style) {
    bool v = which == 2 ? bool(style.font.flags & bit) : which == 1;
    f.font.flags = v ? uint16_t(f.font.flags | bit) : uint16_t(f.font.flags & ~bit);
}

void SetBool(bool& v, int which, bool style_value) {
    v = which == 2 ? style_value : which == 1;
}

// Which of an off-on-style field's three codes `code` is (0 off, 1 on, 2 as the style); -1 when
// it is none of them.
int OffOnStyle(int code, RichField field) {
    const int off = RunCode(field);
    return code >= off && code < off + 3 ? code - off : -1;
}

void ApplyFormatCode(ByteReader& r, int code, RichRunFormat& f, const RichRunFormat& style) {
    uint32_t v;
    int b;
    switch (code) {
    case kIndexEntry:
        r.Wide(f.index_entry);
        break;
    case kFace:
        if (r.U16(v)) f.font.face = v == kStyleValue16 ? style.font.face : uint16_t(v);
        break;
    case kHeight:
        if (r.U16(v)) f.font.height = v == kStyleValue16 ? style.font.height : int16_t(v);
        break;
    case kLanguage:
        if (r.U32(v)) f.language = v;
        break;
    case kTextColor:
        if (r.U32(v)) f.text_color = Color::FromRaw(v);
        break;
    case kBackground:
        if (r.U32(v)) f.background = Color::FromRaw(v);
        break;
    case kLink:
        r.Bytes(f.link_target);
        break;
    case kScript:
        if (r.Byte(b)) f.script = b == kStyleScript ? style.script : RichScript(b & 3);
        break;
    default:
        if (const int which = OffOnStyle(code, RichField::Bold); which >= 0)
            SetFlag(f, Font::BOLD, which, style);
        else if (const int which = OffOnStyle(code, RichField::Italic); which >= 0)
            SetFlag(f, Font::ITALIC, which, style);
        else if (const int which = OffOnStyle(code, RichField::Underline); which >= 0)
            SetFlag(f, Font::UNDERLINE, which, style);
        else if (const int which = OffOnStyle(code, RichField::Strikeout); which >= 0)
            SetFlag(f, Font::STRIKEOUT, which, style);
        else if (const int which = OffOnStyle(code, RichField::SmallCaps); which >= 0)
            SetBool(f.small_caps, which, style.small_caps);
        else if (const int which = OffOnStyle(code, RichField::Dashed); which >= 0)
            SetBool(f.dashed, which, style.dashed);
        break; // 0 and 1 are read and ignored
    }
}

struct UnpackState {
    const std::vector<RichObject>& objects;
    const RichRunFormat& style;
    size_t next_object = 0;
};

bool IsBlank(const RichRun& run) {
    return run.text.empty() && run.object.IsEmpty() && run.field_id == 0;
}

void UnpackRuns(ByteReader& r, RichRunFormat& cur, std::vector<RichRun>& runs, UnpackState& st,
                int depth) {
    auto add = [&]() -> RichRun& {
        RichRun& run = runs.emplace_back();
        run.format = cur;
        return run;
    };
    add();
    while (!r.AtEnd()) {
        int b = r.Peek();
        if (IsFormatCode(b)) {
            while (!r.AtEnd() && IsFormatCode(r.Peek())) {
                int code;
                r.Byte(code);
                ApplyFormatCode(r, code, cur, st.style);
            }
            if (!runs.back().text.empty()) add();
            runs.back().format = cur;
        } else if (b == kField) {
            int code;
            r.Byte(code);
            RichRunFormat saved = cur;
            if (!runs.back().text.empty()) add();
            RichRun& field = runs.back();
            uint32_t id = 0;
            r.U32(id);
            field.field_id = id;
            r.Bytes(field.field_param());
            std::string nested;
            r.Bytes(nested);
            if (depth < kMaxFieldNesting) {
                ByteReader nr(nested);
                std::vector<RichRun> field_runs;
                UnpackRuns(nr, cur, field_runs, st, depth + 1);
                runs.back().field_runs() = std::move(field_runs);
            }
            cur = saved;
            add();
        } else if (b == kObject) {
            int code;
            r.Byte(code);
            if (st.next_object >= st.objects.size()) continue; // a mark with no object: skipped
            if (!runs.back().text.empty()) add();
            runs.back().object = st.objects[st.next_object++];
            runs.back().format = cur;
            add();
        } else {
            r.Utf8Text(runs.back().text);
        }
    }
    if (!runs.empty() && IsBlank(runs.back())) runs.pop_back();
}

} // namespace

std::string RichParagraph::Pack(const RichParaFormat& style,
                                std::vector<RichObject>& objects) const {
    objects.clear();
    // Written into a buffer kept from one paragraph to the next and copied out once, so the
    // stored form is allocated at its final size, without the slack of a growing string.
    thread_local ByteWriter w;
    w.out.clear();
    WriteHeader(w, format, style);
    if (runs.empty())
        WriteFormatChange(w, style.run_format, format.run_format, style.run_format);
    else
        PackRuns(w, runs, style.run_format, style.run_format, objects);
    std::string packed = w.out;
    // A huge paragraph does not keep its buffer alive for the rest of the thread.
    constexpr size_t kKeptBuffer = size_t(1) << 20;
    if (w.out.capacity() > kKeptBuffer) w.out = std::string();
    return packed;
}

void RichParagraph::Unpack(std::string_view content, const std::vector<RichObject>& objects,
                           const RichParaFormat& style) {
    runs.clear();
    format = style;
    ByteReader r(content);
    ReadHeader(r, format);
    UnpackState st{objects, style.run_format};
    UnpackRuns(r, format.run_format, runs, st, 0);
}

// ---------------------------------------------------------------------------------------------
// Writing a paragraph as it is read

void RichParaWriter::AddUnit(char16_t c) {
    // One unit as ByteWriter::Utf8 writes it.
    if (c < 0x80) {
        text_ += char(c);
    } else if (c < 0x800) {
        const char bytes[2] = {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
        text_.append(bytes, 2);
    } else {
        const char bytes[3] = {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)),
                               char(0x80 | (c & 0x3F))};
        text_.append(bytes, 3);
    }
    pending_units_++;
}

void RichParaWriter::DropPending() {
    text_.resize(run_end_);
    pending_units_ = 0;
}

uint32_t RichParaWriter::FormatIndex(const RichRunFormat& format) {
    // Consecutive runs in one format share it: packing writes no codes between them anyway.
    if (!runs_.empty() && formats_[runs_.back().format] == format) return runs_.back().format;
    if (format_count_ < formats_.size())
        formats_[format_count_] = format; // into the kept strings' room
    else
        formats_.push_back(format);
    has_index_ = has_index_ || !format.index_entry.empty();
    return uint32_t(format_count_++);
}

void RichParaWriter::EndText(const RichRunFormat& format) {
    if (!HasPending()) return;
    const uint32_t f = FormatIndex(format);
    runs_.push_back({text_.size(), f, -1});
    run_end_ = text_.size();
    positions_ += pending_units_;
    pending_units_ = 0;
}

void RichParaWriter::AddObject(const RichObject& object, const RichRunFormat& format) {
    DropPending(); // callers end the text first; a run holds either
    const uint32_t f = FormatIndex(format);
    int32_t index = -1;
    if (!object.IsEmpty()) {
        index = int32_t(objects_.size());
        objects_.push_back(object);
        positions_++;
    }
    runs_.push_back({run_end_, f, index});
}

void RichParaWriter::Clear() {
    text_.clear();
    run_end_ = 0;
    pending_units_ = 0;
    positions_ = 0;
    has_index_ = false;
    runs_.clear();
    format_count_ = 0;
    objects_.clear();
}

std::string_view RichParaWriter::Pack(const RichParaFormat& format, const RichParaFormat& style,
                                      std::vector<RichObject>& objects) const {
    objects.clear();
    ByteWriter w;
    w.out.swap(packed_);
    w.out.clear();
    WriteHeader(w, format, style);
    if (runs_.empty()) {
        WriteFormatChange(w, style.run_format, format.run_format, style.run_format);
        packed_.swap(w.out);
        return packed_;
    }
    const RichRunFormat* cur = &style.run_format;
    size_t start = 0;
    for (const Run& run : runs_) {
        const RichRunFormat& to = formats_[run.format];
        if (&to != cur) WriteFormatChange(w, *cur, to, style.run_format);
        cur = &to;
        if (run.object >= 0) {
            objects.push_back(objects_[size_t(run.object)]);
            w.Byte(kObject);
        } else {
            w.out.append(text_, start, run.end - start);
            start = run.end;
        }
    }
    packed_.swap(w.out);
    return packed_;
}

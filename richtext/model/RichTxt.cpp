// Styles and the part list.
#include "richtext/model/RichTxt.h"
#include "richtext/model/RichTable.h"

// ---------------------------------------------------------------------------------------------
// RichStyles

const RichStyle* RichStyles::Find(const StyleId& id) const {
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &items_[size_t(i)].second;
}

const RichStyle& RichStyles::Get(const StyleId& id) const {
    const RichStyle* style = Find(id);
    return style ? *style : DefaultStyle();
}

int RichStyles::IndexOf(const StyleId& id) const {
    return index_.Find(std::hash<StyleId>{}(id),
                       [&](int i) { return items_[size_t(i)].first == id; });
}

void RichStyles::Reserve(size_t more) {
    items_.reserve(items_.size() + more);
    index_.Reserve(items_.size() + more);
}

RichStyle& RichStyles::GetAdd(const StyleId& id) {
    int i = IndexOf(id);
    if (i < 0) {
        i = GetCount();
        index_.Insert(std::hash<StyleId>{}(id), i);
        items_.emplace_back(id, RichStyle{});
    }
    return items_[size_t(i)].second;
}

const RichStyle& RichStyles::DefaultStyle() {
    static const RichStyle style;
    return style;
}

// ---------------------------------------------------------------------------------------------
// RichTxt

RichTxt::ParaOp::~ParaOp() = default;

RichTxt::RichTxt() = default;
RichTxt::~RichTxt() = default;

RichTxt::RichTxt(const RichTxt& other)
    : cached_length(other.cached_length), cached_table_count(other.cached_table_count) {
    parts_.reserve(other.parts_.size());
    for (const Part& part : other.parts_) {
        Part& copy = parts_.emplace_back();
        if (part.table)
            copy.table = std::make_unique<RichTable>(*part.table);
        else
            copy.para = part.para;
    }
}

RichTxt::RichTxt(RichTxt&& other) noexcept
    : parts_(std::move(other.parts_)), cached_length(other.cached_length),
      cached_table_count(other.cached_table_count) {
    other.parts_.clear();
    other.cached_length = 0;
    other.cached_table_count = 0;
}

RichTxt& RichTxt::operator=(const RichTxt& other) {
    if (this != &other) *this = RichTxt(other);
    return *this;
}

RichTxt& RichTxt::operator=(RichTxt&& other) noexcept {
    if (this == &other) return *this;
    parts_ = std::move(other.parts_);
    cached_length = other.cached_length;
    cached_table_count = other.cached_table_count;
    other.parts_.clear();
    other.cached_length = 0;
    other.cached_table_count = 0;
    return *this;
}

int RichTxt::GetPartLength(int i) const {
    const Part& part = parts_[size_t(i)];
    return part.table ? part.table->GetTableLength() : part.para.length;
}

int RichTxt::GetLength() const {
    if (cached_length < 0) {
        int n = GetPartCount() - 1;
        for (int i = 0; i < GetPartCount(); i++) n += GetPartLength(i);
        cached_length = n;
    }
    return cached_length;
}

int RichTxt::GetTableCount() const {
    if (cached_table_count < 0) {
        int n = 0;
        for (const Part& part : parts_)
            if (part.table) n += 1 + part.table->GetNestedTableCount();
        cached_table_count = n;
    }
    return cached_table_count;
}

int RichTxt::FindPart(int& pos) const {
    for (int i = 0; i < GetPartCount(); i++) {
        int n = GetPartLength(i) + 1;
        if (pos < n) return i;
        pos -= n;
    }
    pos = 0;
    return GetPartCount();
}

void RichTxt::Grow(int i) {
    if (i >= GetPartCount()) parts_.resize(size_t(i) + 1);
}

void RichTxt::SetPara(int i, const RichParagraph& para, const RichStyles& styles) {
    if (i < 0) return;
    Grow(i);
    Part& part = parts_[size_t(i)];
    part.table.reset();
    Para& p = part.para;
    p.numbering.reset();
    p.content = para.Pack(styles.Get(para.format.style_id).format, p.objects);
    p.cached_width = -1;
    p.marks_valid = false;
    p.error_marks.reset();
    p.style_id = para.format.style_id;
    p.length = para.Length();
    p.numbering_level = NumberingLevel(para.format);
    p.has_label_or_index = para.HasLabelOrIndex();
    if (p.numbering_level != -1 || para.format.numbering.number_restart)
        p.numbering = para.format.numbering;
    Invalidate();
}

void RichTxt::SetTable(int i, RichTable&& table) {
    if (i < 0) return;
    table.Canonicalize();
    Grow(i);
    Part& part = parts_[size_t(i)];
    part.para = Para();
    part.table = std::make_unique<RichTable>(std::move(table));
    Invalidate();
}

RichParagraph RichTxt::GetPara(int i, const RichStyles& styles) const {
    RichParagraph para;
    const Para& p = parts_[size_t(i)].para;
    para.Unpack(p.content, p.objects, styles.Get(p.style_id).format);
    para.format.style_id = p.style_id;
    ClampParaFormatExtents(para.format);
    return para;
}

std::u16string RichTxt::GetPlainText() const {
    std::u16string out;
    WritePlainText([&](std::u16string_view s) { out += s; });
    return out;
}

void RichTxt::WritePlainText(const std::function<void(std::u16string_view)>& sink) const {
    for (int i = 0; i < GetPartCount(); i++) {
        if (i) sink(u"\r\n");
        const Part& part = parts_[size_t(i)];
        if (!part.table) {
            RichParagraph para;
            // The styles matter only to formats; the text comes out the same against any.
            para.Unpack(part.para.content, part.para.objects, RichStyles::DefaultStyle().format);
            sink(para.GetPlainText());
            continue;
        }
        const RichTable& table = *part.table;
        bool first = true;
        for (int r = 0; r < table.GetRowCount(); r++)
            for (int c = 0; c < table.GetColumnCount(); c++) {
                if (!table.IsLive(r, c)) continue;
                if (!first) sink(u"\r\n");
                first = false;
                table.GetCell(r, c).text.WritePlainText(sink);
            }
    }
}

bool RichTxt::ForEachPara(ParaOp& op) {
    bool changed = false;
    for (Part& part : parts_) {
        if (!part.table) {
            changed |= op(part.para);
            continue;
        }
        RichTable& table = *part.table;
        for (int r = 0; r < table.GetRowCount(); r++)
            for (int c = 0; c < table.GetColumnCount(); c++)
                if (table.IsLive(r, c) && table.GetCell(r, c).text.ForEachPara(op)) {
                    table.InvalidateCell(r, c);
                    changed = true;
                }
    }
    return changed;
}

void RichTxt::Invalidate() {
    cached_length = -1;
    cached_table_count = -1;
}

void RichTxt::ZoomParts(int m, int d, const RichStyles& old_styles, const RichStyles& new_styles) {
    for (int i = 0; i < GetPartCount(); i++) {
        if (IsTable(i)) {
            GetTable(i).ZoomTable(m, d, old_styles, new_styles);
            continue;
        }
        RichParagraph para = GetPara(i, old_styles);
        para.ApplyZoom(m, d);
        SetPara(i, para, new_styles);
    }
    Invalidate();
}

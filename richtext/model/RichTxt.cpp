// Styles and the part list.
#include "richtext/model/RichTxt.h"
#include "richtext/model/RichTable.h"
#include "richtext/model/RichWalk.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// RichStyles

const RichStyle* RichStyles::Find(const StyleId& id) const {
    // The id's place serves as the presence test: -1 becomes null here, and Get turns that null
    // into the default style.
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &items_[size_t(i)].second;
}

// A reference to a stored style points into items_, so a GetAdd that makes the vector reallocate
// invalidates it. The default style's reference is not affected.
const RichStyle& RichStyles::Get(const StyleId& id) const {
    const RichStyle* style = Find(id);
    return style ? *style : DefaultStyle();
}

int RichStyles::IndexOf(const StyleId& id) const {
    // The index holds only places, searched by hash; comparing the stored id tells apart ids whose
    // hashes collide.
    return index_.Find(std::hash<StyleId>{}(id),
                       [&](int i) { return items_[size_t(i)].first == id; });
}

void RichStyles::Reserve(size_t more) {
    // `more` counts entries on top of those present: with 10 styles, more = 5 makes room for 15 in
    // both the list and the index.
    items_.reserve(items_.size() + more);
    index_.Reserve(items_.size() + more);
}

RichStyle& RichStyles::GetAdd(const StyleId& id) {
    int i = IndexOf(id);
    if (i < 0) {
        // The new entry's place is the count before the append: with 3 styles it gets place 3. No
        // method removes or reorders entries, so a place in the index stays right.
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
// RichTxt::ParaCache and RichTxt::Para

// What an empty paragraph costs, the part list's slot included: 40 bytes, so that the list of
// a cell's one paragraph is a heap block of 48 with the C library's overhead.
static_assert(sizeof(RichTxt::Para) <= 40);

RichTxt::Para::Extras::Extras(const Extras& other)
    : content(other.content), objects(other.objects),
      numbering(other.numbering ? std::make_unique<RichNumbering>(*other.numbering) : nullptr) {}

RichTxt::Para::Extras::~Extras() = default;

// The copy owns its own table, extras or heap content. held_ and content_ start out as empty
// content, so the setters below find nothing to release.
RichTxt::Para::Para(const Para& other)
    : style_id(other.style_id), length(other.length), numbering_level(other.numbering_level),
      has_label_or_index(other.has_label_or_index), cache_(other.cache_) {
    if (const RichTable* table = other.Table())
        SetTable(std::make_unique<RichTable>(*table));
    else if (const Extras* extras = other.GetExtras())
        HoldPointer(new Extras(*extras), Held::kExtras);
    else
        SetContent(other.content());
}

RichTxt::Para::Para(Para&& other) noexcept
    : style_id(other.style_id), length(other.length), numbering_level(other.numbering_level),
      has_label_or_index(other.has_label_or_index), cache_(std::move(other.cache_)) {
    // The source goes back to empty content here and in the memset below; otherwise both
    // destructors would free the same pointer.
    held_ = std::exchange(other.held_, Held::kContent);
    std::memcpy(content_, other.content_, sizeof content_);
    std::memset(other.content_, 0, sizeof other.content_);
}

RichTxt::Para& RichTxt::Para::operator=(const Para& other) {
    // The copy is complete before it is moved in, so an allocation that throws while copying
    // leaves this paragraph as it was.
    if (this != &other) *this = Para(other);
    return *this;
}

RichTxt::Para& RichTxt::Para::operator=(Para&& other) noexcept {
    if (this == &other) return *this;
    // Releases what this paragraph owns before the memcpy below overwrites the only pointer to it.
    // On a self-move this would destroy the content, hence the test above.
    SetContent({});
    style_id = other.style_id;
    length = other.length;
    numbering_level = other.numbering_level;
    has_label_or_index = other.has_label_or_index;
    cache_ = std::move(other.cache_);
    held_ = std::exchange(other.held_, Held::kContent);
    std::memcpy(content_, other.content_, sizeof content_);
    std::memset(other.content_, 0, sizeof other.content_);
    return *this;
}

RichTxt::Para::~Para() {
    SetContent({});
}

std::string_view RichTxt::Para::content() const {
    if (held_ == Held::kTable) return {};
    if (held_ == Held::kExtras) return GetExtras()->content;
    // An odd first byte marks content held in place: 7 means 3 bytes. A pointer from new[] is
    // even, and its low byte comes first in memory on a little-endian machine, which this test
    // relies on.
    if (content_[0] & 1)
        return {reinterpret_cast<const char*>(content_ + 1), size_t(content_[0] >> 1)};
    const char* heap;
    std::memcpy(&heap, content_, sizeof heap);
    if (!heap) return {};
    uint32_t n;
    std::memcpy(&n, heap, sizeof n);
    return {heap + sizeof n, n};
}

// `bytes` must not view this paragraph's own content, because the old storage is released and
// zeroed before the new bytes are copied.
void RichTxt::Para::SetContent(std::string_view bytes) {
    // held_ decides how the old storage is freed, so this comes before it is reset. Empty content
    // is a null pointer, on which delete[] does nothing.
    if (held_ == Held::kTable)
        delete Table();
    else if (held_ == Held::kExtras)
        delete GetExtras();
    else if (!(content_[0] & 1))
        delete[] static_cast<char*>(HeldPointer());
    held_ = Held::kContent;
    std::memset(content_, 0, sizeof content_);
    if (bytes.empty()) return;
    // One of the eight bytes is needed for the count, so 7 bytes still fit (first byte 15), while
    // 8 go into a heap block of 12: four for the length, then the bytes.
    if (bytes.size() < sizeof content_) {
        content_[0] = static_cast<unsigned char>(bytes.size() << 1 | 1);
        std::memcpy(content_ + 1, bytes.data(), bytes.size());
        return;
    }
    const uint32_t n = uint32_t(bytes.size());
    char* heap = new char[sizeof n + n];
    std::memcpy(heap, &n, sizeof n);
    std::memcpy(heap + sizeof n, bytes.data(), n);
    std::memcpy(content_, &heap, sizeof heap);
}

void* RichTxt::Para::HeldPointer() const {
    void* pointer;
    std::memcpy(&pointer, content_, sizeof pointer);
    return pointer;
}

// Takes ownership of the pointer. SetContent later deletes it as the type `held` names, so the two
// must agree.
void RichTxt::Para::HoldPointer(void* pointer, Held held) {
    SetContent({});
    std::memcpy(content_, &pointer, sizeof pointer);
    held_ = held;
}

RichTable* RichTxt::Para::Table() const {
    return held_ == Held::kTable ? static_cast<RichTable*>(HeldPointer()) : nullptr;
}

void RichTxt::Para::SetTable(std::unique_ptr<RichTable> table) {
    HoldPointer(table.release(), Held::kTable);
}

const RichTxt::Para::Extras* RichTxt::Para::GetExtras() const {
    return held_ == Held::kExtras ? static_cast<const Extras*>(HeldPointer()) : nullptr;
}

// Paragraphs without extras share one empty vector, so callers can loop over the result without a
// null test.
const std::vector<RichObject>& RichTxt::Para::objects() const {
    static const std::vector<RichObject> none;
    const Extras* extras = GetExtras();
    return extras ? extras->objects : none;
}

const RichNumbering* RichTxt::Para::numbering() const {
    const Extras* extras = GetExtras();
    return extras ? extras->numbering.get() : nullptr;
}

RichTxt::Para::Extras& RichTxt::Para::MakeExtras() {
    assert(held_ != Held::kTable);
    if (held_ != Held::kExtras) {
        auto extras = std::make_unique<Extras>();
        // The content is copied out before HoldPointer runs, since that frees or zeroes the very
        // bytes content() views.
        extras->content = content();
        HoldPointer(extras.release(), Held::kExtras);
    }
    return *static_cast<Extras*>(HeldPointer());
}

RichTxt::ParaCache& RichTxt::Para::MakeCache() const {
    // An existing cache comes back unchanged, so the caller must check cached_width or marks_valid
    // before using its values.
    if (!cache_) cache_ = ParaCache();
    return *cache_;
}

// ---------------------------------------------------------------------------------------------
// RichTxt

RichTxt::ParaOp::~ParaOp() = default;

RichTxt::RichTxt() = default;
RichTxt::~RichTxt() = default;

RichTxt::RichTxt(const RichTxt& other)
    : cached_length(other.cached_length), cached_table_count(other.cached_table_count) {
    parts_.Reserve(other.parts_.Size());
    for (size_t i = 0; i < other.parts_.Size(); i++) parts_.EmplaceBack(other.parts_[i]);
}

RichTxt::RichTxt(RichTxt&& other) noexcept
    : parts_(std::move(other.parts_)), cached_length(other.cached_length),
      cached_table_count(other.cached_table_count) {
    other.cached_length = 0;
    other.cached_table_count = 0;
}

RichTxt& RichTxt::operator=(const RichTxt& other) {
    // Builds the whole copy first, then moves it in, so a failed copy leaves the old parts in
    // place.
    if (this != &other) *this = RichTxt(other);
    return *this;
}

RichTxt& RichTxt::operator=(RichTxt&& other) noexcept {
    if (this == &other) return *this;
    parts_ = std::move(other.parts_);
    cached_length = other.cached_length;
    cached_table_count = other.cached_table_count;
    other.cached_length = 0;
    other.cached_table_count = 0;
    return *this;
}

int RichTxt::GetPartLength(int i) const {
    const Part& part = parts_[size_t(i)];
    const RichTable* table = TableOf(part);
    // A table part's own length field stays 0; the figure comes from the table.
    return table ? table->GetTableLength() : part.length;
}

int RichTxt::GetLength() const {
    if (cached_length < 0) {
        // Each boundary between parts takes one position: paragraphs of 3 and 5 give 1 + 3 + 5 =
        // 9.
        int n = GetPartCount() - 1;
        for (int i = 0; i < GetPartCount(); i++) n += GetPartLength(i);
        cached_length = n;
    }
    return cached_length;
}

int RichTxt::GetTableCount() const {
    if (cached_table_count < 0) {
        int n = 0;
        for (size_t i = 0; i < parts_.Size(); i++)
            if (const RichTable* table = TableOf(parts_[i])) n += 1 + table->GetNestedTableCount();
        cached_table_count = n;
    }
    return cached_table_count;
}

int RichTxt::FindPart(int& pos) const {
    for (int i = 0; i < GetPartCount(); i++) {
        // The extra position is the part's end. With lengths 3 and 5, pos 3 is the end of part 0,
        // pos 4 is part 1 at 0, and pos 10 runs past the end.
        int n = GetPartLength(i) + 1;
        if (pos < n) return i;
        pos -= n;
    }
    pos = 0;
    return GetPartCount();
}

void RichTxt::Grow(int i) {
    parts_.GrowTo(size_t(i) + 1);
}

void RichTxt::SetPara(int i, const RichParagraph& para, const RichStyles& styles) {
    if (i < 0) return;
    Grow(i);
    Para& p = parts_[size_t(i)];
    // The cached line heights and marks describe the old content.
    p.cache_.reset();
    std::vector<RichObject> objects;
    // Pack also fills `objects`. SetContent drops any table or old extras, so objects and
    // numbering have to be attached after it, not before.
    p.SetContent(para.Pack(styles.Get(para.format.style_id).format, objects));
    if (!objects.empty()) p.MakeExtras().objects = std::move(objects);
    p.style_id = para.format.style_id;
    p.length = para.Length();
    p.numbering_level = int8_t(NumberingLevel(para.format));
    p.has_label_or_index = para.HasLabelOrIndex();
    // A paragraph without a level can still restart numbers, and that setting must remain readable
    // through numbering().
    if (p.numbering_level != -1 || para.format.numbering.number_restart)
        p.MakeExtras().numbering = std::make_unique<RichNumbering>(para.format.numbering);
    Invalidate();
}

void RichTxt::SetPara(int i, const RichParaWriter& para, const RichParaFormat& format,
                      const RichStyles& styles) {
    if (i < 0) return;
    Grow(i);
    Para& p = parts_[size_t(i)];
    p.cache_.reset();
    std::vector<RichObject> objects;
    p.SetContent(para.Pack(format, styles.Get(format.style_id).format, objects));
    if (!objects.empty()) p.MakeExtras().objects = std::move(objects);
    p.style_id = format.style_id;
    p.length = para.Length();
    p.numbering_level = int8_t(NumberingLevel(format));
    p.has_label_or_index = !format.label.empty() || para.HasIndex();
    if (p.numbering_level != -1 || format.numbering.number_restart)
        p.MakeExtras().numbering = std::make_unique<RichNumbering>(format.numbering);
    Invalidate();
}

void RichTxt::SetTable(int i, RichTable&& table) {
    if (i < 0) return;
    table.Canonicalize();
    Grow(i);
    Part& part = parts_[size_t(i)];
    // Clears the style, length, numbering and cache a previous paragraph left in this slot.
    part = Para();
    part.SetTable(std::make_unique<RichTable>(std::move(table)));
    Invalidate();
}

// The content was packed against its style's format, so `styles` must give that style the same
// format as when the paragraph was stored.
RichParagraph RichTxt::GetPara(int i, const RichStyles& styles) const {
    RichParagraph para;
    const Para& p = parts_[size_t(i)];
    para.Unpack(p.content(), p.objects(), styles.Get(p.style_id).format);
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
    // A line break for every position between paragraphs: the end of a part or of a cell.
    int written = 0; // the positions written
    auto breaks_up_to = [&](int pos) {
        for (; written < pos; ++written) sink(u"\r\n");
    };
    ForEachParagraph(*this, [&](const RichParaPlace& place) {
        breaks_up_to(place.pos);
        const Para& stored = place.Stored();
        RichParagraph para;
        // The styles matter only to formats; the text comes out the same against any.
        para.Unpack(stored.content(), stored.objects(), RichStyles::DefaultStyle().format);
        sink(para.GetPlainText());
        written = place.pos + stored.length;
    });
    breaks_up_to(GetLength());
}

bool RichTxt::ForEachPara(ParaOp& op) {
    bool changed = false;
    for (size_t i = 0; i < parts_.Size(); i++) {
        Part& part = parts_[i];
        if (!TableOf(part)) {
            // |= does not short-circuit, so the visitor still runs on every paragraph after one
            // has changed.
            changed |= op(part);
            continue;
        }
        RichTable& table = *part.Table();
        for (int r = 0; r < table.GetRowCount(); r++)
            for (int c = 0; c < table.GetColumnCount(); c++)
                if (table.IsLive(r, c) && table.GetCell(r, c).text.ForEachPara(op)) {
                    // Only cells whose paragraphs changed, at whatever depth, are invalidated; the
                    // true result carries the change up to the enclosing table.
                    table.InvalidateCell(r, c);
                    changed = true;
                }
    }
    return changed;
}

// -1 makes GetLength and GetTableCount compute afresh. The non-const GetTable and GetStoredPara do
// not call this when they hand out a part.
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
        // Stored bytes only make sense against the old styles, so each paragraph is unpacked in
        // full before it is packed against the new ones.
        RichParagraph para = GetPara(i, old_styles);
        para.ApplyZoom(m, d);
        SetPara(i, para, new_styles);
    }
    // SetPara has done this for paragraphs, but the table branch bypasses it.
    Invalidate();
}

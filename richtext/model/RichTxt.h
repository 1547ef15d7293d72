// Styles and the part list: stored (packed) paragraphs and tables in document order.
#pragma once

#include "richtext/model/PlaceIndex.h"
#include "richtext/model/RichParagraph.h"

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RichTable;

// An optional value held on the heap: a pointer's size when absent, copied whole with its
// owner. For members that are usually absent from records kept by the hundred thousand.
//
// Why not std::optional: it holds the value inline. A stored paragraph's numbering and error
// marks in std::optional made every stored paragraph 272 bytes; boxed, 144 (the pathological
// inputs' memory ceiling counts this); std::unique_ptr would not copy with its owner.
template <class T> class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(const T& value) {
        value_ = std::make_unique<T>(value);
        return *this;
    }
    Boxed& operator=(T&& value) {
        value_ = std::make_unique<T>(std::move(value));
        return *this;
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return value_.get(); }
    T* operator->() { return value_.get(); }
    void reset() { value_.reset(); }

private:
    std::unique_ptr<T> value_;
};

struct RichStyle {
    RichParaFormat format;
    std::string name;
    StyleId next;
    friend bool operator==(const RichStyle&, const RichStyle&) = default;
};

// The style table: insertion order kept, hashed lookup by id. Looking up an id that is not in
// the table yields one built-in default style and adds nothing.
class RichStyles {
public:
    int GetCount() const { return int(items_.size()); }
    const StyleId& GetId(int i) const { return items_[size_t(i)].first; }
    const RichStyle& operator[](int i) const { return items_[size_t(i)].second; }
    RichStyle& operator[](int i) { return items_[size_t(i)].second; }
    const RichStyle* Find(const StyleId& id) const;
    const RichStyle& Get(const StyleId& id) const; // the built-in default when absent
    bool Contains(const StyleId& id) const { return IndexOf(id) >= 0; }
    int IndexOf(const StyleId& id) const; // -1 when absent
    void Reserve(size_t more);
    // Finds or appends the entry for id.
    RichStyle& GetAdd(const StyleId& id);
    static const RichStyle& DefaultStyle();

private:
    std::vector<std::pair<StyleId, RichStyle>> items_;
    PlaceIndex index_; // places in items_ by id
};

// The part list of a document or of a table cell.
class RichTxt {
public:
    // One stored paragraph: packed content against its style, with layout caches of its own.
    // Documents hold hundreds of thousands of these, so the members are ordered to pack and
    // the parts most paragraphs lack (a numbering, error marks) are held only when present.
    //
    // The layout cache and the error marks are filled by the page flow during queries that are
    // logically read-only (heights, painting), hence mutable; storing the paragraph again
    // (SetPara) or changing its style drops them.
    struct Para {
        StyleId style_id;
        int length = 0;
        // Layout cache (cached_width -1: nothing cached).
        mutable int cached_width = -1;
        mutable int cached_height = 0;
        mutable int cached_before = 0;
        mutable int cached_after = 0;
        int numbering_level = -1;
        mutable bool cached_page_break = false;
        mutable bool cached_keep = false;
        mutable bool cached_keep_next = false;
        mutable bool cached_allow_orphans = false;
        mutable bool marks_valid = false;
        bool has_label_or_index = false;
        std::string content;
        std::vector<RichObject> objects;
        mutable std::vector<int> line_heights;
        mutable Boxed<std::vector<bool>> error_marks;
        Boxed<RichNumbering> numbering;
    };

    // A visitor over stored paragraphs; answers whether it changed the paragraph.
    class ParaOp {
    public:
        virtual ~ParaOp();
        virtual bool operator()(Para& para) = 0;
    };

    RichTxt();
    RichTxt(const RichTxt& other);
    RichTxt(RichTxt&& other) noexcept;
    RichTxt& operator=(const RichTxt& other);
    RichTxt& operator=(RichTxt&& other) noexcept;
    ~RichTxt();

    // Part accessors: i must name a part (0 <= i < GetPartCount()), and GetTable and
    // GetStoredPara a part of that kind; debug builds assert it.
    int GetPartCount() const { return int(parts_.size()); }
    bool IsTable(int i) const { return PartAt(i).table != nullptr; }
    bool IsPara(int i) const { return PartAt(i).table == nullptr; }
    const RichTable& GetTable(int i) const {
        assert(IsTable(i));
        return *PartAt(i).table;
    }
    RichTable& GetTable(int i) {
        assert(IsTable(i));
        return *parts_[size_t(i)].table;
    }
    // The stored form of paragraph part i.
    const Para& GetStoredPara(int i) const {
        assert(IsPara(i));
        return PartAt(i).para;
    }
    Para& GetStoredPara(int i) {
        assert(IsPara(i));
        return parts_[size_t(i)].para;
    }

    int GetPartLength(int i) const;
    int GetLength() const;
    int GetTableCount() const;
    // Part index holding pos; pos becomes relative to it. Past the end: the part count, 0.
    int FindPart(int& pos) const;

    void SetPara(int i, const RichParagraph& para, const RichStyles& styles);
    void SetTable(int i, RichTable&& table);
    RichParagraph GetPara(int i, const RichStyles& styles) const;
    std::u16string GetPlainText() const;
    // The same text handed to `sink` a paragraph (or a separator) at a time, so that a caller
    // can write it out without holding it whole; a surrogate pair is never split between calls.
    void WritePlainText(const std::function<void(std::u16string_view)>& sink) const;
    bool ForEachPara(ParaOp& op);
    void Invalidate();
    // Scales every part by m/d: paragraphs are unpacked against `old_styles`, zoomed and stored
    // again against `new_styles`; tables scale themselves (ZoomTable).
    void ZoomParts(int m, int d, const RichStyles& old_styles, const RichStyles& new_styles);

protected:
    struct Part {
        Para para;                        // when table is null
        std::unique_ptr<RichTable> table; // a table part
    };
    void Grow(int i);
    const Part& PartAt(int i) const {
        assert(i >= 0 && i < GetPartCount());
        return parts_[size_t(i)];
    }

    std::vector<Part> parts_;
    mutable int cached_length = 0;
    mutable int cached_table_count = 0;
};

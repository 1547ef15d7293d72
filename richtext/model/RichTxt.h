// Styles and the part list: stored (packed) paragraphs and tables in document order.
#pragma once

#include "richtext/model/BlockList.h"
#include "richtext/model/Boxed.h"
#include "richtext/model/IntList.h"
#include "richtext/model/PlaceIndex.h"
#include "richtext/model/RichParagraph.h"

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RichTable;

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
    // What the page flow computed for a stored paragraph at one width (cached_width), and the
    // marks of the paint context's mark function (error_marks, current when marks_valid).
    struct ParaCache {
        // Line heights, the first two held in place: most paragraphs have one or two lines.
        using LineHeights = IntList;

        int cached_width = -1;
        int cached_height = 0;
        int cached_before = 0;
        int cached_after = 0;
        LineHeights line_heights;
        bool cached_page_break = false;
        bool cached_keep = false;
        bool cached_keep_next = false;
        bool cached_allow_orphans = false;
        bool marks_valid = false;
        Boxed<std::vector<bool>> error_marks;
    };

    // One stored paragraph: packed content against its style. Documents hold hundreds of
    // thousands of these, so a paragraph keeps in place only what every paragraph has (style,
    // length, a short packed content) and holds the rest in boxes that stay empty when unused:
    // its objects and numbering (with its content, behind the content's pointer), and the page
    // flow's cache, made when the paragraph is first laid out or painted (logically read-only
    // queries, hence mutable). Storing the paragraph again (SetPara) or changing its style drops
    // the cache.
    class Para {
    public:
        StyleId style_id;
        int length = 0;
        int8_t numbering_level = -1;
        bool has_label_or_index = false;

        Para() = default;
        Para(const Para& other);
        Para(Para&& other) noexcept;
        Para& operator=(const Para& other);
        Para& operator=(Para&& other) noexcept;
        ~Para();

        std::string_view content() const;
        const std::vector<RichObject>& objects() const;
        // The paragraph's numbering, when numbering_level is not -1 or it restarts numbers.
        const RichNumbering* numbering() const;

        // The page flow's cache: null before the first layout; MakeCache makes an empty one.
        const ParaCache* GetCache() const { return cache_.operator->(); }
        ParaCache& MakeCache() const;
        // The width the cache holds lines for; -1 when none.
        int CachedWidth() const { return cache_ ? cache_->cached_width : -1; }
        void ClearCache() { cache_.reset(); }

    private:
        friend class RichTxt;
        // What few paragraphs have, and the content of a paragraph that has it.
        struct Extras {
            std::string content;
            std::vector<RichObject> objects;
            std::unique_ptr<RichNumbering> numbering;
            Extras() = default;
            Extras(const Extras& other);
            ~Extras();
        };
        // What content_ holds.
        enum class Held : uint8_t { kContent, kTable, kExtras };

        void SetContent(std::string_view bytes); // drops a table and the extras too
        // The extras, made when absent (the content moving into them).
        Extras& MakeExtras();
        const Extras* GetExtras() const;
        // The table of a table part, held where a paragraph holds its content.
        RichTable* Table() const;
        void SetTable(std::unique_ptr<RichTable> table);
        void* HeldPointer() const;
        void HoldPointer(void* pointer, Held held);

        Held held_ = Held::kContent;
        // kContent: up to 7 bytes in place, the first byte holding their count times two plus
        // one; a longer content on the heap behind its 32-bit length, the pointer in place (its
        // low bit clear); all zero: no content. kTable: the table's pointer. kExtras: the
        // pointer to the extras, which hold the content.
        alignas(8) unsigned char content_[8] = {};
        mutable Boxed<ParaCache> cache_;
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
    int GetPartCount() const { return int(parts_.Size()); }
    bool IsTable(int i) const { return TableOf(PartAt(i)) != nullptr; }
    bool IsPara(int i) const { return TableOf(PartAt(i)) == nullptr; }
    const RichTable& GetTable(int i) const {
        assert(IsTable(i));
        return *TableOf(PartAt(i));
    }
    RichTable& GetTable(int i) {
        assert(IsTable(i));
        return *parts_[size_t(i)].Table();
    }
    // The stored form of paragraph part i.
    const Para& GetStoredPara(int i) const {
        assert(IsPara(i));
        return PartAt(i);
    }
    Para& GetStoredPara(int i) {
        assert(IsPara(i));
        return parts_[size_t(i)];
    }

    int GetPartLength(int i) const;
    int GetLength() const;
    int GetTableCount() const;
    // Part index holding pos; pos becomes relative to it. Past the end: the part count, 0.
    int FindPart(int& pos) const;

    void SetPara(int i, const RichParagraph& para, const RichStyles& styles);
    // The paragraph in `format` with the runs `para` holds, stored as the RichParagraph of the
    // same format and runs would be.
    void SetPara(int i, const RichParaWriter& para, const RichParaFormat& format,
                 const RichStyles& styles);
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
    // A part is a paragraph record; a table part holds its table in place of the content.
    using Part = Para;
    void Grow(int i);
    const Part& PartAt(int i) const {
        assert(i >= 0 && i < GetPartCount());
        return parts_[size_t(i)];
    }
    static const RichTable* TableOf(const Part& part) { return part.Table(); }

    BlockList<Part> parts_;
    mutable int cached_length = 0;
    mutable int cached_table_count = 0;
};

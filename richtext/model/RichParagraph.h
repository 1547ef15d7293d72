// A paragraph's working form (a format plus runs of text, objects and fields) and its packed
// stored form.
#pragma once

#include "richtext/model/RichFormat.h"
#include "richtext/model/RichObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One run: text, an object or a field. A field run has field_id != 0; otherwise an object run
// when its object is not empty; otherwise a text run.
//
// A field's parameter and the runs it shows are held apart, in a box made when first written
// (the non-const accessors): a paragraph of many text or object runs, as a reader builds it,
// then pays a pointer per run for them.
struct RichRun {
    RichObject object;
    std::u16string text;
    RichRunFormat format;
    uint32_t field_id = 0;

    const std::string& field_param() const;
    std::string& field_param();
    const std::vector<RichRun>& field_runs() const;
    std::vector<RichRun>& field_runs();

    bool IsField() const { return field_id != 0; }
    bool IsObject() const { return !IsField() && !object.IsEmpty(); }
    bool IsText() const { return !IsField() && object.IsEmpty(); }
    // Positions the run occupies: its text units, or one for an object or field.
    int Positions() const { return IsText() ? int(text.size()) : 1; }

private:
    struct Field {
        std::string param;
        std::vector<RichRun> runs;
    };
    Field& MakeField();
    std::unique_ptr<Field> field_;

public:
    RichRun() = default;
    RichRun(const RichRun& other);
    RichRun(RichRun&&) noexcept = default;
    RichRun& operator=(const RichRun& other);
    RichRun& operator=(RichRun&&) noexcept = default;
    ~RichRun();
};

// Field types produce the runs a field shows. No type is registered in this program; the
// registry is an extension point.
class RichFieldType {
public:
    virtual ~RichFieldType();
    virtual std::vector<RichRun> Evaluate(const std::string& param,
                                          const RichRunFormat& format) const = 0;
};
void RegisterFieldType(uint32_t id, const RichFieldType& type);
const RichFieldType* FindFieldType(uint32_t id);

class RichParagraph {
public:
    RichParaFormat format;
    std::vector<RichRun> runs;

    int Length() const;
    // Index of the run holding `position`, which becomes the offset inside that run; at or after
    // the end, the run count.
    int FindRun(int& position) const;
    void TrimFront(int position);
    void TrimBack(int position);
    void AppendText(std::u16string_view text, const RichRunFormat& format);
    void AppendObject(const RichObject& object, const RichRunFormat& format);
    void AppendField(uint32_t id, const std::string& param, const RichRunFormat& format);
    bool HasLabelOrIndex() const;
    void ApplyZoom(int m, int d);
    // Text with each object and field run as the character 127.
    std::u16string GetPlainText() const;

    // The packed form against the style's format; `objects` is emptied and receives the
    // paragraph's objects (nested field runs' included) in the order of their marks.
    std::string Pack(const RichParaFormat& style, std::vector<RichObject>& objects) const;
    // Rebuilds format and runs from a packed form. Never reads outside `content`; truncated or
    // malformed input gives what could be read.
    void Unpack(std::string_view content, const std::vector<RichObject>& objects,
                const RichParaFormat& style);
};

// A paragraph's runs as a reader writes them, for RichTxt::SetPara: the text arrives in the
// packed stream's own UTF-8 (a byte per ASCII unit, the rest as Pack writes them), so storing
// it copies bytes instead of widening and narrowing them, and the buffers (text, run formats,
// objects) are kept from one paragraph to the next. It packs exactly as the RichParagraph of
// the same runs: a run per EndText or AddObject, each in the format given with it.
class RichParaWriter {
public:
    // Text of the pending run. AddAscii takes bytes 32..127 and tabs, as they stand.
    void AddAscii(const char* s, size_t n) {
        text_.append(s, n);
        pending_units_ += n;
    }
    void AddUnit(char16_t c);
    bool HasPending() const { return text_.size() > run_end_; }
    // Forgets the pending text.
    void DropPending();
    // The pending text becomes a run in `format`; nothing when there is none.
    void EndText(const RichRunFormat& format);
    // An object run; an empty object is an empty text run, as in RichParagraph.
    void AddObject(const RichObject& object, const RichRunFormat& format);
    bool HasRuns() const { return !runs_.empty(); }
    // Forgets runs and text; the buffers stay.
    void Clear();
    // As RichParagraph::Length and HasLabelOrIndex (with the paragraph's own label).
    int Length() const { return int(positions_); }
    bool HasIndex() const { return has_index_; }
    // The packed form of a paragraph in `format` with these runs against `style` (see
    // RichParagraph::Pack), valid until the next call; `objects` receives the objects in the
    // order of their marks.
    std::string_view Pack(const RichParaFormat& format, const RichParaFormat& style,
                          std::vector<RichObject>& objects) const;

private:
    struct Run {
        size_t end;      // end of its text in text_
        uint32_t format; // index into formats_
        int32_t object;  // index into objects_, -1 for text
    };
    uint32_t FormatIndex(const RichRunFormat& format);

    std::string text_;   // the text of every run and the pending text
    size_t run_end_ = 0; // the bytes of text_ in runs
    size_t pending_units_ = 0;
    size_t positions_ = 0; // of the runs
    bool has_index_ = false;
    std::vector<Run> runs_;
    std::vector<RichRunFormat> formats_; // the first format_count_ are in use
    size_t format_count_ = 0;
    std::vector<RichObject> objects_;
    mutable std::string packed_; // what Pack wrote last, its room kept for the next paragraph
};

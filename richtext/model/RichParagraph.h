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

// The rich text model: a whole document (parts, styles) and everything it is made of.
//
// Chief header of the model: formats (RichFormat.h, described field by field in
// RichFormatFields.h), paragraphs and their packed form (RichParagraph.h), embedded objects
// (RichObject.h, RichObjectTypes.h), the part list (RichTxt.h), tables (RichTable.h) and the walk
// in reading order (RichWalk.h). Nothing here fails: missing styles fall back to the default
// style, out-of-range positions clamp.
#pragma once

#include "richtext/model/RichRange.h"
#include "richtext/model/RichTable.h"
#include "richtext/model/RichTxt.h"
#include "richtext/model/RichWalk.h"

#include <string>
#include <vector>

class RichText : public RichTxt {
public:
    RichStyles styles;
    std::string footer;
    bool plain_links = false;

    RichText(); // no parts, one style: the null id named "Default"

    const RichStyles& GetStyles() const { return styles; }
    const RichStyle& GetStyle(const StyleId& id) const { return styles.Get(id); }
    void SetStyle(const StyleId& id, const RichStyle& style);
    StyleId FindStyleByName(const std::string& name) const;
    void SetStyles(const RichStyles& table);

    bool IsEmpty() const;
    RichText Copy(int pos, int count) const;
    void ApplyZoom(int m, int d);

    // Convenience forms of the part-list operations, against this document's styles.
    void SetPara(int i, const RichParagraph& para) { RichTxt::SetPara(i, para, styles); }
    RichParagraph GetPara(int i) const { return RichTxt::GetPara(i, styles); }
    using RichTxt::GetPara;
    using RichTxt::SetPara;

    class StyleChangeOp : public ParaOp {
    public:
        StyleChangeOp(const StyleId& old_id, const StyleId& new_id) : old_(old_id), new_(new_id) {}
        bool operator()(Para& para) override;

    private:
        StyleId old_, new_;
    };

    class SetStylesOp : public ParaOp {
    public:
        explicit SetStylesOp(const RichStyles& styles) : styles_(styles) {}
        bool operator()(Para& para) override;

    private:
        const RichStyles& styles_;
    };
};

// One hyperlink of a document: consecutive runs (text or objects) of one paragraph with the
// same non-empty link target.
struct RichLink {
    RichRange range;     // its document positions
    std::string target;  // the link as written
    std::u16string text; // its plain text, objects and fields as character 127
};

// The document's links in reading order (the order of their positions): paragraphs, and the
// cells of tables row by row, nested tables inside their cell. Runs with the same target that
// follow each other in a paragraph make one link; a link never spans two paragraphs.
std::vector<RichLink> GatherLinks(const RichText& document);

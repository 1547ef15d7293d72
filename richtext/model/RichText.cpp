// The document: styles, copying a range, zoom and its links. Its width (GetWidth) and page flow
// are the layout's: measuring text lives there alone.
#include "richtext/model/RichText.h"
#include "richtext/model/RichObjectTypes.h"
#include "richtext/model/RichWalk.h"

#include <algorithm>

RichText::RichText() {
    RegisterStandardObjectTypes();
    // The null id must be in the table from the start: paragraphs whose style is missing are moved
    // to it by SetStylesOp.
    styles.GetAdd(StyleId()).name = "Default";
}

bool RichText::StyleChangeOp::operator()(Para& para) {
    // SetStyle passes the same id twice. The assignment below then changes nothing, and the op
    // serves to drop the caches of the paragraphs that use the restyled style.
    if (!(para.style_id == old_)) return false;
    para.style_id = new_;
    para.ClearCache();
    return true;
}

bool RichText::SetStylesOp::operator()(Para& para) {
    para.ClearCache();
    if (!styles_.Contains(para.style_id)) para.style_id = StyleId();
    return true;
}

void RichText::SetStyle(const StyleId& id, const RichStyle& style) {
    Invalidate();
    RichStyle& stored = styles.GetAdd(id);
    stored = style;
    // Whatever `style` carried, the stored format names its own id and has language 0 and no page
    // break before.
    stored.format.style_id = id;
    stored.format.run_format.language = 0;
    stored.format.page_break_before = false;
    StyleChangeOp op(id, id);
    ForEachPara(op);
}

// With duplicate names the first in table order wins. No match gives the null id, which is also
// the id of the default style, so the result alone does not tell the two apart.
StyleId RichText::FindStyleByName(const std::string& name) const {
    for (int i = 0; i < styles.GetCount(); i++)
        if (styles[i].name == name) return styles.GetId(i);
    return StyleId();
}

void RichText::SetStyles(const RichStyles& table) {
    Invalidate();
    styles = table;
    // The op keeps a reference to the table, so it gets the member just assigned.
    SetStylesOp op(styles);
    ForEachPara(op);
}

bool RichText::IsEmpty() const {
    return GetPartCount() == 0 || (GetPartCount() == 1 && GetPartLength(0) == 0);
}

RichText RichText::Copy(int pos, int count) const {
    RichText out;
    out.SetStyles(styles);

    // The innermost part list holding pos; the copy stays inside it.
    const RichParaPlace place = FindParagraph(*this, pos);
    const RichTxt* txt = place.txt;
    pos -= place.txt_pos;
    if (txt->GetPartCount() == 0) return out;

    int length = txt->GetLength();
    pos = std::clamp(pos, 0, length);
    count = std::max(count, 0);
    bool reaches_end = false;
    if (count > length - pos) {
        count = length - pos;
        reaches_end = true;
    }
    int start = pos, end = pos + count;
    int first = txt->FindPart(start), last = txt->FindPart(end);
    if (last >= txt->GetPartCount()) { // end of the list: the end of its last part
        last = txt->GetPartCount() - 1;
        end = txt->GetPartLength(last);
    }

    // A table at either end of the range comes whole: a range never cuts into a table it does
    // not lie inside.
    auto append = [&](int i, int from, int to) {
        if (txt->IsTable(i)) {
            out.SetTable(out.GetPartCount(), RichTable(txt->GetTable(i)));
            return;
        }
        RichParagraph para = txt->GetPara(i, styles);
        if (to >= 0) para.TrimBack(to);
        para.TrimFront(from);
        out.SetPara(out.GetPartCount(), para);
    };
    if (first == last) {
        append(first, start, end);
    } else {
        append(first, start, -1);
        for (int i = first + 1; i < last; i++) append(i, 0, -1);
        append(last, 0, end);
    }
    if (reaches_end) out.SetPara(out.GetPartCount(), RichParagraph());
    return out;
}

void RichText::ApplyZoom(int m, int d) {
    // Copied before the loop changes the styles in place, since ZoomParts needs the table from
    // before and after the zoom.
    RichStyles old = styles;
    for (int i = 0; i < styles.GetCount(); i++)
        ZoomParaFormat(styles.GetAdd(styles.GetId(i)).format, m, d);
    ZoomParts(m, d, old, styles);
}

std::vector<RichLink> GatherLinks(const RichText& document) {
    std::vector<RichLink> links;
    ForEachParagraph(document, [&](const RichParaPlace& place) {
        const RichParagraph para = place.Get(document.styles);
        int run_pos = place.pos;
        bool open = false; // the last link is still growing in this paragraph
        for (const RichRun& run : para.runs) {
            const int n = run.Positions();
            const std::string& target = run.format.link_target;
            if (target.empty() || n == 0) {
                open = open && n == 0;
            } else if (open && links.back().target == target) {
                links.back().range.end = run_pos + n;
            } else {
                links.push_back({{run_pos, run_pos + n}, target, {}});
                open = true;
            }
            if (open && n > 0) {
                if (run.IsText())
                    links.back().text += run.text;
                else
                    links.back().text += u'\x7f';
            }
            run_pos += n;
        }
    });
    return links;
}

// The link preview: its text taken from the target topic, and its window.
#include "viewer/LinkPreview.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "topics/TopicStore.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

namespace {

// The frame and the text's margin inside it, in pixels.
constexpr int kMargin = 6;

// Pixels to document units: v * d / m, 64-bit, clamped.
int MulDivWidth(int v, int d, int m) {
    return int(std::clamp<int64_t>(int64_t(v) * d / m, 0, INT_MAX));
}

bool IsHeading(const RichText& topic, const RichParagraph& para) {
    std::string name = topic.GetStyle(para.format.style_id).name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name == "title" || name.find("heading") != std::string::npos;
}

// The part index of the paragraph labelled `label`, or -1.
int FindLabel(const RichText& topic, const std::string& label) {
    for (int i = 0; i < topic.GetPartCount(); i++)
        if (topic.IsPara(i) && topic.GetPara(i).format.label == label) return i;
    return -1;
}

} // namespace

RichText BuildLinkPreview(const std::string& title, const RichText& topic, const std::string& label,
                          int max_paragraphs) {
    RichText out;
    out.SetStyles(topic.GetStyles());
    int first = 0;
    if (!label.empty()) {
        first = FindLabel(topic, label);
        if (first < 0) return out;
    } else if (topic.GetPartCount() > 0 && topic.IsPara(0) &&
               WideToUtf8(topic.GetPara(0).GetPlainText()) == title) {
        first = 1;
    }

    RichParagraph heading;
    heading.format = topic.GetStyle(StyleId()).format;
    heading.format.label.clear();
    RichRun run;
    run.format = heading.format.run_format;
    run.format.font.Bold();
    run.text = Utf8ToWide(title);
    heading.runs.push_back(std::move(run));
    out.SetPara(0, heading);

    int taken = 0;
    for (int i = first; i < topic.GetPartCount() && taken < max_paragraphs; i++) {
        if (!topic.IsPara(i)) continue;
        RichParagraph para = topic.GetPara(i);
        if (i > first && (!para.format.label.empty() || IsHeading(topic, para))) break;
        para.format.label.clear();
        out.SetPara(out.GetPartCount(), para);
        taken++;
    }
    return out;
}

RichText BuildLinkPreview(const std::string& link, int max_paragraphs) {
    if (link.rfind("topic://", 0) != 0) return {};
    const TopicPage page = FindTopicPage(link);
    if (page.text.empty()) return {};
    const RichText topic = ReadQtfDocument(page.text);
    return BuildLinkPreview(page.title, topic, page.label, max_paragraphs);
}

LinkPreview::LinkPreview() {
    view.NoScrollBar();
    view.SetMargins(kMargin);
    view.WantFocus(false);
    view.LinkAction = nullptr; // nothing in it is clicked or hovered
    Add(view.SizePos());
    WantFocus(false);
}

void LinkPreview::ShowText(RichText content, int m, int d, Point at, int width, int max_height) {
    view.SetDocument(std::move(content), m, d);
    width = std::max(width, 2 * kMargin + 1);
    // The text's height at the view's zoom for the width the text will have.
    const Size frame = AddFrameSize({0, 0});
    const Size inner = view.AddFrameSize({0, 0});
    const int text_width = width - frame.cx - inner.cx - 2 * kMargin;
    const int zm = view.EffectiveZoomNumerator(), zd = view.EffectiveZoomDenominator();
    int height = 2 * kMargin + frame.cy + inner.cy;
    if (zm > 0 && zd > 0 && text_width > 0) {
        // Laid out as the view lays it out: pictures fitted to the width.
        const RichText& text = view.GetDocument();
        RichPageContext ctx{&text.styles, {0, 0, MulDivWidth(text_width, zd, zm), INT_MAX}, {0, 0}};
        ctx.fit_objects = true;
        height += ZoomLength(GetEndPos(text, ctx).y, zm, zd);
    }
    height = std::clamp(height, 2 * kMargin + 1, std::max(max_height, 2 * kMargin + 1));
    int x = at.x, y = at.y;
    if (const std::optional<Rect> area = GetWorkAreaAt(at)) {
        x = std::max(std::min(x, area->right - width), area->left);
        y = std::max(std::min(y, area->bottom - height), area->top);
    }
    SetRect(x, y, width, height);
    OpenTip();
}

#include "viewer/TopicsPane.h"

#include "richtext/model/Utf8.h"

namespace {

// A link without its label.
std::string TopicOf(const std::string& link) {
    return link.substr(0, link.find('#'));
}

} // namespace

TopicsPane::TopicsPane() {
    TreeCtrl::WhenSel = [this] {
        if (following) return;
        std::string value = Get(GetCursor());
        if (!value.empty() && WhenSelect) WhenSelect(value);
    };
    TreeCtrl::WhenAction = [this] {
        std::string value = Get(GetCursor());
        if (!value.empty() && WhenOpen) WhenOpen(value);
    };
}

TopicsPane::~TopicsPane() = default;

std::vector<TopicsPane::Section> TopicsPane::GetSections(const RichText& document) {
    std::vector<Section> sections;
    ForEachParagraph(document, [&](const RichParaPlace& place) {
        if (!place.Stored().has_label_or_index) return;
        const RichParagraph para = place.Get(document.styles);
        if (!para.format.label.empty())
            sections.push_back({para.format.label, WideToUtf8(para.GetPlainText())});
    });
    return sections;
}

void TopicsPane::SetTopics(const std::vector<Topic>& topics) {
    Clear();
    for (const Topic& topic : topics) {
        int node = Add(0, Image(), topic.link, topic.title);
        for (const Section& s : topic.sections)
            Add(node, Image(), topic.link + "#" + s.label, s.text.empty() ? s.label : s.text);
    }
}

void TopicsPane::ShowPlace(std::string_view value) {
    following = true;
    FindSetCursor(value);
    following = false;
}

void TopicsPane::FollowView(const std::string& link, const std::vector<RichValuePos>& labels,
                            int top) {
    const std::string topic = TopicOf(link);
    std::string value = topic;
    for (const RichValuePos& label : labels) {
        if (label.page_pos.y > top) break;
        value = topic + "#" + WideToUtf8(label.data);
    }
    if (Find(value) < 0) value = topic;
    if (Get(GetCursor()) == value) return;
    ShowPlace(value);
}

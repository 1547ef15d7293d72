// TopicsPane: the topics and their sections as a tree, a side pane the browser shows beside its
// view.
//
// Each topic is a top node by its title, valued with its link (without a label); its children
// are its sections, the labelled paragraphs in document order, by their paragraph's text (the
// label when the paragraph has none), valued "<link>#<label>". Selecting a node by hand (the
// arrow keys, a click on another node) runs WhenSelect with its value; a click on a node, or
// Enter on the selected one, runs WhenOpen with it (after WhenSelect when it selected anew). The
// selection that follows the place shown (ShowPlace, FollowView) runs neither. GUI thread only.
#pragma once

#include "richtext/layout/PageTypes.h"
#include "richtext/model/RichText.h"
#include "toolkit/TreeCtrl.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TopicsPane : public TreeCtrl {
public:
    // One section: the label and the text the node shows.
    struct Section {
        std::string label;
        std::string text; // the labelled paragraph's plain text; empty when it has none
    };
    // One topic as the pane lists it.
    struct Topic {
        std::string link; // without a label
        std::string title;
        std::vector<Section> sections;
    };

    TopicsPane();
    ~TopicsPane() override;

    // The sections of a document: its labelled paragraphs in reading order (in table cells too),
    // each by its label and its plain text.
    static std::vector<Section> GetSections(const RichText& document);

    // Lists the topics, in their order, in place of what the pane listed.
    void SetTopics(const std::vector<Topic>& topics);
    bool HasTopics() const { return GetChildCount(0) > 0; }

    // Selects the node valued `value`, without WhenSelect; nothing when there is none.
    void ShowPlace(std::string_view value);
    // Selects the node of the place a view shows of the topic `link` (a label after "#" does
    // not count): the section whose label is the last of `labels` (the view's, in document
    // order) at or above the view's top `top` (document units), else the topic's node.
    void FollowView(const std::string& link, const std::vector<RichValuePos>& labels, int top);

    std::function<void(const std::string& value)> WhenSelect;
    std::function<void(const std::string& value)> WhenOpen;

private:
    bool following = false; // ShowPlace is selecting
};

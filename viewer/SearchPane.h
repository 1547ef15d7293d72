// SearchPane: searching every topic at once, as a pane of controls (an edit field over a result
// list) that the browser shows beside its view.
//
// The list fills as the user types, with the engine's matcher and ranking
// (richtext/search/RichSearch.h: matches in a section's own heading first, then more matches,
// then topic order). Each result shows the topic's title, its section (the nearest labelled
// paragraph at or before the match) and a snippet of about 80 characters with the match marked.
// The first result is selected as soon as there is one.
//
// Keys: Up, Down, Page Up, Page Down (and Home, End in the list) move through the results from
// the field as from the list; Enter opens the selected result, as a click does (WhenOpen); Esc
// runs WhenEscape. The topics are given once (SetTopics) and searched with no further folding.
// GUI thread only.
#pragma once

#include "richtext/search/RichSearch.h"
#include "viewer/FieldListPane.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SearchPane : public FieldListPane {
public:
    // One searchable topic.
    struct Topic {
        std::string link;  // what WhenOpen receives
        std::string title; // shown on each of its results
        RichSearchIndex index;
    };

    SearchPane();
    ~SearchPane() override;

    // The topics, in topic order (the ranking's last key).
    void SetTopics(std::vector<Topic> topics);
    bool HasTopics() const { return topics_set; }
    const std::vector<Topic>& GetTopics() const { return topics; }

    // Sets the query and searches (as if typed).
    void SetQuery(std::string_view text);
    std::string GetQuery() const { return edit.GetText(); }
    // The results shown, best first.
    const std::vector<RichSearchResult>& GetResults() const { return results; }
    // Opens the selected result (nothing when there is none).
    void OpenSelected() override;

    // A result was chosen: the topic's link, the match (document positions) and the query.
    std::function<void(const std::string& link, RichRange match, const std::string& query)>
        WhenOpen;

private:
    void Update() override { Search(); }
    void Search();

    std::vector<Topic> topics;
    bool topics_set = false;
    std::vector<RichSearchResult> results;
};

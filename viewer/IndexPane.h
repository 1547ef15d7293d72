// IndexPane: the keyword index of the topics, as a pane of controls (a filter field over a
// list) that the browser shows beside its view; KeywordIndex: the sorted entries it lists.
//
// The entries are the documents' index entries (the runs' index_entry texts, gathered with
// GatherValuePositions), one per place: an entry written in two topics, or twice in one, is
// listed once for each place. They sort by their folded text (the search's folding:
// richtext/search/RichSearch.h, so case and accents do not count and "Élan" sorts with "elan"),
// then by topic order, then by position.
//
// Filtering folds the typed text the same way: the entries whose folded text starts with it
// come first, then those that hold it elsewhere, each group in the index's order. Spaces at
// either end of the typed text, and of an entry, do not count; nothing typed lists every entry.
//
// Keys in the pane: Up, Down, Page Up, Page Down (and Home, End in the list) move through the
// entries from the field as from the list; Enter opens the selected entry, as a click does
// (WhenOpen); Esc runs WhenEscape. The first entry shown is selected whenever there is one.
// GUI thread only; KeywordIndex is a plain value that needs no window.
#pragma once

#include "richtext/model/RichText.h"
#include "viewer/FieldListPane.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One topic as the index reads it.
struct IndexTopic {
    std::string link;  // what an entry of this topic opens (the topic without a label)
    std::string title; // shown beside its entries
    RichText document; // as the view shows it (positions are this document's)
};

class KeywordIndex {
public:
    struct Entry {
        std::string text;    // the entry as written (UTF-8, one line, no spaces at the ends)
        std::string folded;  // its folded text without spaces at either end: the sort key
        std::string link;    // its topic's link
        std::string title;   // its topic's title
        std::string section; // the text of its section's heading (the nearest labelled
                             // paragraph at or before it); empty when there is none
        int topic = 0;       // its topic's place in the list the index was made from
        int pos = 0;         // its document position in that topic
    };

    KeywordIndex() = default; // no entries
    // Every index entry of the topics, sorted; the topics' order is the third sort key.
    // Entries that are only spaces are left out.
    explicit KeywordIndex(std::span<const IndexTopic> topics);

    const std::vector<Entry>& GetEntries() const { return entries; }
    // The entries for a typed text (UTF-8), as indices into GetEntries: prefix matches first,
    // then the others that hold it, each in index order.
    std::vector<int> Filter(std::string_view typed) const;

private:
    std::vector<Entry> entries;
};

class IndexPane : public FieldListPane {
public:
    IndexPane();
    ~IndexPane() override;

    // The index to list (shown filtered by the field's text).
    void SetIndex(KeywordIndex index);
    bool HasIndex() const { return index_set; }
    const KeywordIndex& GetIndex() const { return index; }

    // Sets the filter text and filters (as if typed).
    void SetFilter(std::string_view text);
    std::string GetFilter() const { return edit.GetText(); }
    // The entries listed, in list order, as indices into GetIndex().GetEntries().
    const std::vector<int>& GetShown() const { return shown; }
    // Opens the selected entry (nothing when there is none).
    void OpenSelected() override;

    // An entry was chosen.
    std::function<void(const KeywordIndex::Entry&)> WhenOpen;

private:
    void Update() override { Filter(); }
    void Filter();

    KeywordIndex index;
    bool index_set = false;
    std::vector<int> shown;
};

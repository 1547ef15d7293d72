// qtf search: the engine's matcher over documents, one tab-separated line per result.
#pragma once

#include "richtext/model/RichText.h"

#include <string>
#include <vector>

struct SearchDocument {
    std::string link; // what the result lines name: a topic's link, or a file's name
    RichText text;
};

// The compiled-in topics in registration order (the topic order of the ranking), each under its
// canonical link.
std::vector<SearchDocument> CompiledInDocuments();

// The results of `query` (UTF-8 as typed) over the documents, best first, one line each:
// LINK[#LABEL] TAB SECTION TAB SNIPPET, in UTF-8, each ended by "\n". Empty when nothing
// matched. LABEL and SECTION are those of the nearest labelled paragraph at or before the match
// (both empty when there is none); tabs and line breaks in SECTION and SNIPPET are spaces.
std::string SearchLines(const std::string& query, const std::vector<SearchDocument>& documents);

// LinkPreview: a few lines of the place a topic link leads to, shown while the mouse rests on
// the link.
//
// BuildLinkPreview makes the text (no window needed); LinkPreview is the small window that shows
// it through a RichTextView of its own, as a tool tip is shown: no caption, never activated,
// never focused, transparent for the mouse. RichTextView owns one and decides when it shows
// (RichTextView::WhenPreview).
#pragma once

#include "richtext/model/RichText.h"
#include "toolkit/Toolkit.h"
#include "viewer/RichTextView.h"

#include <string>

// The paragraphs that preview `link`: first one of the target topic's title (bold, in the
// topic's default style), then the topic's paragraphs from the one labelled with the link's
// label (from the topic's start without a label, leaving out a first paragraph that only
// repeats the title) up to, not including, the next labelled paragraph or heading (a paragraph
// whose style's name holds "heading" or is "title"), at most `max_paragraphs` of them. Tables
// are left out. No parts at all when the link is no topic link, names no compiled-in topic, or
// a label the topic does not have.
RichText BuildLinkPreview(const std::string& link, int max_paragraphs = 4);
// The same for a topic at hand: its title, its document and the label (empty: none).
RichText BuildLinkPreview(const std::string& title, const RichText& topic, const std::string& label,
                          int max_paragraphs);

class LinkPreview : public TopWindow {
public:
    LinkPreview();

    // Shows `content` with its top left at the screen point `at` (moved to stay on the screen),
    // `width` pixels wide and as high as its text but at most `max_height` pixels; the text is
    // scaled by m/d as a view's SetDocument scales it. Replaces what was shown.
    void ShowText(RichText content, int m, int d, Point at, int width, int max_height);
    RichTextView& GetView() { return view; }

private:
    RichTextView view;
};

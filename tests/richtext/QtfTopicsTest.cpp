// The five compiled-in topics read without an error, and the help topic's picture decodes.
#include "QtfTest.h"

#include "richtext/model/RichObjectTypes.h"
#include "topics/TopicStore.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <string>

namespace {

// Both tests pass such links to FindTopicPage exactly as written. The list is kept by hand, so a
// further topic is read here only once its link is added.
const char* const kTopics[] = {
    "topic://vellumora/app/about$en-us",         "topic://vellumora/app/help$en-us",
    "topic://vellumora/app/internetsites$en-us", "topic://vellumora/app/main$en-us",
    "topic://vellumora/app/splash$en-us",
};

std::vector<RichObject> Objects(const RichText& text) {
    std::vector<RichObject> out;
    ForEachParagraph(text, [&](const RichParaPlace& place) {
        for (const RichRun& run : place.Get(text.styles).runs)
            if (run.IsObject()) out.push_back(run.object);
    });
    return out;
}

TEST(QtfTopics, EveryTopicReadsWithoutAnError) {
    for (const char* link : kTopics) {
        SCOPED_TRACE(link);
        TopicPage page = FindTopicPage(link);
        ASSERT_FALSE(page.text.empty());
        RichText text = qtf_test::ReadWithoutError(page.text);
        // One style per id the text defines, beside the default style every document has.
        EXPECT_GE(text.GetPartCount(), 1);
        std::set<std::string> ids = {std::string(32, '0')};
        const std::regex definition("\\$\\$[0-9]+(,[0-9]+)?#([0-9A-Fa-f]{32})");
        for (auto m = std::sregex_iterator(page.text.begin(), page.text.end(), definition);
             m != std::sregex_iterator(); ++m) {
            std::string id = (*m)[2];
            for (char& c : id) c = char(std::tolower(uint8_t(c)));
            ids.insert(id);
        }
        EXPECT_EQ(text.styles.GetCount(), int(ids.size()));
    }
}

TEST(QtfTopics, HelpHoldsOnePictureWhosePixelsDecode) {
    RichText text = ReadQtfDocument(FindTopicPage("topic://vellumora/app/help$en-us").text);
    std::vector<RichObject> objects = Objects(text);
    ASSERT_EQ(objects.size(), 1u);
    const RichObject& o = objects[0];
    EXPECT_EQ(o.DisplayTypeName(), "image");
    // 640 x 480 pixels (scripts/help-screenshot) at 96 pixels per inch, in dots.
    EXPECT_EQ(o.size, (Size{4000, 3000}));
    Image image = DecodeImagePayload(o.GetPayload());
    EXPECT_EQ(image.GetSize(), (Size{640, 480}));
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.GetSize(), o.pixel_size);
}

} // namespace

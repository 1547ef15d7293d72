#include "topics/TopicStore.h"
#include "tools/PayloadEncoding.h"

#include <gtest/gtest.h>

namespace {

// A view of the string's own bytes, not a copy, so the string must stay alive and unchanged while
// the pointer is in use.
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

struct AddressCase {
    const char* link;
    TopicAddress address;
    const char* canonical;
};

// The label is cut off at the first #, so later # and / signs belong to it. The rest is split from
// the right: topic, then group, and whatever remains is the package, as a/b/c/d gives a/b, c and
// d. Missing parts stay empty, and one leading slash is dropped.
const AddressCase kAddressCases[] = {
    {"topic://vellumora/app/main$en-us",
     {"vellumora", "app", "main$en-us", ""},
     "topic://vellumora/app/main$en-us"},
    {"vellumora/app/main$en-us",
     {"vellumora", "app", "main$en-us", ""},
     "topic://vellumora/app/main$en-us"},
    {"topic://vellumora/app/help$en-us#intro",
     {"vellumora", "app", "help$en-us", "intro"},
     "topic://vellumora/app/help$en-us#intro"},
    {"a/b/c/d", {"a/b", "c", "d", ""}, "topic://a/b/c/d"},
    {"main$en-us", {"", "", "main$en-us", ""}, "topic:///main$en-us"},
    {"/x/a/b", {"x", "a", "b", ""}, "topic://x/a/b"},
    {"a/b/", {"a", "b", "", ""}, "topic://a/b/"},
    {"#only", {"", "", "", "only"}, "topic:///#only"},
    {"x#a#b/c", {"", "", "x", "a#b/c"}, "topic:///x#a#b/c"},
};

TEST(TopicAddress, ParsesAndPrintsLinks) {
    for (const AddressCase& c : kAddressCases) {
        SCOPED_TRACE(c.link);
        TopicAddress a = ParseTopicAddress(c.link);
        EXPECT_EQ(a, c.address);
        EXPECT_EQ(TopicAddressText(a), c.canonical);
    }
}

TEST(TopicStore, GroupFileGivesPackageAndGroup) {
    // Static because registration takes a bare pointer and the topic stays listed after this test
    // has returned.
    static const std::string block = ZlibCompress("text");
    // The angle brackets and the trailing file name go, the backslash becomes a slash, and the
    // .tpp folder without its ending is the group. That leaves pkg/sub and grp.
    AddTopic("<pkg\\sub/grp.tpp/all.i>", "t$en-us", "T", Bytes(block), int(block.size()));
    TopicPage page = FindTopicPage("topic://pkg/sub/grp/t$en-us");
    EXPECT_EQ(page.title, "T");
    EXPECT_EQ(page.text, "text");
    EXPECT_EQ(FindTopicPage("topic://pkg/sub/grp/t$EN-US").text, "");
    EXPECT_EQ(FindTopicPage("topic://pkg/sub/grp/t").text, "");
}

TEST(TopicStore, ReRegistrationOverwrites) {
    static const std::string first = ZlibCompress("a"), second = ZlibCompress("b");
    AddTopic("<p/g.tpp/all.i>", "x", "First", Bytes(first), int(first.size()));
    AddTopic("<p/g.tpp/all.i>", "x", "Second", Bytes(second), int(second.size()));
    TopicPage page = FindTopicPage("p/g/x");
    EXPECT_EQ(page.title, "Second");
    EXPECT_EQ(page.text, "b");
    int entries = 0;
    // Adds 1 for each match, so a second entry left beside the new one would show even though the
    // lookup finds the right text.
    for (const TopicListing& t : ListTopics()) entries += t.package == "p" && t.topic == "x";
    EXPECT_EQ(entries, 1);
}

TEST(TopicStore, MissingTopicKeepsLinkAndLabel) {
    TopicPage page = FindTopicPage("https://example.org/#top");
    EXPECT_EQ(page.title, "");
    EXPECT_EQ(page.text, "");
    EXPECT_EQ(page.label, "top");
    // Segments "https:", "", "example.org", "": package "https:/", group "example.org", no topic.
    EXPECT_EQ(page.link, "topic://https://example.org/#top");
}

TEST(TopicStore, InflateOfBrokenStreams) {
    EXPECT_EQ(InflateTopicBlock(nullptr, 0), "");
    static const unsigned char garbage[] = {1, 2, 3, 4, 5};
    // The first byte does not name a compression method that zlib knows, so inflation fails before
    // giving any output.
    EXPECT_EQ(InflateTopicBlock(garbage, sizeof garbage), "");
}

// The text ends at its first zero byte, wherever the inflated pieces fall: nothing after it is
// kept, so a block of zeros behind a title costs the title.
TEST(TopicStore, InflateStopsAtTheFirstZero) {
    const std::string long_text(100000, 'x'); // the zero lands in a later piece
    // Strings with zeros inside are built with a length or by appending, as a plain literal would
    // end at its first zero.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("[* Title&]") + std::string(1 << 20, '\0'), "[* Title&]"},
        {long_text + '\0' + "after", long_text},
        {std::string("\0rest", 5), ""},
        {"no zero", "no zero"},
    };
    for (const auto& [in, out] : cases) {
        const std::string block = ZlibCompress(in);
        // The failure message prints the expected length, as the texts themselves can be huge.
        EXPECT_EQ(InflateTopicBlock(Bytes(block), int(block.size())), out) << out.size();
    }
}

} // namespace

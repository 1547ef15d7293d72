// The compiled-in document: its registration, its blocks and the encodings the topic compiler uses.
#include "tools/PayloadEncoding.h"
#include "topics/TopicStore.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

const char kStyleDefinition[] = "[ $$0,0#00000000000000000000000000000000:Default]";

TEST(Document, ProgramLinksFindTheirTopics) {
    struct {
        const char* link;
        const char* title;
    } cases[] = {
        {"topic://vellumora/app/main$en-us", "Vellumora"},
        {"topic://vellumora/app/help$en-us", "This is the help for this program."},
        {"topic://vellumora/app/about$en-us", "About this program"},
        {"topic://vellumora/app/splash$en-us", "Splash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        TopicPage page = FindTopicPage(c.link);
        EXPECT_EQ(page.title, c.title);
        EXPECT_EQ(page.link, c.link);
        // A reverse search limited to position 0 can only match at the very start, so this asks
        // whether the text begins with the definition. A miss gives npos, not 0.
        EXPECT_EQ(page.text.rfind(kStyleDefinition, 0), 0u);
    }
    // The label plays no part in finding the topic, but the page returns it, both separately and
    // within the link.
    TopicPage labelled = FindTopicPage("topic://vellumora/app/help$en-us#intro");
    EXPECT_EQ(labelled.title, "This is the help for this program.");
    EXPECT_EQ(labelled.label, "intro");
    EXPECT_EQ(labelled.link, "topic://vellumora/app/help$en-us#intro");
    // Topic names match exactly, language suffix and case included. A miss is an empty page, not a
    // near match.
    EXPECT_EQ(FindTopicPage("topic://vellumora/app/main").text, "");
    EXPECT_EQ(FindTopicPage("topic://vellumora/app/main$EN-US").text, "");
}

TEST(Document, RegisteredInOrderWithExactBlocks) {
    std::vector<std::string> names;
    for (const TopicListing& t : ListTopics()) {
        // The store serves the whole process, so topics of other packages are passed over.
        if (t.package != "vellumora" || t.group != "app") continue;
        names.push_back(t.topic);
        SCOPED_TRACE(t.topic);
        // Must stop here on failure, as the next two checks read two bytes.
        ASSERT_GE(t.entry.length, 2);
        EXPECT_EQ(t.entry.data[0], 0x78);
        EXPECT_EQ(t.entry.data[1], 0x9C);
        // The stream ends exactly at the registered length.
        z_stream z{};
        ASSERT_EQ(inflateInit(&z), Z_OK);
        // The output is thrown away, so one buffer is reused for each round however long the text
        // is.
        std::vector<unsigned char> out(1 << 20);
        z.next_in = const_cast<unsigned char*>(t.entry.data);
        z.avail_in = unsigned(t.entry.length);
        int r;
        do {
            z.next_out = out.data();
            z.avail_out = unsigned(out.size());
            // A stream that is cut short ends the loop too, with an error instead of Z_STREAM_END.
            r = inflate(&z, Z_NO_FLUSH);
        } while (r == Z_OK);
        EXPECT_EQ(r, Z_STREAM_END);
        // With the end reached above, this shows that the length is neither too short nor too
        // long.
        EXPECT_EQ(z.avail_in, 0u);
        inflateEnd(&z);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"about$en-us", "help$en-us", "internetsites$en-us",
                                               "main$en-us", "splash$en-us"}));
}

TEST(Document, TruncatedBlockGivesTheTextBeforeTheCut) {
    TopicPage full = FindTopicPage("topic://vellumora/app/help$en-us");
    ASSERT_FALSE(full.text.empty());
    int found = 0;
    for (const TopicListing& t : ListTopics()) {
        if (t.package != "vellumora" || t.topic != "help$en-us") continue;
        ++found;
        const int n = t.entry.length;
        for (int cut : {0, 1, 2, 10, n / 2}) {
            std::string text = InflateTopicBlock(t.entry.data, cut);
            EXPECT_LE(text.size(), full.text.size());
            EXPECT_EQ(full.text.compare(0, text.size(), text), 0) << "cut at " << cut;
        }
        // Without its stream header there is no text; a cut in the 4-byte checksum at the end
        // leaves every compressed byte, so all of the text.
        EXPECT_EQ(InflateTopicBlock(t.entry.data, 1), "");
        EXPECT_LT(InflateTopicBlock(t.entry.data, n / 2).size(), full.text.size());
        EXPECT_GT(InflateTopicBlock(t.entry.data, n / 2).size(), 0u);
        for (int cut : {n - 4, n - 1, n})
            EXPECT_EQ(InflateTopicBlock(t.entry.data, cut), full.text) << cut;
    }
    EXPECT_EQ(found, 1);
}

// Up to seven bytes follow a leading byte that holds their top bits, the first byte's in the
// lowest bit; every byte put out has its own top bit set. In the first full case bytes 1 and 3
// have it set: 2 + 8 = 0x0A, so 0x8A leads.
TEST(PayloadEncoding, SevenBitGroups) {
    struct {
        std::string payload;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {std::string("\x03\xC8\x02\x86\x02\x00\x00", 7),
         std::string("\x8A\x83\xC8\x82\x86\x82\x80\x80", 8)},
        // Eight bytes: a full group of seven and a group of one.
        {std::string("\xFF\x01\x02\x03\x04\x05\x06\x80", 8),
         std::string("\x81\xFF\x81\x82\x83\x84\x85\x86\x81\x80", 10)},
        {std::string("\x41", 1), std::string("\x80\xC1", 2)},
    };
    for (const auto& c : cases) {
        std::string encoded = EncodeSevenBit(c.payload);
        EXPECT_EQ(encoded, c.encoded);
        for (unsigned char b : encoded) EXPECT_GE(b, 0x80);
    }
    // Line feeds after every n bytes.
    std::string wrapped = EncodeSevenBit(std::string(14, 'a'), 4);
    // 14 bytes make two groups of 1 + 7, so 16 bytes, and the fourth line feed comes after the
    // last of them.
    EXPECT_EQ(wrapped.size(), 16u + 4u);
}

TEST(PayloadEncoding, ImagePayloadHeader) {
    const uint8_t opaque[] = {1, 2, 3, 255, 4, 5, 6, 255};
    std::string p = ImagePayload(opaque, 2, 1, 0, 0, 600, 300);
    ASSERT_GT(p.size(), 13u);
    // The numbers are 16 bits, low byte first, after one leading byte: width 2, height 1, two
    // zeros, then 600 as 58 02 and 300 as 2C 01.
    EXPECT_EQ(std::string(p.data(), 13),
              std::string("\x03\x02\x00\x01\x00\x00\x00\x00\x00\x58\x02\x2C\x01", 13));
    EXPECT_EQ(uint8_t(p[13]), 0x78);
    EXPECT_EQ(uint8_t(p[14]), 0x9C);
    const uint8_t clear[] = {1, 2, 3, 0, 4, 5, 6, 0};
    // Alpha is the fourth byte of each pixel. With all of them 0 there is nothing to show and no
    // payload at all.
    EXPECT_EQ(ImagePayload(clear, 2, 1, 0, 0, 0, 0), "");
    const uint8_t half[] = {1, 2, 3, 128, 4, 5, 6, 0};
    // Any alpha below 255 changes the leading byte from 3 to 4.
    EXPECT_EQ(ImagePayload(half, 2, 1, 0, 0, 0, 0)[0], 4);
}

} // namespace

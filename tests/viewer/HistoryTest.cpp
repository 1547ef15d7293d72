// The browser's history as a value: visits, steps back and forward, places never kept.
#include "viewer/History.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

HistoryEntry Place(const std::string& link, int scroll = 0) {
    return {link, scroll, "title of " + link};
}

std::vector<std::string> Links(const std::vector<HistoryEntry>& places) {
    std::vector<std::string> links;
    for (const HistoryEntry& e : places) links.push_back(e.link);
    return links;
}

using Links_ = std::vector<std::string>;

} // namespace

// Visits a, b, c, d in turn; back twice; a visit of e then drops what lay ahead. Each place
// keeps the scroll it was left at, and a step lands on the place it names.
TEST(History, VisitsAndStepsMovePlacesBetweenTheStacks) {
    History h;
    EXPECT_FALSE(h.CanGo(History::BACK));
    EXPECT_FALSE(h.CanGo(History::FORWARD));
    EXPECT_EQ(h.Next(History::BACK), nullptr);
    h.Visit(Place("")); // the first topic: nothing was shown before it
    EXPECT_TRUE(h.GetBack().empty());
    h.Visit(Place("a", 10));
    h.Visit(Place("b", 20));
    h.Visit(Place("c", 30));
    EXPECT_EQ(Links(h.GetBack()), (Links_{"a", "b", "c"}));
    ASSERT_NE(h.Next(History::BACK), nullptr);
    EXPECT_EQ(*h.Next(History::BACK), Place("c", 30));

    // Showing d; back to c (d left at 40), back to b (c left at 35).
    h.Step(History::BACK, Place("d", 40));
    EXPECT_EQ(Links(h.GetBack()), (Links_{"a", "b"}));
    EXPECT_EQ(h.GetForward(), (std::vector<HistoryEntry>{Place("d", 40)}));
    h.Step(History::BACK, Place("c", 35));
    EXPECT_EQ(Links(h.GetBack()), (Links_{"a"}));
    EXPECT_EQ(Links(h.GetForward()), (Links_{"d", "c"}));
    EXPECT_EQ(*h.Next(History::FORWARD), Place("c", 35));
    EXPECT_EQ(&h.Places(History::FORWARD), &h.GetForward());
    EXPECT_EQ(&h.Places(History::BACK), &h.GetBack());

    // Forward to c (b left at 25): b goes back, c leaves the forward stack.
    h.Step(History::FORWARD, Place("b", 25));
    EXPECT_EQ(Links(h.GetBack()), (Links_{"a", "b"}));
    EXPECT_EQ(h.GetBack().back().scroll, 25);
    EXPECT_EQ(Links(h.GetForward()), (Links_{"d"}));

    // A visit from c clears what lay ahead.
    h.Visit(Place("c", 36));
    EXPECT_EQ(Links(h.GetBack()), (Links_{"a", "b", "c"}));
    EXPECT_TRUE(h.GetForward().empty());
    EXPECT_FALSE(h.CanGo(History::FORWARD));
}

// A step with nothing in its direction changes nothing; a place without a link is never kept,
// by a visit or by a step, while the step itself still happens.
TEST(History, EmptyStacksAndPlacesWithoutALink) {
    History h;
    h.Step(History::BACK, Place("x"));
    h.Step(History::FORWARD, Place("x"));
    EXPECT_EQ(h, History());

    h.Visit(Place("a"));
    h.Step(History::BACK, Place(""));
    EXPECT_TRUE(h.GetBack().empty());
    EXPECT_TRUE(h.GetForward().empty()) << "the empty place left is not kept";

    h.Visit(Place("a"));
    h.Step(History::BACK, Place("b"));
    h.Visit(Place(""));
    EXPECT_TRUE(h.GetBack().empty());
    EXPECT_TRUE(h.GetForward().empty()) << "a visit clears the forward stack in any case";
}

// qtf(5) as man shows it: every code of the reader's table with its arguments, description and
// example, as written in the table.
#include "richtext/qtf/QtfCodes.h"
#include "tests/app/qtf/QtfRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool Printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 32 || c >= 127) return false;
    return true;
}

// The entry's tag at the start of a line: alone on it, or with the description beside it.
bool HasTag(const std::string& text, const std::string& tag) {
    const std::string start = "\n       " + tag;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        const char next = text[at + start.size()];
        if (next == '\n' || next == ' ') return true;
    }
    return false;
}

TEST(QtfManual, EveryCodeShowsWithItsArgumentsDescriptionAndExample) {
    // Lines wide enough that no entry wraps, in UTF-8.
    setenv("MANWIDTH", "250", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    const qtf_run::Result page = qtf_run::RunTool("man", {"-l", QTF_MANUAL_PAGE});
    ASSERT_EQ(page.code, 0) << page.err;
    const std::string& text = page.out;
    ASSERT_NE(text.find("FORMAT CODES"), std::string::npos);
    int examples = 0;
    for (const QtfCode& c : QtfCodes()) {
        SCOPED_TRACE(c.code);
        std::string head = c.code;
        if (*c.arguments) head += std::string(" ") + c.arguments;
        if (Printable(head)) {
            EXPECT_TRUE(HasTag(text, head));
        }
        EXPECT_NE(text.find(c.description), std::string::npos);
        if (*c.example && Printable(c.example)) {
            EXPECT_NE(text.find("Example: " + std::string(c.example) + "\n"), std::string::npos);
            ++examples;
        }
    }
    EXPECT_GE(examples, 60);
}

} // namespace

#include <gtest/gtest.h>

#include "support/line_directive.h"

using namespace zelko;

// The file name becomes a C string literal that means exactly the name: no
// quote or backslash ends it early, no "??x" becomes a trigraph, and control
// or non-ASCII bytes survive as octal escapes.
TEST(LineDirective, NamesTheFileAsACStringLiteral) {
    const struct {
        long line;
        std::string name, directive;
    } table[] = {
        {1, "calc.zy", "#line 1 \"calc.zy\"\n"},
        {123456, "dir/sub dir/g.zy", "#line 123456 \"dir/sub dir/g.zy\"\n"},
        {7, "a\"b\\c.zy", "#line 7 \"a\\\"b\\\\c.zy\"\n"},
        {7, "what?\?=.zy", "#line 7 \"what\\?\\?=.zy\"\n"},
        {7, "tab\there\n.zy", "#line 7 \"tab\\011here\\012.zy\"\n"},
        {7, "caf\xc3\xa9.zy", "#line 7 \"caf\\303\\251.zy\"\n"},
        {7, "", "#line 7 \"\"\n"},
    };
    for (const auto& c : table) EXPECT_EQ(line_directive(c.line, c.name), c.directive) << c.name;
}

TEST(LineDirective, CounterCountsLineFeedsAndKnowsWhetherALineIsOpen) {
    line_counter lines(5);
    EXPECT_TRUE(lines.at_line_start());
    lines.count("");
    EXPECT_TRUE(lines.at_line_start());
    lines.count("one\ntwo");
    EXPECT_EQ(lines.lines(), 6);
    EXPECT_FALSE(lines.at_line_start());
    lines.count(std::string_view("\0\n\n", 3));
    EXPECT_EQ(lines.lines(), 8);
    EXPECT_TRUE(lines.at_line_start());
}

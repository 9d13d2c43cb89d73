#include <gtest/gtest.h>

#include "frontend/lexer.h"
#include "grammar_view.h"
#include "support/run.h"
#include "test_support.h"

using namespace zelko;
using namespace zelko::test;

namespace {

using Analysis = grammar_test;

// One symbol's nullability mark, FIRST and FOLLOW, both in their order.
struct expected_sets {
    const char* name;
    int epsilon_rule;
    const char* first;
    const char* follow;
};

void expect_sets(const grammar& g, std::initializer_list<expected_sets> expected, const char* lines) {
    for (const expected_sets& e : expected) {
        const symbol& s = named(g, e.name);
        EXPECT_EQ(s.epsilon_rule, e.epsilon_rule) << lines << " symbol " << e.name;
        EXPECT_EQ(names_of(s.first), e.first) << lines << " FIRST " << e.name;
        EXPECT_EQ(names_of(s.follow), e.follow) << lines << " FOLLOW " << e.name;
    }
}

TEST_F(Analysis, NullableFirstAndFollowInOrder) {
    struct example {
        const char* lines;
        std::initializer_list<expected_sets> sets;
    } const examples[] = {
        {"e e + t \ne t \nt x \n",
         {{"Start", -1, "x", "I_REM"}, {"e", -1, "x", "I_REM +"}, {"t", -1, "x", "I_REM +"},
          {"+", -1, "+", ""}, {"I_REM", -1, "I_REM", ""}, {"EpsiloN", -1, "EpsiloN", ""}}},
        // a directly nullable symbol loses the empty symbol from FIRST
        {"s a b \na EpsiloN\nb c \n",
         {{"s", -1, "c", "I_REM"}, {"a", 2, "", "c"}, {"b", -1, "c", "I_REM"}}},
        // nullable through a chain, found in later passes
        {"s a \na b \nb EpsiloN\n",
         {{"Start", 0, "", "I_REM"}, {"s", 0, "", "I_REM"}, {"a", 0, "", "I_REM"}, {"b", 3, "", "I_REM"}}},
        // FOLLOW walks past a nullable symbol to the next one
        {"s a o u \na z \no EpsiloN\no y \n", {{"a", -1, "z", "y u"}, {"s", -1, "z", "I_REM"}, {"o", 3, "y", "u"}}},
        {"s x n u \nn a o \na z \no EpsiloN\no y \n", {{"a", -1, "z", "y u"}, {"n", -1, "z", "u"}}},
        // ... and to the left side when the whole rest can vanish
        {"s p q \np z \nq EpsiloN\nq w \n", {{"p", -1, "z", "w I_REM"}}},
        // left recursion unites a set with itself; "error" has an empty FIRST
        {"a a x \na b error \nb y \n", {{"a", -1, "y", "I_REM x"}, {"b", -1, "y", ""}}},
    };
    for (const example& e : examples) {
        built_grammar b = build_from(e.lines);
        ASSERT_TRUE(b.g) << e.lines << b.output;
        expect_sets(*b.g, e.sets, e.lines);
    }
}

// Passes visit symbols in list order, so a set learned late arrives late.
TEST_F(Analysis, FirstKeepsTheOrderOfThePasses) {
    built_grammar b = build_from("s a b \ns c \na n \nb m \nn EpsiloN\nn k \nc d \n");
    const grammar& g = *b.g;
    EXPECT_EQ(names_of(named(g, "s").first), "m d k");
    EXPECT_EQ(names_of(named(g, "a").first), "k");
    EXPECT_EQ(named(g, "a").epsilon_rule, 0);
}

TEST_F(Analysis, EpsilonPairsShareTheirLookAheadLists) {
    {
        built_grammar b = build_from("s a b \na EpsiloN\nb c \n");
        const grammar& g = *b.g;
        EXPECT_EQ(pairs_of(named(g, "s")), "a:{c}");
        EXPECT_EQ(named(g, "s").epsilon_symbols[0].nu, &named(g, "b").first);
    }
    {
        built_grammar b = build_from("s a \na b \nb EpsiloN\n");
        const grammar& g = *b.g;
        const symbol& a = named(g, "a");
        EXPECT_EQ(pairs_of(a), "b:{I_REM}");
        EXPECT_EQ(a.epsilon_symbols[0].nu, &a.follow);
        ASSERT_EQ(named(g, "s").epsilon_symbols.size(), 1u);
        EXPECT_EQ(named(g, "s").epsilon_symbols[0].nu, &a.follow);
        EXPECT_EQ(pairs_of(named(g, "Start")), "b:{I_REM}");
    }
    {
        // the first rule that reaches a key decides its look-aheads
        built_grammar b = build_from("s p x \ns q y \np q \nq EpsiloN\nq z \n");
        const grammar& g = *b.g;
        EXPECT_EQ(pairs_of(named(g, "s")), "q:{y}");
        EXPECT_EQ(pairs_of(named(g, "p")), "q:{x}");
    }
}

}  // namespace

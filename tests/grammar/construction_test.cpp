/*
 * Checks how rule lines become the numbered symbol and rule lists of a grammar. Each test passes
 * lines to build_from, then compares the lists, the printed messages or the exit code. The build
 * puts "Start" and its rule in front and I_REM and EpsiloN at the end of the symbols, so the
 * expected counts and numbers include them.
 */
#include <gtest/gtest.h>

#include "frontend/lexer.h"
#include "grammar_view.h"
#include "support/run.h"
#include "test_support.h"

using namespace zelko;
using namespace zelko::test;

namespace {

using Construction = grammar_test;

// One alternative per line: the left side, then the names of the right side, each followed by a
// blank.
const char* const expression_lines = "e e + t \ne t \nt x \n";

TEST_F(Construction, NumbersSymbolsAndRulesInListOrder) {
    built_grammar b = build_from(expression_lines);
    ASSERT_TRUE(b.g);
    const grammar& g = *b.g;
    EXPECT_EQ(symbol_names(g), "Start e t + x I_REM EpsiloN");
    // A symbol's number is its position in the list, which lets the two be used interchangeably.
    for (std::size_t i = 0; i < g.symbols.size(); ++i) EXPECT_EQ(g.symbols[i]->number, static_cast<int>(i));
    EXPECT_EQ(rule_texts(g), "0:Start>e 1:e>e,+,t 2:e>t 3:t>x");
    EXPECT_EQ(g.end_marker, &named(g, "I_REM"));
    // The added start rule comes from no input line, hence -1. The others count input lines from
    // 0, so rule 3 has case number 2.
    EXPECT_EQ(g.prod_rules[0]->case_number, -1);
    EXPECT_EQ(g.prod_rules[3]->case_number, 2);
    EXPECT_FALSE(g.dropped_duplicate);
    EXPECT_EQ(b.output, "");
}

// Non-terminals have -1. The terminals +, x, I_REM and EpsiloN get 0 to 3, so the count of 4
// includes both added symbols.
TEST_F(Construction, TerminalIndicesAreDenseInListOrder) {
    built_grammar b = build_from(expression_lines);
    const grammar& g = *b.g;
    std::string indices;
    for (const symbol* s : g.symbols) indices += std::to_string(s->terminal_index) + " ";
    EXPECT_EQ(indices, "-1 -1 -1 0 1 2 3 ");
    EXPECT_EQ(g.terminal_count, 4);
    for (const symbol* s : g.symbols) EXPECT_TRUE(s->in_list);
}

TEST_F(Construction, SymbolOrderFollowsFirstAppearance) {
    struct example {
        const char* lines;
        const char* symbols;
        const char* rules;
    } const examples[] = {
        // a name first met on a right side is still a non-terminal among the left sides
        {"s a b \na c \ns a \n", "Start s a b c I_REM EpsiloN", "0:Start>s 1:s>a,b 2:a>c 3:s>a"},
        // "error" takes no number; the rules keep it
        {"s error x \ns y \n", "Start s x y I_REM EpsiloN", "0:Start>s 1:s>error,x 2:s>y"},
        // the empty symbol moves behind I_REM
        {"s x a \na EpsiloN\n", "Start s a x I_REM EpsiloN", "0:Start>s 1:s>x,a 2:a>EpsiloN"},
        // the same right side under two left sides is no duplicate
        {"s a \ns b \na x \nb x \n", "Start s a b x I_REM EpsiloN", "0:Start>s 1:s>a 2:s>b 3:a>x 4:b>x"},
    };
    for (const example& e : examples) {
        built_grammar b = build_from(e.lines);
        const grammar& g = *b.g;
        EXPECT_EQ(symbol_names(g), e.symbols) << e.lines;
        EXPECT_EQ(rule_texts(g), e.rules) << e.lines;
    }
}

// Rules keep pointers to symbols that are no longer listed. The EpsiloN in the list is a different
// object with the same name_id, so comparing pointers does not recognise an empty right side,
// while comparing name ids does.
TEST_F(Construction, RulesReferToTheSymbolsThatLeftTheList) {
    built_grammar b = build_from("s error a \na EpsiloN\n");
    const grammar& g = *b.g;
    const symbol* error = g.prod_rules[1]->rhs[0];
    const symbol* old_epsilon = g.prod_rules[2]->rhs[0];
    EXPECT_FALSE(error->in_list);
    EXPECT_FALSE(old_epsilon->in_list);
    EXPECT_NE(old_epsilon, &named(g, "EpsiloN"));
    EXPECT_EQ(old_epsilon->name_id, named(g, "EpsiloN").name_id);
    EXPECT_EQ(error->terminal_index, -1);
    EXPECT_EQ(old_epsilon->terminal_index, -1);
    // numbered when created, before "Start" was counted
    EXPECT_EQ(error->number, 3);
    EXPECT_EQ(old_epsilon->number, 4);
}

// The warning counts input rules from 1, so the third line is #3. The rule after it moves up to
// number 3 but keeps case number 3, its line counted from 0; number and case number therefore no
// longer differ by one.
TEST_F(Construction, DuplicateRuleIsWarnedAndDropped) {
    built_grammar b = build_from("s a \ns b \ns a \nb x \n");
    const grammar& g = *b.g;
    EXPECT_EQ(b.output,
              "[ZELKO] Warning: duplicate production rule #3 => ignored\n"
              "        s a \n");
    EXPECT_EQ(rule_texts(g), "0:Start>s 1:s>a 2:s>b 3:b>x");
    EXPECT_EQ(g.prod_rules[3]->case_number, 3);
    EXPECT_TRUE(g.dropped_duplicate);
}

TEST_F(Construction, DuplicateRuleWithExitOnErrorEndsTheRun) {
    // Has to be set before the build, since the warning itself then ends the run with code 2.
    settings.exit_on_error = true;
    built_grammar b = build_from("s a \ns a \n");
    EXPECT_EQ(b.exit_code, 2);
    EXPECT_EQ(b.output, "[ZELKO] Warning: duplicate production rule #2 => ignored\n        s a \n");
}

// The empty rule is the third input line but becomes rule 2 once the duplicate is gone. The
// nullability mark of "a" holds a rule number, so it must follow the renumbering.
TEST_F(Construction, EmptyRuleOfADroppedNumberGetsItsNewNumber) {
    built_grammar b = build_from("s a \ns a \na EpsiloN\n");
    const grammar& g = *b.g;
    EXPECT_EQ(rule_texts(g), "0:Start>s 1:s>a 2:a>EpsiloN");
    EXPECT_EQ(named(g, "a").epsilon_rule, 2);
    EXPECT_TRUE(g.prod_rules[2]->is_empty_rule());
    EXPECT_FALSE(g.prod_rules[1]->is_empty_rule());
}

// The line runs to over 200 characters. The symbols are Start, s, the 60 names, and the two added
// at the end.
TEST_F(Construction, LongLinesAreReadWhole) {
    std::string line = "s";
    std::string rhs;
    for (int i = 0; i < 60; ++i) line += " t" + std::to_string(i);
    built_grammar b = build_from(line + " \n");
    const grammar& g = *b.g;
    ASSERT_EQ(g.prod_rules.size(), 2u);
    EXPECT_EQ(g.prod_rules[1]->rhs.size(), 60u);
    EXPECT_EQ(g.symbols.size(), 1u + 1u + 60u + 2u);
}

// Blank lines count as no rules. Where a line holds two reserved names, the first one met is
// reported: I_REM stands before Start in the last case.
TEST_F(Construction, FatalInputs) {
    struct example {
        const char* lines;
        const char* output;
    } const examples[] = {
        {"", "[ZELKO] Error: no production rules.\n"},
        {"\n\n", "[ZELKO] Error: no production rules.\n"},
        {"s a \nStart s \n", "[ZELKO] Error: the symbol name Start is reserved.\n"},
        {"s I_REM Start \n", "[ZELKO] Error: the symbol name I_REM is reserved.\n"},
    };
    for (const example& e : examples) {
        built_grammar b = build_from(e.lines);
        EXPECT_EQ(b.exit_code, 2) << e.lines;
        EXPECT_EQ(b.output, e.output) << e.lines;
    }
}

// Unlike the fatal inputs, a file that cannot be opened is reported without ending the run, and
// the caller gets a grammar object with empty lists rather than null.
TEST_F(Construction, MissingRuleFileGivesAnEmptyGrammar) {
    testing::internal::CaptureStdout();
    std::unique_ptr<grammar> g = build_grammar("absent.tmp", "prec.tmp");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ZELKO] Error: open absent.tmp file failed.\n");
    EXPECT_TRUE(g->symbols.empty());
    EXPECT_TRUE(g->prod_rules.empty());
}

// Both messages depend on the verbose setting; tests that expect empty output rely on it being
// off.
TEST_F(Construction, ProgressLinesOnlyWhenVerbose) {
    settings.verbose = true;
    EXPECT_EQ(build_from(expression_lines).output,
              "[ZELKO] Constructing symbol list and production rule list...\n"
              "[ZELKO] Setting the FIRST and FOLLOW for each symbol...\n");
}

}  // namespace

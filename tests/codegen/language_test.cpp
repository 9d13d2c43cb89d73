// The generated tables recognise exactly the grammar's language: every token
// string up to a small length is accepted by the LR driver exactly when the
// Earley recogniser accepts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "earley.h"
#include "lr_table_driver.h"
#include "run_grammar.h"
#include "s_to_a_tables.h"
#include "test_support.h"

using namespace zelko::test;

namespace {

std::string joined(const std::vector<std::string>& tokens) {
    std::string s;
    for (const auto& t : tokens) s += (s.empty() ? "" : " ") + t;
    return "\"" + s + "\"";
}

// Calls `visit` for every string over `alphabet` of length 0 .. max_length.
template <class Visit>
void for_each_string(const std::vector<std::string>& alphabet, std::size_t max_length, Visit visit) {
    std::vector<std::string> s;
    // The empty string has no digits to count through, so it is visited here and the loop starts
    // at length 1.
    visit(s);
    std::vector<std::size_t> digits;
    for (std::size_t length = 1; length <= max_length; ++length) {
        // digits counts like an odometer of indices into the alphabet, last place fastest: over
        // {a, b} at length 2 the visits are a a, a b, b a, b b. With max_length above 0 the
        // alphabet must not be empty, because index 0 is read straight away.
        digits.assign(length, 0);
        while (true) {
            s.clear();
            for (auto d : digits) s.push_back(alphabet[d]);
            visit(s);
            // Adds one with carry from the right: a place that reaches the alphabet's size goes
            // back to 0 and its left neighbour is raised next. i gets down to 0 only when the
            // leftmost place has wrapped too, so this length is done.
            std::size_t i = length;
            while (i > 0 && ++digits[i - 1] == alphabet.size()) digits[--i] = 0;
            if (i == 0) break;
        }
    }
}

// The longest length (at most 7) whose strings stay below a few ten thousands.
std::size_t max_length_for(std::size_t terminal_count) {
    std::size_t length = 0;
    // total starts at 1 for the empty string. With 5 terminals the lengths up to 6 add up to 19531
    // strings and length 7 would add 78125, passing 60000, so the result is 6; with 3 terminals
    // the cap of 7 ends the loop at 3280.
    double total = 1;
    while (length < 7 && total + std::pow(double(terminal_count), double(length + 1)) <= 60000) {
        ++length;
        total += std::pow(double(terminal_count), double(length));
    }
    return length;
}

// accepted counts the strings the Earley recogniser takes, whatever the tables say, so a test can
// tell that real sentences were compared.
struct mismatch_report {
    int checked = 0;
    int accepted = 0;
    std::vector<std::string> faults;  // first few only
    void note(const std::string& fault) {
        if (faults.size() < 8) faults.push_back(fault);
    }
};

mismatch_report compare_languages(const lr_tables& tables, const cfg& grammar) {
    mismatch_report report;
    const auto terminals = grammar.terminals();
    for_each_string(terminals, max_length_for(terminals.size()), [&](const std::vector<std::string>& s) {
        ++report.checked;
        bool expected = earley_accepts(grammar, s);
        parse_result got = run_lr(tables, token_numbers(tables, s));
        if (expected) ++report.accepted;
        // broken has to be tested first: it differs from accepted, so for a string outside the
        // language it would otherwise pass as a correct rejection.
        if (got == parse_result::broken)
            report.note(joined(s) + ": the tables misbehave");
        else if ((got == parse_result::accepted) != expected)
            report.note(joined(s) + (expected ? ": rejected, but in the language" : ": accepted, but not in the language"));
    });
    return report;
}

std::string faults_text(const mismatch_report& r) {
    std::string text;
    for (const auto& f : r.faults) text += "  " + f + "\n";
    return text;
}

// The driver and the recogniser agree on the hand-written tables of S -> a,
// before any generated table is involved.
TEST(LanguageHarness, DriverRunsTheHandWrittenTablesOfSToA) {
    lr_tables tables = read_lr_tables(s_to_a_lrp_tab);
    EXPECT_EQ(tables.states.size(), 3u);
    EXPECT_EQ(run_lr(tables, token_numbers(tables, {"a"})), parse_result::accepted);
    EXPECT_EQ(run_lr(tables, {}), parse_result::rejected);
    EXPECT_EQ(run_lr(tables, token_numbers(tables, {"a", "a"})), parse_result::rejected);
    mismatch_report r = compare_languages(tables, parse_cfg(s_to_a_rules));
    EXPECT_TRUE(r.faults.empty()) << faults_text(r);
    // One terminal gives the 8 strings of length 0 to 7, and only "a" is a sentence.
    EXPECT_EQ(r.accepted, 1);
}

TEST(LanguageHarness, DriverReportsTablesThatMisbehave) {
    lr_tables tables = read_lr_tables(s_to_a_lrp_tab);
    // After "a" is reduced, run_lr looks up S in state 0 and finds a number below goto_base, which
    // has to come out as broken and not as a rejection of the input.
    tables.entries[0].second = 2;  // the goto on S in state 0 turned into a shift
    EXPECT_EQ(run_lr(tables, token_numbers(tables, {"a"})), parse_result::broken);
}

// The recogniser is the reference for the generated tables, so it is checked by itself against
// known answers. In the x y z grammar all three can be empty, y through x x and z through y, so no
// tokens and a single c are sentences but c c is not.
TEST(LanguageHarness, EarleyHandlesNullableAndRecursiveRules) {
    struct membership {
        const char* rules;
        std::vector<std::string> tokens;
        bool in_language;
    };
    const membership cases[] = {
        {"s : a s b | ;", {}, true},
        {"s : a s b | ;", {"a", "a", "b", "b"}, true},
        {"s : a s b | ;", {"a", "b", "b"}, false},
        {"s : n o u ; n : b ; o : | y ;", {"b", "u"}, true},
        {"s : x y z ; x : ; y : x x ; z : y | c ;", {}, true},
        {"s : x y z ; x : ; y : x x ; z : y | c ;", {"c"}, true},
        {"s : x y z ; x : ; y : x x ; z : y | c ;", {"c", "c"}, false},
        {"e : e '+' e | 'x' ;", {"x", "+", "x", "+", "x"}, true},
        {"e : e '+' e | 'x' ;", {"x", "+"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(earley_accepts(parse_cfg(c.rules), c.tokens), c.in_language) << c.rules << " " << joined(c.tokens);
}

struct language_case {
    const char* name;
    const char* rules;
};

void PrintTo(const language_case& c, std::ostream* os) { *os << c.rules; }

class GeneratedLanguage : public testing::TestWithParam<language_case> {};

TEST_P(GeneratedLanguage, AcceptsExactlyTheSentences) {
    scratch_dir dir;
    const language_case& c = GetParam();
    generated_run run = generate(grammar_file("", c.rules), {"-d"});
    ASSERT_FALSE(run.lrp_tab.empty()) << "no lrp.tab; the run printed:\n" << run.console;
    // The grammars here are conflict-free: no decision may shape the language.
    EXPECT_EQ(read_file("zelko.out").find("conflit"), std::string::npos) << read_file("zelko.out");
    lr_tables tables = read_lr_tables(run.lrp_tab);
    mismatch_report r = compare_languages(tables, parse_cfg(c.rules));
    EXPECT_TRUE(r.faults.empty()) << c.rules << "\n" << faults_text(r);
    // If no string tried were a sentence, tables that reject everything would pass the comparison.
    EXPECT_GT(r.accepted, 0) << "the test grammar has no short sentence";
}

// Each name becomes part of a test name, so it must be unique and made of letters, digits or
// underscores. The rules must be free of conflicts, or the check of zelko.out fails. In
// LookAheadsStayWithTheirKernel, c after a reduces to A before d and to B before e, while c after
// b reduces to A before e; mixing the look-aheads of the two places would bring in a conflict on
// e.
const language_case language_cases[] = {
    {"ListIdiom", "prog : list ; list : | list item ; item : a ;"},
    {"RightRecursionThroughTwoEqualRules", "S : C | B S ; B : a ; C : a ;"},
    {"NullableInTheMiddle", "s : n o u ; n : b ; o : | y ;"},
    {"NullableAtTheStartOfANonTerminal", "s : m ; m : x d ; x : ;"},
    {"EveryThingNullable", "S : A B ; A : ; B : | a ;"},
    {"NestedNullableChains", "s : A B C e ; A : | a ; B : | b B ; C : D ; D : | d ;"},
    {"NullableChainToTheEnd", "s : p ; p : q r ; q : | u ; r : t ; t : | v | w t ;"},
    {"SeveralEmptyRulesInARow", "s : a b c t | a b c ; a : ; b : ; c : | u ;"},
    {"RightRecursiveList", "list : item | item ',' list ; item : x | '(' list ')' ;"},
    {"LalrButNotSlr", "S : L '=' R | R ; L : '*' R | id ; R : L ;"},
    {"ExpressionsWithoutConflicts", "E : E '+' T | T ; T : T '*' F | F ; F : '(' E ')' | id ;"},
    {"LookAheadsStayWithTheirKernel", "S : a A d | b A e | a B e ; A : c ; B : c ;"},
    {"NestedBlocks", "block : begin stmts end ; stmts : | stmts stmt ; stmt : id ';' | block | id '=' id ';' ;"},
};

INSTANTIATE_TEST_SUITE_P(Grammars, GeneratedLanguage, testing::ValuesIn(language_cases),
                         [](const testing::TestParamInfo<language_case>& info) { return info.param.name; });

}  // namespace

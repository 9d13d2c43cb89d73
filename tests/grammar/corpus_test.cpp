/*
 * Runs the grammar analysis on real grammars and checks the result in two ways. The counts of
 * rules and symbols must match the table, and the FIRST and FOLLOW sets must satisfy their
 * defining conditions for the listed left sides. Each grammar file is first split into rule lines
 * and precedence text, which then go through the same build as the small examples. A grammar that
 * is not found is skipped, not failed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "frontend/lexer.h"
#include "grammar_file_split.h"
#include "grammar_view.h"
#include "support/run.h"
#include "test_support.h"

using namespace zelko;
using namespace zelko::test;

namespace {

// Figures of the corpus grammars as their README counts them: alternatives,
// terminals without "error", left sides.
struct corpus_entry {
    // Also the file name without ".zy" and the source of the test name.
    const char* name;
    std::size_t rules, terminals, non_terminals;
};

const corpus_entry corpus[] = {
    {"calc", 18, 13, 4},       {"json", 16, 11, 7},          {"awk", 186, 69, 49},
    {"bash", 179, 60, 39},     {"pcc-c", 275, 62, 90},       {"go", 351, 69, 141},
    {"php", 580, 166, 170},    {"ruby", 514, 126, 145},      {"postgresql", 3434, 535, 733},
    {"mysql", 2495, 599, 887}, {"sqlite2", 293, 119, 87},
};

// GoogleTest finds this by overload and prints the name instead of the raw bytes of the entry.
void PrintTo(const corpus_entry& e, std::ostream* os) { *os << e.name; }

class Corpus : public testing::TestWithParam<corpus_entry> {
protected:
    void SetUp() override {
        reset_run();
        reset_lexer();
    }
    scratch_dir dir;
};

// Rule 0 is a valid mark, so the test is for >= 0; -1 means the symbol cannot vanish.
bool nullable(const symbol* s) { return s->epsilon_rule >= 0; }

// Adds what must be in `into` for the symbols from `from` on, as far as they can vanish;
// true when the walk passed the end.
bool expect_firsts_within(const grammar& g, const prod_rule& r, std::size_t from, const symbol_set& into,
                          const char* what) {
    for (std::size_t j = from; j < r.rhs.size(); ++j) {
        for (const symbol* z : r.rhs[j]->first)
            if (z->name != g.epsilon_name) {
                EXPECT_TRUE(into.contains(z)) << what << " misses " << z->name << " in rule " << r.number;
            }
        // A symbol that cannot vanish hides all that follows it, so nothing further is required of
        // the set.
        if (!nullable(r.rhs[j])) return false;
    }
    return true;
}

// The sets are closed under the rules: checked from the definitions, not from
// the passes that computed them.
void expect_closed_sets(const grammar& g) {
    // Demands only what must be present: a set with additional members would pass here.
    for (const prod_rule* r : g.prod_rules) {
        if (!r->lhs->in_list) continue;
        bool all_nullable = true;
        for (const symbol* x : r->rhs) all_nullable &= nullable(x);
        if (all_nullable) {
            EXPECT_TRUE(nullable(r->lhs)) << r->lhs->name;
        }
        expect_firsts_within(g, *r, 0, r->lhs->first, "FIRST");
        for (std::size_t i = 0; i < r->rhs.size(); ++i) {
            const symbol* x = r->rhs[i];
            if (x->kind != non_terminal) continue;
            // For the last symbol the walk is empty and returns true at once, so the FOLLOW of the
            // left side must be contained. The same holds when everything behind the symbol can
            // vanish.
            if (!expect_firsts_within(g, *r, i + 1, x->follow, "FOLLOW")) continue;
            for (const symbol* z : r->lhs->follow) {
                EXPECT_TRUE(x->follow.contains(z)) << x->name;
            }
        }
    }
}

TEST_P(Corpus, AnalysisCompletesWithTheCountedSymbolsAndRules) {
    const corpus_entry& e = GetParam();
    std::string path = corpus_grammar(std::string(e.name) + ".zy");
    if (path.empty()) GTEST_SKIP() << "corpus absent";
    split_grammar split = split_grammar_file(path);

    // Times the build without the splitting of the file; the figure is printed and never checked.
    auto started = std::chrono::steady_clock::now();
    built_grammar b = build_from(split.gram_lines, split.prec_text);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[ analysis ] %s: %.4f s\n", e.name, seconds);

    ASSERT_TRUE(b.g) << b.output;
    const grammar& g = *b.g;
    EXPECT_EQ(b.output, "");
    std::size_t non_terminals = 0;
    for (const symbol* s : g.symbols) non_terminals += s->kind == non_terminal;
    // The table leaves out what the build adds: the start rule, the non-terminal Start, and the
    // terminals I_REM and EpsiloN. For calc that makes 19 rules, 15 terminals, 5 non-terminals and
    // 20 symbols.
    EXPECT_EQ(g.prod_rules.size(), e.rules + 1);
    EXPECT_EQ(static_cast<std::size_t>(g.terminal_count), e.terminals + 2);
    EXPECT_EQ(non_terminals, e.non_terminals + 1);
    EXPECT_EQ(g.symbols.size(), e.terminals + e.non_terminals + 3);
    expect_closed_sets(g);
}

INSTANTIATE_TEST_SUITE_P(Grammars, Corpus, testing::ValuesIn(corpus),
                         [](const testing::TestParamInfo<corpus_entry>& info) {
                             std::string name = info.param.name;
                             // Test names may not contain a hyphen, so "pcc-c" becomes "pccc".
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace

// Likely misspellings and parts without a sentence, on grammars too big for a
// walk over all pairs of names: the results are those of the plain definition
// (the closest left side by edit distance, swaps of neighbours included, the
// first in list order among the closest).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "grammar_view.h"
#include "test_support.h"

using namespace zelko;
using namespace zelko::test;

namespace {

using UselessParts = grammar_test;

// Texts are built by appending, which gcc 12 at -O3 does not flag.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return out;
}

int plain_distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

TEST_F(UselessParts, MisspellingsAreTheClosestLeftSidesFirstInListOrder) {
    std::mt19937 random(5);
    const std::string letters = "abcab";
    auto word = [&](std::size_t shortest, std::size_t longest) {
        std::string w(1, 'a');
        std::size_t n = shortest + random() % (longest - shortest + 1);
        while (w.size() < n) w += letters[random() % letters.size()];
        return w;
    };
    // Left sides of 4 to 7 letters and two long ones; terminals near them.
    std::vector<std::string> lefts;
    for (int i = 0; i < 60; ++i) lefts.push_back(word(4, 7));
    lefts.push_back(joined({std::string(34, 'a'), "bc"}));
    lefts.push_back(joined({std::string(31, 'a'), "cb"}));
    std::sort(lefts.begin(), lefts.end());
    lefts.erase(std::unique(lefts.begin(), lefts.end()), lefts.end());
    std::vector<std::string> terminals;
    for (int i = 0; i < 300; ++i) {
        std::string t = word(3, 8);
        if (std::find(lefts.begin(), lefts.end(), t) == lefts.end()) terminals.push_back(t);
    }
    terminals.push_back(joined({std::string(34, 'a'), "cb"}));
    terminals.push_back(joined({std::string(33, 'a'), "b"}));
    std::string lines = joined({"top ", lefts[0], " \n"});
    for (const std::string& l : lefts) lines.append(joined({l, " x \n", l, " top \n"}));
    for (const std::string& t : terminals) lines.append(joined({"top ", t, " \n"}));
    built_grammar b = build_from(lines);
    ASSERT_TRUE(b.g);
    std::vector<std::string> expected;
    for (const symbol* t : b.g->symbols) {
        if (t->kind != terminal || t->name.size() < 4 || t->name == "x" || t->name == "I_REM" || t->name == "EpsiloN")
            continue;
        const symbol* best = nullptr;
        int best_distance = 3;
        for (const symbol* a : b.g->symbols) {
            if (a->kind != non_terminal || a == b.g->symbols.front() || a->name.size() < 4) continue;
            int d = plain_distance(t->name, a->name);
            if (d < best_distance) {
                best = a;
                best_distance = d;
            }
        }
        if (best) expected.push_back(joined({t->name, " -> ", best->name}));
    }
    EXPECT_GT(expected.size(), 20u);  // the sample has close names, not only far ones
    for (std::size_t walked_pairs : {std::size_t{0}, ~std::size_t{0}}) {  // looked up, walked
        SCOPED_TRACE(walked_pairs);
        useless_parts parts = find_useless_parts(*b.g, walked_pairs);
        std::vector<std::string> found;
        for (const auto& m : parts.misspellings) found.push_back(joined({m.terminal->name, " -> ", m.meant->name}));
        EXPECT_EQ(found, expected);
    }
}

// The closest left side wins over an earlier one that is farther; a left side
// at distance 2 is found when none is at distance 1.
TEST_F(UselessParts, MisspellingsTakeTheClosestBeforeTheFirst) {
    built_grammar b = build_from(
        "top abcdef qwerty mnopqr abxdyf abcdeg qwxrtz \n"
        "abxdyf x \nabcdeg x \nqwxrtz x \n");
    ASSERT_TRUE(b.g);
    for (std::size_t walked_pairs : {std::size_t{0}, ~std::size_t{0}}) {  // looked up, walked
        SCOPED_TRACE(walked_pairs);
        std::vector<std::string> found;
        for (const auto& m : find_useless_parts(*b.g, walked_pairs).misspellings)
            found.push_back(joined({m.terminal->name, " -> ", m.meant->name}));
        EXPECT_EQ(found, (std::vector<std::string>{"abcdef -> abcdeg", "qwerty -> qwxrtz"}));
    }
}

// A chain whose rules come before the rules they need: every member derives a
// sentence, however many passes a plain walk would take.
TEST_F(UselessParts, LongChainsDeriveSentences) {
    std::string lines = "u1 u2 \n";
    for (int i = 2; i < 3000; ++i) lines.append(joined({"u", std::to_string(i), " u", std::to_string(i + 1), " \n"}));
    lines += "u3000 x \nloop loop y \nu1 loop \n";
    built_grammar b = build_from(lines);
    ASSERT_TRUE(b.g);
    useless_parts parts = find_useless_parts(*b.g);
    ASSERT_EQ(parts.no_sentence.size(), 1u);
    EXPECT_EQ(parts.no_sentence[0]->name, "loop");
}

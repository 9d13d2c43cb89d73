// Counterexamples of conflicts: every example is checked by parsing it with an
// Earley recogniser built from the same rules, never by comparing its text.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../codegen/earley.h"
#include "lalr/automaton.h"
#include "lalr/counterexamples.h"
#include "support/run.h"
#include "test_support.h"

using namespace zelko;

namespace {

// The rule lines of "gram.tmp" for the rules of `g` ("EpsiloN" for an empty alternative).
std::string gram_lines(const test::cfg& g) {
    std::string out;
    for (const auto& r : g.rules) {
        out += r.lhs + " ";
        if (r.rhs.empty()) out += "EpsiloN";
        for (const auto& s : r.rhs) out += s + " ";
        out += "\n";
    }
    return out;
}

std::unique_ptr<lr_automaton> automaton_of(const test::cfg& g, const std::string& prec) {
    reset_run();
    test::write_file("gram.tmp", gram_lines(g));
    test::write_file("prec.tmp", prec);
    auto a = make_automaton("gram.tmp", "prec.tmp");
    build_collection(*a);
    compute_look_aheads(*a);
    return a;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string unquoted(const std::string& w) {
    return w.size() >= 3 && w.front() == '\'' && w.back() == '\'' ? w.substr(1, w.size() - 2) : w;
}

// A derivation line split into symbols, brackets and the dot; "[e:" opens a
// bracket of left side e and gives the tokens "[" and "e:".
std::vector<std::string> tokens_of(const std::string& line) {
    std::vector<std::string> out;
    for (std::string w : words(line)) {
        if (!w.empty() && w.front() == '[') {
            out.push_back("[");
            w.erase(0, 1);
        }
        int closing = 0;
        while (!w.empty() && w.back() == ']') {
            ++closing;
            w.pop_back();
        }
        if (!w.empty()) out.push_back(w == "." || w.back() == ':' ? w : unquoted(w));
        out.insert(out.end(), static_cast<std::size_t>(closing), "]");
    }
    return out;
}

// The symbols of a line without brackets and dot, and the number before the dot.
std::vector<std::string> sentence_of(const std::string& line, std::size_t* dot = nullptr) {
    std::vector<std::string> out;
    for (const auto& t : tokens_of(line)) {
        if (t == ".") {
            if (dot) *dot = out.size();
        } else if (t != "[" && t != "]" && t.back() != ':') {
            out.push_back(t);
        }
    }
    return out;
}

// Earley on a sentential form: a non-terminal N in the input is the token
// "<N>", which the rule N : <N> accepts.
bool derivable(const test::cfg& g, const std::vector<std::string>& form) {
    test::cfg with_forms = g;
    std::set<std::string> done;
    for (const auto& r : g.rules)
        if (done.insert(r.lhs).second) with_forms.rules.push_back({r.lhs, {"<" + r.lhs + ">"}});
    std::vector<std::string> input;
    for (const auto& s : form) input.push_back(g.is_nonterminal(s) ? "<" + s + ">" : s);
    return test::earley_accepts(with_forms, input);
}

// Every bracket "[A: X Y]" of a derivation line must be the application of a
// rule A : X Y (inner brackets standing for their left sides), and the form
// left when all brackets are collapsed must be derivable from the start symbol.
bool derivation_holds(const test::cfg& g, const std::string& line) {
    std::vector<std::vector<std::string>> open(1);
    for (const auto& t : tokens_of(line)) {
        if (t == "." || t == "[") continue;
        if (t.back() == ':') {
            open.push_back({t.substr(0, t.size() - 1)});
        } else if (t == "]") {
            if (open.size() < 2) return false;
            std::vector<std::string> content = open.back();
            open.pop_back();
            test::cfg_rule applied{content[0], std::vector<std::string>(content.begin() + 1, content.end())};
            bool is_rule = false;
            for (const auto& r : g.rules) is_rule = is_rule || (r.lhs == applied.lhs && r.rhs == applied.rhs);
            if (!is_rule) return false;
            open.back().push_back(applied.lhs);
        } else {
            open.back().push_back(t);
        }
    }
    return open.size() == 1 && derivable(g, open[0]);
}

// The bracket that ends right after the dot holds the right side of `rule`.
bool reduces_before_dot(const std::string& line, const prod_rule& rule) {
    std::vector<std::string> toks = tokens_of(line);
    std::size_t dot = 0;
    while (dot < toks.size() && toks[dot] != ".") ++dot;
    if (dot + 1 >= toks.size() || toks[dot + 1] != "]") return false;
    std::vector<std::string> content;
    int depth = 0;
    for (std::size_t i = dot; i-- > 0;) {
        if (toks[i] == "]") {
            ++depth;
        } else if (toks[i].back() == ':') {
            if (depth-- == 0) {
                if (toks[i] != rule.lhs->name + ":") return false;
                break;
            }
            if (depth == 0) content.insert(content.begin(), toks[i].substr(0, toks[i].size() - 1));
        } else if (depth == 0 && toks[i] != "[") {
            content.insert(content.begin(), toks[i]);
        }
    }
    std::vector<std::string> rhs;
    if (!rule.is_empty_rule())
        for (const symbol* s : rule.rhs) rhs.push_back(s->name);
    return content == rhs;
}

enum class expect { unifying, shared_prefix, separate_prefixes };

struct grammar_case {
    const char* name;
    const char* rules;
    const char* prec;
    std::size_t conflicts;
    expect kind;
};

const grammar_case cases[] = {
    {"ambiguous expressions", "e : e '+' e | e '*' e | '-' e | NUM ;", "", 6, expect::unifying},
    {"dangling else", "s : IF c THEN s | IF c THEN s ELSE s | X ; c : C ;", "", 1, expect::unifying},
    {"dangling else inside a list", "p : | p s ';' ; s : IF c THEN s | IF c THEN s ELSE s | X | '{' p '}' ; c : C ;",
     "", 1, expect::unifying},
    {"two reductions of one word", "s : a | b ; a : ID ; b : ID ;", "", 1, expect::unifying},
    {"three reductions: each later one against the first", "s : a X | b X | c X | Y ; a : ID ; b : ID ; c : ID ;",
     "", 2, expect::unifying},
    {"words split two ways, after an empty rule", "list : | list item ; item : ID | ID ID ;", "", 1,
     expect::unifying},
    {"ambiguity under a precedence that settles only some", "e : e '+' e | e '=' e | NUM ;", "%left '+'\n", 3,
     expect::unifying},
    {"one token too little look-ahead", "s : opt X | X Y ; opt : ;", "", 1, expect::shared_prefix},
    {"a conflict made by merging states", "s : a E | b F | X a F | X b E ; a : ID ; b : ID ;", "", 2,
     expect::separate_prefixes},
};

class Counterexamples : public ::testing::TestWithParam<grammar_case> {};

TEST_P(Counterexamples, EveryConflictHasAnExampleThatParsesBothWays) {
    const grammar_case& c = GetParam();
    test::scratch_dir dir;
    test::cfg g = test::parse_cfg(c.rules);
    auto a = automaton_of(g, c.prec);
    std::vector<conflict_query> conflicts = unsettled_conflicts(*a);
    ASSERT_EQ(conflicts.size(), c.conflicts);
    counterexample_finder finder(*a, default_counterexample_budget, static_cast<int>(conflicts.size()));
    for (const conflict_query& q : conflicts) {
        counterexample x = finder.explain(q);
        std::string where = "state " + std::to_string(q.state) + " on " + q.look_ahead->name;
        ASSERT_TRUE(x.found) << where;
        EXPECT_EQ(x.unifying, c.kind == expect::unifying) << where;
        EXPECT_EQ(x.separate_prefixes, c.kind == expect::separate_prefixes) << where;
        for (const std::string* line : {&x.reduce_derivation, &x.other_derivation}) {
            EXPECT_TRUE(derivation_holds(g, *line)) << where << ": " << *line;
            std::size_t dot = 0;
            std::vector<std::string> s = sentence_of(*line, &dot);
            if (q.look_ahead != a->g->end_marker) {
                ASSERT_LT(dot, s.size()) << where << ": " << *line;
                EXPECT_EQ(s[dot], q.look_ahead->name) << where << ": " << *line;
            } else {
                EXPECT_EQ(dot, s.size()) << where << ": " << *line;
            }
        }
        EXPECT_TRUE(reduces_before_dot(x.reduce_derivation, *q.reduction)) << where << ": " << x.reduce_derivation;
        if (q.competitor) {
            EXPECT_TRUE(reduces_before_dot(x.other_derivation, *q.competitor)) << where << ": " << x.other_derivation;
        } else {
            EXPECT_FALSE(reduces_before_dot(x.other_derivation, *q.reduction)) << where << ": " << x.other_derivation;
        }
        std::size_t dot0 = 0, dot1 = 0;
        std::vector<std::string> s0 = sentence_of(x.reduce_derivation, &dot0);
        std::vector<std::string> s1 = sentence_of(x.other_derivation, &dot1);
        if (c.kind == expect::unifying) {
            std::size_t dot = 0;
            EXPECT_EQ(sentence_of(x.sentence, &dot), s0) << where;
            EXPECT_EQ(s0, s1) << where;
            EXPECT_EQ(dot, dot0) << where;
            EXPECT_TRUE(derivable(g, s0)) << where << ": " << x.sentence;
            EXPECT_NE(x.reduce_derivation, x.other_derivation) << where;
        } else if (c.kind == expect::shared_prefix) {
            ASSERT_EQ(dot0, dot1) << where;
            EXPECT_EQ(std::vector<std::string>(s0.begin(), s0.begin() + static_cast<long>(dot0 + 1)),
                      std::vector<std::string>(s1.begin(), s1.begin() + static_cast<long>(dot1 + 1)))
                << where;
            EXPECT_NE(s0, s1) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Grammars, Counterexamples, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<grammar_case>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace

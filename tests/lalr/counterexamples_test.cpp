// Counterexamples of conflicts: every example is checked by parsing it with an
// Earley recogniser built from the same rules, never by comparing its text.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../codegen/earley.h"
#include "../grammar/grammar_file_split.h"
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

std::unique_ptr<lr_automaton> automaton_of(const std::string& lines, const std::string& prec) {
    reset_run();
    test::write_file("gram.tmp", lines);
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

// A derivation line split into tokens: "[e:" opens a bracket of left side
// e, "]" closes one, "." is the conflict point, every other word a symbol.
struct token {
    enum kind_t { open, close, dot, symbol } kind;
    std::string text;  // the left side of an opening bracket, the symbol's name
};

std::vector<token> tokens_of(const std::string& line) {
    std::vector<token> out;
    for (std::string w : words(line)) {
        if (w.size() >= 2 && w.front() == '[' && w.back() == ':') {
            out.push_back({token::open, w.substr(1, w.size() - 2)});
            continue;
        }
        bool opens_empty = w.size() >= 3 && w.front() == '[' && w.find(':') != std::string::npos && w.back() == ']';
        if (opens_empty) {  // "[e:]": an empty rule application
            out.push_back({token::open, w.substr(1, w.find(':') - 1)});
            w = w.substr(w.find(':') + 1);
        }
        int closing = 0;
        while (!w.empty() && w.back() == ']' && w != "']'") {
            ++closing;
            w.pop_back();
        }
        if (w == ".") out.push_back({token::dot, w});
        else if (!w.empty()) out.push_back({token::symbol, unquoted(w)});
        for (int i = 0; i < closing; ++i) out.push_back({token::close, "]"});
    }
    return out;
}

// The symbols of a line without brackets and dot, and the number before the dot.
std::vector<std::string> sentence_of(const std::string& line, std::size_t* dot = nullptr) {
    std::vector<std::string> out;
    for (const token& t : tokens_of(line)) {
        if (t.kind == token::dot && dot) *dot = out.size();
        if (t.kind == token::symbol) out.push_back(t.text);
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
    for (const token& t : tokens_of(line)) {
        if (t.kind == token::open) {
            open.push_back({t.text});
        } else if (t.kind == token::close) {
            if (open.size() < 2) return false;
            std::vector<std::string> content = open.back();
            open.pop_back();
            test::cfg_rule applied{content[0], std::vector<std::string>(content.begin() + 1, content.end())};
            bool is_rule = false;
            for (const auto& r : g.rules) is_rule = is_rule || (r.lhs == applied.lhs && r.rhs == applied.rhs);
            if (!is_rule) return false;
            open.back().push_back(applied.lhs);
        } else if (t.kind == token::symbol) {
            open.back().push_back(t.text);
        }
    }
    return open.size() == 1 && derivable(g, open[0]);
}

// The bracket that ends right after the dot is an application of `rule`.
bool reduces_before_dot(const std::string& line, const prod_rule& rule) {
    std::vector<token> toks = tokens_of(line);
    std::size_t dot = 0;
    while (dot < toks.size() && toks[dot].kind != token::dot) ++dot;
    if (dot + 1 >= toks.size() || toks[dot + 1].kind != token::close) return false;
    std::vector<std::string> content;
    int depth = 0;
    for (std::size_t i = dot; i-- > 0;) {
        if (toks[i].kind == token::close) {
            ++depth;
        } else if (toks[i].kind == token::open) {
            if (depth == 0) {
                if (toks[i].text != rule.lhs->name) return false;
                break;
            }
            if (--depth == 0) content.insert(content.begin(), toks[i].text);
        } else if (depth == 0 && toks[i].kind == token::symbol) {
            content.insert(content.begin(), toks[i].text);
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
    {"the end of the input after a rule that is the whole sentence", "s : t ; t : t t | ;", "", 2, expect::unifying},
    {"a rule that derives its own left side, against the accept", "s : s | X ;", "", 1, expect::unifying},
    {"one token too little look-ahead", "s : opt X | X Y ; opt : ;", "", 1, expect::shared_prefix},
    {"a conflict made by merging states", "s : a E | b F | X a F | X b E ; a : ID ; b : ID ;", "", 2,
     expect::separate_prefixes},
};

// Checks one explanation: both derivations are rule applications that the
// start symbol derives, the dot stands before the look-ahead, each reduction
// ends right at the dot, and a unifying example is one sentence.
void check_example(const test::cfg& g, const lr_automaton& a, const conflict_query& q, const counterexample& x,
                   expect kind) {
    std::string where = "state " + std::to_string(q.state) + " on " + q.look_ahead->name;
    ASSERT_TRUE(x.found) << where;
    EXPECT_EQ(x.unifying, kind == expect::unifying) << where;
    EXPECT_EQ(x.separate_prefixes, kind == expect::separate_prefixes) << where;
    for (const std::string* line : {&x.reduce_derivation, &x.other_derivation}) {
        EXPECT_TRUE(derivation_holds(g, *line)) << where << ": " << *line;
        std::size_t dot = 0;
        std::vector<std::string> s = sentence_of(*line, &dot);
        if (q.look_ahead != a.g->end_marker) {
            ASSERT_LT(dot, s.size()) << where << ": " << *line;
            EXPECT_EQ(s[dot], q.look_ahead->name) << where << ": " << *line;
        } else {
            EXPECT_EQ(dot, s.size()) << where << ": " << *line;
        }
    }
    EXPECT_TRUE(reduces_before_dot(x.reduce_derivation, *q.reduction)) << where << ": " << x.reduce_derivation;
    if (q.competitor && q.competitor->number == 0) {
        EXPECT_FALSE(reduces_before_dot(x.other_derivation, *q.reduction)) << where << ": " << x.other_derivation;
    } else if (q.competitor) {
        EXPECT_TRUE(reduces_before_dot(x.other_derivation, *q.competitor)) << where << ": " << x.other_derivation;
    } else {
        EXPECT_FALSE(reduces_before_dot(x.other_derivation, *q.reduction)) << where << ": " << x.other_derivation;
    }
    std::size_t dot0 = 0, dot1 = 0;
    std::vector<std::string> s0 = sentence_of(x.reduce_derivation, &dot0);
    std::vector<std::string> s1 = sentence_of(x.other_derivation, &dot1);
    if (kind == expect::unifying) {
        std::size_t dot = 0;
        EXPECT_EQ(sentence_of(x.sentence, &dot), s0) << where;
        EXPECT_EQ(s0, s1) << where;
        EXPECT_EQ(dot, dot0) << where;
        EXPECT_NE(x.reduce_derivation, x.other_derivation) << where;
    } else if (kind == expect::shared_prefix) {
        ASSERT_EQ(dot0, dot1) << where;
        EXPECT_EQ(std::vector<std::string>(s0.begin(), s0.begin() + static_cast<long>(dot0 + 1)),
                  std::vector<std::string>(s1.begin(), s1.begin() + static_cast<long>(dot1 + 1)))
            << where;
    }
}

class Counterexamples : public ::testing::TestWithParam<grammar_case> {};

TEST_P(Counterexamples, EveryConflictHasAnExampleThatParsesBothWays) {
    const grammar_case& c = GetParam();
    test::scratch_dir dir;
    test::cfg g = test::parse_cfg(c.rules);
    auto a = automaton_of(gram_lines(g), c.prec);
    std::vector<conflict_query> conflicts = counted_conflicts(*a, resolve_actions(*a));
    ASSERT_EQ(conflicts.size(), c.conflicts);
    counterexample_finder finder(*a, default_counterexample_budget, static_cast<int>(conflicts.size()));
    for (const conflict_query& q : conflicts) check_example(g, *a, q, finder.explain(q), c.kind);
}

INSTANTIATE_TEST_SUITE_P(Grammars, Counterexamples, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<grammar_case>& info) {
                             return test::test_name(info.param.name);
                         });

// The rules of a "gram.tmp" text as a grammar for the recogniser.
test::cfg cfg_of_lines(const std::string& lines) {
    test::cfg g;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        test::cfg_rule r{w[0], {}};
        for (std::size_t i = 1; i < w.size(); ++i)
            if (w[i] != "EpsiloN") r.rhs.push_back(w[i]);
        g.rules.push_back(r);
    }
    return g;
}

struct corpus_case {
    const char* file;
    std::size_t least_unifying;  // measured when the search was written; more is better
};

// The corpus grammars whose conflicts are many and real: every one gets an
// example that holds. (postgresql is left out only because the recogniser is
// slow on 3,400 rules.)
const corpus_case corpus_cases[] = {
    {"calc.zy", 0}, {"awk.zy", 250}, {"pcc-c.zy", 19}, {"go.zy", 2}, {"php.zy", 32}, {"sqlite2.zy", 30},
    {"ruby.zy", 5},
};

class CorpusCounterexamples : public ::testing::TestWithParam<corpus_case> {};

TEST_P(CorpusCounterexamples, EveryConflictIsExplainedByExamplesThatHold) {
    std::string path = test::corpus_grammar(GetParam().file);
    if (path.empty()) GTEST_SKIP() << GetParam().file << " is not in the corpus";
    test::scratch_dir dir;
    test::split_grammar split = test::split_grammar_file(path);
    test::cfg g = cfg_of_lines(split.gram_lines);
    auto a = automaton_of(split.gram_lines, split.prec_text);
    std::vector<conflict_query> conflicts = counted_conflicts(*a, resolve_actions(*a));
    counterexample_finder finder(*a, default_counterexample_budget, static_cast<int>(conflicts.size()));
    std::size_t unifying = 0;
    for (const conflict_query& q : conflicts) {
        counterexample x = finder.explain(q);
        unifying += x.unifying;
        expect kind = x.unifying ? expect::unifying : x.separate_prefixes ? expect::separate_prefixes : expect::shared_prefix;
        check_example(g, *a, q, x, kind);
        if (x.unifying) {
            EXPECT_TRUE(derivable(g, sentence_of(x.sentence))) << x.sentence;
        }
    }
    EXPECT_GE(unifying, GetParam().least_unifying);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusCounterexamples, ::testing::ValuesIn(corpus_cases),
                         [](const ::testing::TestParamInfo<corpus_case>& info) {
                             return test::test_name(info.param.file);
                         });

}  // namespace

namespace {

// Runs the program in the working directory; returns its status and keeps
// what it wrote to standard output and standard error.
int run_program(const std::string& args, std::string* out, std::string* err) {
    int status = test::run_command(std::string(ZELKO_BINARY_DIR) + "/zelko " + args + " > out.txt 2> err.txt");
    *out = test::read_file("out.txt");
    *err = test::read_file("err.txt");
    return status;
}

TEST(ConflictExplanations, GoToStandardErrorAloneAndLeaveEveryOutputAsItWas) {
    test::scratch_dir dir;
    test::write_file("g.zy", "%%\n%%\ns : IF c THEN s\n  | IF c THEN s ELSE s\n  | a X | b X\n  ;\nc : C ;\na : ID ;\nb : ID ;\n%%\n");
    std::string out, err, out_c, err_c;
    int status = run_program("g.zy g.c -d", &out, &err);
    ASSERT_EQ(status, 0) << out;
    std::string parser = test::read_file("g.c"), dump = test::read_file("zelko.out");
    int status_c = run_program("g.zy g.c -d -c", &out_c, &err_c);
    EXPECT_EQ(status_c, status);
    EXPECT_EQ(out_c, out);
    EXPECT_EQ(test::read_file("g.c"), parser);
    EXPECT_EQ(test::read_file("zelko.out"), dump);
    EXPECT_EQ(err.find("conflict on"), std::string::npos);
    std::istringstream lines(err_c);
    int headers = 0;
    for (std::string line; std::getline(lines, line);) {
        bool marked = line.find(": warning: ") != std::string::npos || line.find(": note: ") != std::string::npos;
        EXPECT_TRUE(marked || (!line.empty() && std::isspace(static_cast<unsigned char>(line[0])))) << line;
        // The line of the reduction's rule: s : IF c THEN s on line 3, b : ID on line 9.
        headers += line.rfind("g.zy:3: warning: shift/reduce conflict on ELSE", 0) == 0 ||
                   line.rfind("g.zy:9: warning: reduce/reduce conflict on X", 0) == 0;
    }
    EXPECT_EQ(headers, 2) << err_c;
}

}  // namespace

// Warnings on standard error: the conflict summary (counted as yacc counts
// them), misspelt non-terminals, useless parts of the grammar. Standard output,
// the status and the files stay as they are.
#include <gtest/gtest.h>

#include "run_grammar.h"
#include "test_support.h"

using namespace zelko::test;

namespace {

struct warned_run {
    int status;
    std::string console;
    std::string errors;
};

warned_run run_on(const std::string& file_text, const std::vector<std::string>& options = {}) {
    write_file("g.zy", file_text);
    std::vector<std::string> args{"g.zy"};
    args.insert(args.end(), options.begin(), options.end());
    warned_run r;
    r.status = run_zelko_captured(args, &r.console, &r.errors);
    return r;
}

constexpr const char* note = "zelko: note: run with -c to see an example of each conflict\n";

struct warning_case {
    const char* title;
    const char* precedence;
    const char* rules;  // the rules section; line 5 of the file is its first line
    std::string errors;
};

// Summary counts are bison 3.8.2's on the yacc form of the same grammar
// (`bison -o /dev/null g.y`, %none written as %right): ambiguous 4 s/r,
// settled 0, dangling else 1 s/r, rule precedence without symbol precedence
// 3 s/r, two reductions 1 r/r, three reductions 2 r/r, a shift and two
// reductions 1 s/r and 1 r/r.
const warning_case warning_cases[] = {
    {"ambiguous expressions", "", "e : e '+' e | e '*' e | NUM ;\n",
     std::string("g.zy: warning: 4 shift/reduce conflicts\n") + note},
    {"precedence settles every conflict", "%left '+'\n%left '*'\n", "e : e '+' e | e '*' e | NUM ;\n", ""},
    {"%none settles at equal precedence", "%none '='\n", "e : e '=' e | N ;\n", ""},
    {"dangling else", "", "st : IF c st | IF c st ELSE st | X ;\nc : C ;\n",
     std::string("g.zy: warning: 1 shift/reduce conflict\n") + note},
    {"a rule precedence meets symbols without one", "%left '+'\n", "e : e '+' e | e e | NUM ;\n",
     std::string("g.zy: warning: 3 shift/reduce conflicts\n") + note},
    {"two reductions", "", "s : a | b ;\na : ID ;\nb : ID ;\n",
     std::string("g.zy: warning: 1 reduce/reduce conflict\n") + note +
         "g.zy:7: warning: rule never reduced because of conflicts: b : ID\n"},
    {"three reductions", "", "s : a | b | c ;\na : ID ;\nb : ID ;\nc : ID ;\n",
     std::string("g.zy: warning: 2 reduce/reduce conflicts\n") + note +
         "g.zy:7: warning: rule never reduced because of conflicts: b : ID\n"
         "g.zy:8: warning: rule never reduced because of conflicts: c : ID\n"},
    {"a shift and two reductions", "", "s : a x | b x | i x y ;\na : i ;\nb : i ;\n",
     std::string("g.zy: warning: 1 shift/reduce conflict\ng.zy: warning: 1 reduce/reduce conflict\n") + note +
         "g.zy:6: warning: rule never reduced because of conflicts: a : i\n"
         "g.zy:7: warning: rule never reduced because of conflicts: b : i\n"},
    {"misspelt non-terminal, on the line of its first use", "",
     "s : '(' expr ')'\n  | '[' ID\n      exrp ']' ;\nexpr : ID ;\n",
     "g.zy:7: warning: exrp has no rule, so it is a terminal; did you mean expr?\n"},
    {"lines stay right after a mid-rule action", "", "s : ID { f(); }\n    exrp ';' | expr ;\nexpr : NUM ;\n",
     "g.zy:6: warning: exrp has no rule, so it is a terminal; did you mean expr?\n"},
    {"the closest non-terminal is suggested", "", "s : t_list | t_lost | tlist ;\nt_list : X ;\nt_lost : Y ;\n",
     "g.zy:5: warning: tlist has no rule, so it is a terminal; did you mean t_list?\n"},
    {"quoted, short or distant names are terminals on purpose", "",
     "s : 'exrp' | epr | exprxyz | EXPR | expr | epr2 ;\nexpr : ID ;\nepr2 : NUM ;\n", ""},
    {"non-terminals without a sentence and unreachable ones", "",
     "prog : stmt | prog stmt ;\nstmt : ID | loop ;\nloop : loop X ;\norphan : Y\n       | Z loop ;\n",
     "g.zy:7: warning: nonterminal loop derives no sentence\n"
     "g.zy:8: warning: nonterminal orphan cannot be reached from the start symbol prog\n"
     "g.zy:8: note: unreachable rule: orphan : Y\n"
     "g.zy:9: note: unreachable rule: orphan : Z loop\n"},
    {"start symbol without a sentence", "", "s : s X | t ;\nt : '(' s ')' ;\n",
     "g.zy:5: warning: start symbol s derives no sentence, so the parser accepts no input\n"
     "g.zy:6: warning: nonterminal t derives no sentence\n"},
    {"error rules are reduced by the recovery, not by the table", "",
     "list : | list line ;\nline : ID ';' | error ';' ;\n", ""},
};

TEST(GrammarWarnings, StandardErrorLinesOfSmallGrammars) {
    scratch_dir dir;
    copy_skeletons();
    for (const warning_case& c : warning_cases) {
        SCOPED_TRACE(c.title);
        warned_run r = run_on(grammar_file(c.precedence, c.rules));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.console, "");
        EXPECT_EQ(r.errors, c.errors);
    }
}

// Every line is a GNU-form warning or note, or a continuation line.
TEST(GrammarWarnings, EveryLineIsAWarningANoteOrAContinuation) {
    scratch_dir dir;
    copy_skeletons();
    for (const warning_case& c : warning_cases) {
        warned_run r = run_on(grammar_file(c.precedence, c.rules));
        std::size_t begin = 0;
        while (begin < r.errors.size()) {
            std::size_t end = r.errors.find('\n', begin);
            std::string line = r.errors.substr(begin, end - begin);
            EXPECT_TRUE(line.find(": warning: ") != std::string::npos || line.find(": note: ") != std::string::npos ||
                        line[0] == ' ')
                << line;
            begin = end + 1;
        }
    }
}

// The warnings come on top: with -m the console carries the progress lines
// alone, and the conflict decisions stay in zelko.out.
TEST(GrammarWarnings, ConsoleAndDumpAreUnchanged) {
    scratch_dir dir;
    copy_skeletons();
    warned_run r = run_on(grammar_file("", "e : e '+' e | NUM ;\n"), {"-d"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.errors, std::string("g.zy: warning: 1 shift/reduce conflict\n") + note);
    EXPECT_EQ(read_file("zelko.out").rfind("[ZELKO] Warning: Shift/Reduce conflit at 4 for: + => SHIFT\n\n\n", 0), 0u);
}

// With -c the conflicts are explained, so the note that points at -c is left out.
TEST(GrammarWarnings, ExplainedConflictsNeedNoNote) {
    scratch_dir dir;
    copy_skeletons();
    warned_run r = run_on(grammar_file("", "e : e '+' e | NUM ;\n"), {"-c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors.rfind("g.zy: warning: 1 shift/reduce conflict\n", 0), 0u) << r.errors;
    EXPECT_EQ(r.errors.find(note), std::string::npos) << r.errors;
}

// The grammar file's name as given on the command line.
TEST(GrammarWarnings, NameTheGrammarFileAsGiven) {
    scratch_dir dir;
    copy_skeletons();
    write_file("amb.zy", grammar_file("", "e : e e | X ;\n"));
    std::string errors;
    ASSERT_EQ(run_zelko_captured({"./amb.zy"}, nullptr, &errors), 0);
    EXPECT_EQ(errors, std::string("./amb.zy: warning: 1 shift/reduce conflict\n") + note);
}

// Counts of the real-world grammars: bison 3.8.2 on their yacc forms
// (bench/zy2yacc.py, `bison -o /dev/null g.y`) reports the same numbers.
struct corpus_count {
    const char* file;
    int bison_shift_reduce;
    int bison_reduce_reduce;
};

class CorpusConflictCounts : public testing::TestWithParam<corpus_count> {};

TEST_P(CorpusConflictCounts, EqualBisons) {
    const corpus_count& c = GetParam();
    std::string path = corpus_grammar(c.file);
    if (path.empty()) GTEST_SKIP() << c.file << " is not in the corpus folder";
    scratch_dir dir;
    copy_skeletons();
    std::string errors;
    ASSERT_EQ(run_zelko_captured({path, "out.c"}, nullptr, &errors), 0);
    auto line = [&](int n, const char* kind) {
        return n == 0 ? std::string() : path + ": warning: " + std::to_string(n) + " " + kind + (n == 1 ? "" : "s") + "\n";
    };
    std::string expected = line(c.bison_shift_reduce, "shift/reduce conflict") +
                           line(c.bison_reduce_reduce, "reduce/reduce conflict") +
                           (c.bison_shift_reduce + c.bison_reduce_reduce > 0 ? note : "");
    EXPECT_EQ(errors, expected);
}

const corpus_count corpus_counts[] = {
    {"calc.zy", 0, 0},   {"json.zy", 0, 0},       {"awk.zy", 179, 85},      {"bash.zy", 0, 0},
    {"pcc-c.zy", 21, 0}, {"go.zy", 3, 0},         {"php.zy", 32, 0},        {"ruby.zy", 5, 0},
    {"mysql.zy", 186, 0}, {"postgresql.zy", 279, 0}, {"sqlite2.zy", 26, 4},
};

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusConflictCounts, testing::ValuesIn(corpus_counts),
                         [](const testing::TestParamInfo<corpus_count>& info) {
                             return grammar_file_test_name(info.param.file);
                         });

}  // namespace

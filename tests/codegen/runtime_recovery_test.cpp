// Error recovery as yacc users know it: case by case the same as bison 3.8.2
// on the yacc form of the same grammar. Recorded from bison (which does not
// run here): what the actions print, the lines where errors are reported
// and its parser's status. bison's side read the same names with a word
// lexer and spelled the action macros yyerrok, yyclearin, YYABORT and
// YYACCEPT. Our status differs in one way only: 1 after any syntax error,
// where bison's parser returns 0 once it recovered.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "runtime_support.h"
#include "test_support.h"

namespace zelko::test {
namespace {

// One input and what the parser must give for it. The input is a row of token names with blanks
// between: in the grammar stmts, "ID = NUM ; print ID + ; print NUM ;" prints assign, fails at the
// ';' after '+', prints recovered once that ';' follows the shifted error token, then prints print
// and accepted.
struct recovery_case {
    std::string input;
    // Compared whole, so it fixes the order of the reductions as well as their number.
    std::string out;                // what the actions printed
    // Fewer than the errors met: yacc reports again only after three tokens were shifted since the
    // last error. In error_semicolon "; ; ; print NUM ;" gives three error statements but {1},
    // while in stmts "ID = ; ID = ; print NUM ;" gives {1, 1}, as ';', ID and '=' were shifted
    // between the two errors.
    std::vector<int> report_lines;  // one per reported error
    // Both statuses are 1 where recovery ran out of input: "print NUM" in stmts lacks its ';', and
    // the end of input cannot be discarded.
    int bison_status;
    int status;
};

// One test parameter: a grammar is generated and compiled once for each packing, and its cases
// then share that parser.
struct recovery_grammar {
    // Also the last part of the test's name, so it must be unique here and hold only letters,
    // digits and underscores, as googletest demands.
    std::string name;
    std::string grammar;  // empty: the corpus calculator calc.zy
    std::vector<recovery_case> cases;
};

// The grammars differ in where error may stand: before a ';', between braces, alone as a statement
// or list item, after print, or nowhere. A printed "accepted" only shows that the rule of prog was
// reduced. That can happen as a default reduction on a bad token, before the error is noticed: in
// no_error_rule "print NUM ; ; print NUM ;" prints accepted and still gives status 1.
const std::vector<recovery_grammar>& recovery_grammars() {
    // Where error stands alone, a token can be met twice. For "x ; ; x" in list_item the first ';'
    // is reported, error is shifted and reduced (first "error"), and the same ';' fails again, is
    // discarded, and error is reduced once more (second). The next ';' is discarded at once (third
    // "error"), then x is shifted. A change to a grammar or an input needs such a trace, since the
    // expected values were recorded and are not computed here.
    static const std::vector<recovery_grammar> all = {
        {"stmts",
         "#include <stdio.h>\n"
         "%%\n"
         "%left '+'\n"
         "%%\n"
         "prog  : stmts                 { puts (\"accepted\"); } ;\n"
         "stmts :\n"
         "      | stmts stmt ';'\n"
         "      | stmts error ';'       { puts (\"recovered\"); } ;\n"
         "stmt  : print expr            { puts (\"print\"); }\n"
         "      | ID '=' expr           { puts (\"assign\"); } ;\n"
         "expr  : NUM | ID | expr '+' expr ;\n"
         "%%\n"
         ,
         {
             {"ID = NUM ; print ID + ; print NUM ;", "assign\nrecovered\nprint\naccepted\n", {1}, 0, 1},
             {"print ; print NUM ;", "recovered\nprint\naccepted\n", {1}, 0, 1},
             {"ID ID ID ; ID = NUM ;", "recovered\nassign\naccepted\n", {1}, 0, 1},
             {"print NUM + + NUM ; ; print ID ;", "recovered\nrecovered\nprint\naccepted\n", {1}, 0, 1},
             {"ID = ; ID = ; print NUM ;", "recovered\nrecovered\nprint\naccepted\n", {1, 1}, 0, 1},
             {"ID = ; print NUM ; ID = ; print ID ;", "recovered\nprint\nrecovered\nprint\naccepted\n", {1, 1}, 0, 1},
             {"print NUM", "print\n", {1}, 1, 1},
             {"ID = NUM ; = ;\n\n print ID ID ;", "assign\nrecovered\nprint\nrecovered\naccepted\n", {1, 3}, 0, 1},
         }},
        {"block",
         "#include <stdio.h>\n"
         "%%\n"
         "\n"
         "%%\n"
         "prog  : items                 { puts (\"accepted\"); } ;\n"
         "items : | items item ;\n"
         "item  : ID ';'                { puts (\"item\"); }\n"
         "      | block                 { puts (\"block\"); } ;\n"
         "block : '{' items '}'\n"
         "      | '{' error '}'         { puts (\"bad block\"); } ;\n"
         "%%\n"
         ,
         {
             {"{ ID ; } ID ;", "item\nblock\nitem\naccepted\n", {}, 0, 0},
             {"{ ID ID } ID ;", "bad block\nblock\nitem\naccepted\n", {1}, 0, 1},
             {"{ ID ; { ID ID ; } ID ; } ID ;", "item\nbad block\nblock\nitem\nblock\nitem\naccepted\n", {1}, 0, 1},
             {"{ { ID } } ID ;", "bad block\nblock\nblock\nitem\naccepted\n", {1}, 0, 1},
             {"{ ID ; { } ; } ID ;", "item\nblock\nbad block\nblock\nitem\naccepted\n", {1}, 0, 1},
             {"ID ID ; { ID ; }", "", {1}, 1, 1},
             {"{ ID ; ID", "item\n", {1}, 1, 1},
             {"{ } } ID ;", "block\naccepted\n", {1}, 1, 1},
         }},
        {"error_semicolon",
         "#include <stdio.h>\n"
         "%%\n"
         "\n"
         "%%\n"
         "prog  : stmts                 { puts (\"accepted program\"); } ;\n"
         "stmts : | stmts stmt ;\n"
         "stmt  : print expr ';'        { puts (\"print\"); }\n"
         "      | ID '=' expr ';'       { puts (\"assign\"); }\n"
         "      | error ';'             { puts (\"error statement\"); } ;\n"
         "expr  : NUM | ID ;\n"
         "%%\n"
         ,
         {
             {"; ; ; print NUM ;", "error statement\nerror statement\nerror statement\nprint\naccepted program\n", {1}, 0, 1},
             {"print ; ID = NUM ;", "error statement\nassign\naccepted program\n", {1}, 0, 1},
             {"ID NUM ; print ID ;", "error statement\nprint\naccepted program\n", {1}, 0, 1},
             {"print NUM", "", {1}, 1, 1},
             {"ID = = = ; ; print ID ; ID ID", "error statement\nerror statement\nprint\n", {1, 1}, 1, 1},
             {"print NUM ; NUM NUM NUM NUM ; print NUM ;", "print\nerror statement\nprint\naccepted program\n", {1}, 0, 1},
         }},
        {"error_alone",
         "#include <stdio.h>\n"
         "%%\n"
         "\n"
         "%%\n"
         "prog  : stmts                 { puts (\"accepted program\"); } ;\n"
         "stmts : | stmts stmt ';' ;\n"
         "stmt  : print expr            { puts (\"print\"); }\n"
         "      | ID '=' expr           { puts (\"assign\"); }\n"
         "      | error                 { puts (\"error statement\"); } ;\n"
         "expr  : NUM | ID ;\n"
         "%%\n"
         ,
         {
             {"print + ; ID = NUM ; print NUM ; print NUM ;", "error statement\nerror statement\nassign\nprint\nprint\naccepted program\n", {1}, 0, 1},
             {"; ; print NUM ;", "error statement\nerror statement\nprint\naccepted program\n", {1}, 0, 1},
             {"print NUM NUM ; print ID ;", "print\nerror statement\nerror statement\nprint\naccepted program\n", {1}, 0, 1},
             {"ID = NUM", "assign\nerror statement\n", {1}, 1, 1},
             {"print ID = ; ID = NUM ;", "print\nerror statement\nerror statement\nassign\naccepted program\n", {1}, 0, 1},
         }},
        {"list_item",
         "#include <stdio.h>\n"
         "%%\n"
         "\n"
         "%%\n"
         "list : | list item ;\n"
         "item : x { puts (\"x\"); } | error { puts (\"error\"); } ;\n"
         "%%\n"
         ,
         {
             {"x x", "x\nx\n", {}, 0, 0},
             {"x ; ; x", "x\nerror\nerror\nerror\nx\n", {1}, 0, 1},
             {"; ;", "error\nerror\nerror\n", {1}, 0, 1},
         }},
        {"nested",
         "#include <stdio.h>\n"
         "%%\n"
         "\n"
         "%%\n"
         "prog  : block                 { puts (\"accepted\"); } ;\n"
         "block : '{' stmts '}'         { puts (\"block\"); } ;\n"
         "stmts : | stmts stmt ;\n"
         "stmt  : ID ';'                { puts (\"stmt\"); }\n"
         "      | block\n"
         "      | error ';'             { puts (\"bad stmt\"); }\n"
         "      | '{' error '}'         { puts (\"bad block\"); } ;\n"
         "%%\n"
         ,
         {
             {"{ ID ; { ID ; } }", "stmt\nstmt\nblock\nblock\naccepted\n", {}, 0, 0},
             {"{ ID ID ; { ID } ID ; }", "bad stmt\nbad stmt\nblock\n", {1, 1}, 1, 1},
             {"{ { ID ID } ID ; }", "bad stmt\nblock\n", {1}, 1, 1},
             {"{ ; { ; } }", "bad stmt\nbad block\nblock\naccepted\n", {1}, 0, 1},
             {"{ ID ; { ID ; ID }", "stmt\nstmt\n", {1}, 1, 1},
         }},
        {"macros",
         "#include <stdio.h>\n"
         "%%\n"
         "\n"
         "%%\n"
         "prog  : stmts                 { puts (\"accepted\"); } ;\n"
         "stmts : | stmts stmt ';'\n"
         "      | stmts error ';'       { ZELKO_ERROK; puts (\"recovered\"); } ;\n"
         "stmt  : print NUM             { puts (\"print\"); }\n"
         "      | ID '=' NUM            { puts (\"assign\"); }\n"
         "      | quit                  { puts (\"bye\"); ZELKO_ACCEPT; }\n"
         "      | stop                  { puts (\"stopped\"); ZELKO_ABORT; }\n"
         "      | print error           { ZELKO_CLEARIN; puts (\"bad print\"); } ;\n"
         "%%\n"
         ,
         {
             {"ID ; ID ; print NUM ;", "recovered\nrecovered\nprint\naccepted\n", {1, 1}, 0, 1},
             {"ID = NUM ; = ; NUM ; print NUM ;", "assign\nrecovered\nrecovered\nprint\naccepted\n", {1, 1}, 0, 1},
             {"print NUM ; quit ; print NUM ;", "print\nbye\n", {}, 0, 0},
             {"ID ; quit ; print", "recovered\nbye\n", {1}, 0, 0},
             {"print NUM ; stop ; print NUM ;", "print\nstopped\n", {}, 1, 1},
             {"print ID ; print NUM ;", "bad print\nprint\naccepted\n", {1}, 0, 1},
             {"print ID ID ID ; print NUM ;", "bad print\nrecovered\nprint\naccepted\n", {1}, 0, 1},
         }},
        {"no_error_rule",
         "#include <stdio.h>\n"
         "%%\n"
         "\n"
         "%%\n"
         "prog  : stmts                 { puts (\"accepted\"); } ;\n"
         "stmts : | stmts stmt ';' ;\n"
         "stmt  : print expr            { puts (\"print\"); }\n"
         "      | ID '=' expr           { puts (\"assign\"); } ;\n"
         "expr  : NUM | ID | expr '+' NUM ;\n"
         "%%\n"
         ,
         {
             {"ID = NUM ; print ID + NUM ;", "assign\nprint\naccepted\n", {}, 0, 0},
             {"ID = NUM ;\nprint ID ID ; ID = NUM ;", "assign\nprint\n", {2}, 1, 1},
             {"ID = NUM", "assign\n", {1}, 1, 1},
             {"print NUM ; ; print NUM ;", "print\naccepted\n", {1}, 1, 1},
             {"ID = NUM ; ID = NUM + ID ;", "assign\n", {1}, 1, 1},
         }},
        {"calc",
         "",
         {
             {"LETTER = DIGIT _NEWLINE_ LETTER + DIGIT _NEWLINE_", "", {}, 0, 0},
             {"DIGIT + _NEWLINE_ DIGIT _NEWLINE_", "", {1}, 0, 1},
             {"DIGIT + _NEWLINE_\nDIGIT DIGIT ) _NEWLINE_\nLETTER _NEWLINE_", "", {1, 2}, 0, 1},
             {"( DIGIT _NEWLINE_\n= DIGIT _NEWLINE_\nDIGIT * * DIGIT _NEWLINE_", "", {1, 3}, 0, 1},
             {"DIGIT + + + _NEWLINE_ DIGIT _NEWLINE_ ) _NEWLINE_", "", {1, 1}, 0, 1},
             {"LETTER = = DIGIT", "", {1}, 1, 1},
             {"DIGIT _NEWLINE_ ) ) DIGIT _NEWLINE_ DIGIT _NEWLINE_", "", {1}, 0, 1},
         }},
    };
    return all;
}

// Found by googletest through the argument's namespace, so it must stay in the same one as the
// struct. Failure messages then show the short name, where the default would dump the bytes of the
// object.
void PrintTo(const recovery_grammar& g, std::ostream* out) { *out << g.name; }

std::vector<int> report_lines(const std::string& err) {
    // Static, so the pattern is compiled once and not for every case. Its one group holds the
    // digits that std::stoi reads below.
    static const std::regex report("line ([0-9]+): syntax error");
    std::vector<int> lines;
    // The default-constructed iterator marks the end of the matches.
    for (std::sregex_iterator it(err.begin(), err.end(), report), end; it != end; ++it)
        lines.push_back(std::stoi((*it)[1].str()));
    return lines;
}

class runtime_recovery_as_bison : public ::testing::TestWithParam<recovery_grammar> {};

// For each of four table packings the same grammar goes through generator, compiler and all its
// cases, and each packing must give the same results. A failed generation or build ends the test
// of this grammar, as there would be no fresh parser to run; a failed case does not keep the later
// ones from running.
TEST_P(runtime_recovery_as_bison, prints_and_reports_what_bison_does) {
    const recovery_grammar& g = GetParam();
    scratch_dir dir;
    std::string grammar = g.grammar;
    if (grammar.empty()) {
        grammar = read_file(corpus_grammar("calc.zy"));
        // Unlike the corpus tests, this one fails and does not skip when calc.zy gives no text:
        // every case of calc depends on that grammar.
        ASSERT_FALSE(grammar.empty());
    }
    // Written once, before the loop: the packing changes only the command line, never the grammar.
    write_file("g.zy", grammar);
    // the tables packed at start-up, packed by the generator (-p), as code
    // (-f), and three states as code, the rest through the table loop (-f3)
    for (const char* packing : {"", "-p", "-f", "-f3"}) {
        // Names the packing in each failure message, as the same cases run four times.
        SCOPED_TRACE(packing);
        std::vector<std::string> args{"parser.c"};
        // The empty packing stands for no option; pushing it would hand zelko an empty argument.
        if (*packing) args.push_back(packing);
        std::string console;
        ASSERT_EQ(generate_parser("g.zy", args, &console), 0) << console;
        // The first build is enough here, since the cases are about behaviour and not about
        // warnings. The sanitizers watch the parser's stack and tables while recovery pops and
        // shifts, and -fno-sanitize-recover=all makes undefined behaviour end the program, where
        // it would otherwise print a message and run on.
        ASSERT_EQ(compile_parser(c_builds().front(), "parser.c", "parser",
                                 "-g -fsanitize=address,undefined -fno-sanitize-recover=all"),
                  "");
        // Each case is a new process, so no error count or stack is left over from the case
        // before.
        for (const recovery_case& c : g.cases) {
            SCOPED_TRACE(c.input);
            program_run run = run_program("parser", c.input);
            EXPECT_EQ(run.out, c.out);
            // The full error output is shown on failure, because the line numbers alone do not
            // tell which token was refused.
            EXPECT_EQ(report_lines(run.err), c.report_lines) << run.err;
            // Also catches a recovery that loops for ever: the time limit in run_program ends it
            // with a status that is neither 0 nor 1.
            EXPECT_EQ(run.status, c.status);
        }
    }
}

// The lambda puts the grammar's name at the end of the test name in place of an index, so a single
// grammar can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(grammars, runtime_recovery_as_bison, ::testing::ValuesIn(recovery_grammars()),
                         [](const ::testing::TestParamInfo<recovery_grammar>& info) { return info.param.name; });

}  // namespace
}  // namespace zelko::test

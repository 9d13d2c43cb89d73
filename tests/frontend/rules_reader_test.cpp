/*
 * Runs read_rules on rules sections held in memory and compares the grammar lines, action cases,
 * printed reports and unread bytes. read_section is the common path: it resets the global run and
 * lexer, applies settings, feeds the text through a memory stream, and gathers two temporary files
 * and the captured stdout into a `reading`. The globals `state` and `lexer` keep the values of the
 * latest call, so checks on them must come before the next one. Expected texts are exact, down to
 * single blanks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontend/lexer.h"
#include "frontend/rules_reader.h"
#include "support/run.h"
#include "support/text_file.h"

using namespace zelko;

namespace {

// The flush and rewind are needed between writing a stream and reading it back.
std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    // `c` is an int so that the byte 0xFF is not taken for EOF.
    for (int c; (c = std::getc(f)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

// What one call of read_rules made of a rules section.
struct reading {
    // One line for each alternative: the rule's name, then its symbols, each followed by a blank,
    // or "EpsiloN" when there are none.
    std::string gram;
    std::string cases;    // sa.tmp as the reader wrote it (no head or tail)
    std::string printed;
    std::string unread;   // what is left on the stream
    bool exited = false;  // ended through zelko_exit
    // Stays empty when the run exits, since the exception skips the assignment.
    rule_annotations annotations;
};

// The settings are applied after reset_run, so the reset cannot undo them. The output is collected
// after the try block, which lets tests check what was written and printed before an exit too.
reading read_section(const std::string& rules, bool exit_on_error = false, int version = 0) {
    reset_run();
    reset_lexer();
    settings.exit_on_error = exit_on_error;
    settings.version = version;
    // fmemopen wants a writable pointer, and the buffer must outlive the stream; `held` is
    // declared before `in` and so is destroyed after it.
    std::string held = rules;
    file_ptr in(fmemopen(held.data(), held.size(), "r"));
    file_ptr gram(std::tmpfile()), sa(std::tmpfile());
    attach_lexer(in.get());
    reading r;
    testing::internal::CaptureStdout();
    try {
        r.annotations = read_rules(gram.get(), sa.get());
    } catch (const exit_request& e) {
        // Only status 2 counts as the expected exit; an exit with another status leaves `exited`
        // false.
        r.exited = e.code == 2;
    }
    r.printed = testing::internal::GetCapturedStdout();
    r.gram = contents(gram.get());
    r.cases = contents(sa.get());
    // Starts at the first byte the lexer did not take, which may be a character it refused.
    for (int c; (c = std::getc(in.get())) != EOF;) r.unread.push_back(static_cast<char>(c));
    return r;
}

// The action of an alternative that has none of its own, $$ = $1, written for empty alternatives
// too. It brings its own closing brace, and its spacing differs from a copied action, where "$$"
// becomes "sym_value0[0] " with a blank after it.
const std::string default_action = "sym_value0[0] = sym_value0[1];  }\n   break;\n";

std::string with_default(int n) { return "case " + std::to_string(n) + " : \n{" + default_action; }

// `cases` is a std::string because it is put together from with_default and with_action.
struct rules_case {
    const char* rules;
    const char* gram;
    std::string cases;
};

// Cases are numbered from 0 across all rules, in step with the grammar lines: the first table
// entry has two alternatives for e and one for t, giving cases 0, 1 and 2. Quotes are dropped in
// the grammar, so 'if' and if come out as the same word.
TEST(RulesReader, GrammarLinesAndCases) {
    const rules_case table[] = {
        {"e : e '+' t { $$ = $1; } | t ;\nt : x ;\n", "e e + t \ne t \nt x \n",
         "case 0 : \n{ sym_value0[0]  = sym_value0[1] ; }\n   break;\n" + with_default(1) + with_default(2)},
        {"x : ;", "x EpsiloN\n", with_default(0)},
        {"a : b | | c ;", "a b \na EpsiloN\na c \n", with_default(0) + with_default(1) + with_default(2)},
        {"a : b { if (x) { y(); } } ;", "a b \n", "case 0 : \n{ if (x) { y(); } }\n   break;\n"},
        {"a : b c { $$ = $2; } ;", "a b c \n", "case 0 : \n{ sym_value0[0]  = sym_value0[2] ; }\n   break;\n"},
        {"a : 'if' if '\\n' 'x1' ;", "a if if _NEWLINE_ x1 \n", with_default(0)},
        {"// note\na : // c\n b ;", "a b \n", with_default(0)},
        {"s : a ; t : b | c ; u : ;", "s a \nt b \nt c \nu EpsiloN\n",
         with_default(0) + with_default(1) + with_default(2) + with_default(3)},
        {"", "", ""},
    };
    for (const rules_case& c : table) {
        reading r = read_section(c.rules);
        EXPECT_EQ(r.gram, c.gram) << c.rules;
        EXPECT_EQ(r.cases, c.cases) << c.rules;
        EXPECT_EQ(r.printed, "") << c.rules;
    }
}

// `action` is the copied text between the braces, with its own blanks; the braces are added here.
std::string with_action(int n, const std::string& action) {
    return "case " + std::to_string(n) + " : \n{" + action + "}\n   break;\n";
}

// C comments between tokens, rules that end where the next "name :" begins.
TEST(RulesReader, CommentsAndRulesWithoutSemicolon) {
    const rules_case table[] = {
        {"/* head */ a /**/ : /* x\n y */ b /***/ ; /* tail */", "a b \n", with_default(0)},
        {"a : b c\nd : e ;", "a b c \nd e \n", with_default(0) + with_default(1)},
        {"a : b | c d : e f : ;", "a b \na c \nd e \nf EpsiloN\n",
         with_default(0) + with_default(1) + with_default(2) + with_default(3)},
        {"a : b { x; }\nc /* left side */ : ;", "a b \nc EpsiloN\n", with_action(0, " x; ") + with_default(1)},
    };
    // Without a semicolon the reader sees that a rule has ended only when ":" follows a name. In
    // "a : b | c d : e f : ;" the name d therefore goes to the next rule and not to the
    // alternative "a c". A comment between the name and its ":" must not hide this.
    for (const rules_case& c : table) {
        reading r = read_section(c.rules);
        EXPECT_EQ(r.gram, c.gram) << c.rules;
        EXPECT_EQ(r.cases, c.cases) << c.rules;
        EXPECT_EQ(r.printed, "") << c.rules;
        EXPECT_FALSE(state.error_seen) << c.rules;
    }
}

// A mid-rule action becomes the action of "$@k" with one empty alternative,
// written right after the alternative that holds it. "$i" counts the symbols
// before the action and reads them below the empty rule's own value.
TEST(RulesReader, MidRuleActions) {
    // An action is a mid-rule one only if something follows it in its alternative, so in "{ P } {
    // Q } { R }" just R keeps the alternative's own case. The alternative takes its case number
    // first: B is case 0 although A is read before it. With x and y ahead of the action, $1 is 2
    // below and $2 is 1 below. In a later action the mid-rule part counts as a symbol, which makes
    // c in the first entry $3.
    const rules_case table[] = {
        {"a : b { $$ = $1; } c { $$ = $2 + $3; } ;", "a b $@1 c \n$@1 EpsiloN\n",
         with_action(0, " sym_value0[0]  = sym_value0[2]  + sym_value0[3] ; ") +
             with_action(1, " sym_value0[0]  = ZELKO_VALUE_BELOW(1) ; ")},
        {"a : { A } { B } | x y { C $1 $2 } z ; b : w ;",
         "a $@1 \n$@1 EpsiloN\na x y $@2 z \n$@2 EpsiloN\nb w \n",
         with_action(0, " B ") + with_action(1, " A ") + with_default(2) +
             with_action(3, " C ZELKO_VALUE_BELOW(2)  ZELKO_VALUE_BELOW(1)  ") + with_default(4)},
        {"a : x { P } { Q } { R } ;", "a x $@1 $@2 \n$@1 EpsiloN\n$@2 EpsiloN\n",
         with_action(0, " R ") + with_action(1, " P ") + with_action(2, " Q ")},
    };
    for (const rules_case& c : table) {
        reading r = read_section(c.rules);
        EXPECT_EQ(r.gram, c.gram) << c.rules;
        EXPECT_EQ(r.cases, c.cases) << c.rules;
        EXPECT_EQ(r.printed, "") << c.rules;
    }
    // Only b stands before the first action, so $2 is out of its range. $3 in the last action is
    // valid, because b, the mid-rule part and c make three, and so there is a single report.
    reading range = read_section("a : b { $2 } c { $3 } ;");
    EXPECT_EQ(range.printed, "[ZELKO] Error in line 1 for token 'RVALUE' and its value '2'\n"
                             "        => Expecting a value number up to 1\n");
}

// "%prec" and its symbol leave no trace in the grammar line, even in the middle of an alternative:
// the third one comes out as "e e e".
TEST(RulesReader, PrecNamesTheAlternativesPrecedenceSymbol) {
    reading r = read_section("e : '-' e %prec UMINUS\n  | e '+' e %prec '+' { x; }\n  | e %prec '\\n' e\n  | x ;");
    EXPECT_EQ(r.gram, "e - e \ne e + e \ne e e \ne x \n");
    EXPECT_EQ(r.printed, "");
    // Entries exist only for alternatives with "%prec", so case 3 has none. `kind` and `name` are
    // the scanner's token kind and text, and `line` is counted from 1 in the rules text.
    const struct {
        int case_number;
        const char* kind;
        const char* name;
        int line;
    } expected[] = {{0, "ID", "UMINUS", 1}, {1, "SYMBOLS", "+", 2}, {2, "ACONTROL", "_NEWLINE_", 3}};
    ASSERT_EQ(r.annotations.precedences.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const prec_annotation& p = r.annotations.precedences[i];
        EXPECT_EQ(p.case_number, expected[i].case_number);
        EXPECT_EQ(p.kind, expected[i].kind);
        EXPECT_EQ(p.name, expected[i].name);
        EXPECT_EQ(p.line, expected[i].line);
    }
}

// The number becomes part of the array's name, both in copied actions and in the default one.
TEST(RulesReader, VersionNumberInTheValueArray) {
    reading r = read_section("a : b { $$ = $1; } | ;", false, 7);
    EXPECT_EQ(r.cases, "case 0 : \n{ sym_value7[0]  = sym_value7[1] ; }\n   break;\n"
                       "case 1 : \n{sym_value7[0] = sym_value7[1];  }\n   break;\n");
}

// Actions are C: literals and comments are copied whole and their braces and
// dollar signs are left alone.
TEST(RulesReader, ActionsAreCopiedAsCCode) {
    struct action_case {
        std::string action;  // the text after "{" up to the closing "}"
        std::string copied;
    } table[] = {
        {" $$ = c - '0'; ", " sym_value0[0]  = c - '0'; "},
        {" if (c == '{') n++; ", " if (c == '{') n++; "},
        {" s = \"}\\\\\"; t = \"\\\"{\"; ", " s = \"}\\\\\"; t = \"\\\"{\"; "},
        {" /* } $1 */ x = 1; // } $$\n", " /* } $1 */ x = 1; // } $$\n"},
        {" puts(\"$$ $1\"); '$'; ", " puts(\"$$ $1\"); '$'; "},
        {" $$=$01+$1;$x $", " sym_value0[0] =sym_value0[1] +sym_value0[1] ;$x $"},
        {" caf\xc3\xa9 \x01 %% ", " caf\xc3\xa9 \x01 %% "},
        {" { { } } ", " { { } } "},
        {" a = 'x\n", " a = 'x\n"},  // a quote left open ends with its line
    };
    // The braces around the action are added here, so a brace miscounted inside a literal or
    // comment would end the copy too early or too late. "$01" is read as the number 1, while "$x"
    // and a lone "$" are copied as they stand. The open quote in the last entry must end at its
    // newline, or the closing brace would be taken as part of the literal.
    for (const action_case& c : table) {
        reading r = read_section("a : b {" + c.action + "} ;");
        EXPECT_EQ(r.cases, "case 0 : \n{" + c.copied + "}\n   break;\n") << c.action;
        EXPECT_EQ(r.printed, "") << c.action;
    }
}

TEST(RulesReader, ActionLinesCountForTheScannerAndTheErrorReports) {
    reading r = read_section("a : b { x;\n /* \n */ s = \"\";\n} 12\nb : c ;");
    EXPECT_EQ(r.printed, "[ZELKO] Error in line 4 for token 'NUMBER' and its value '12'\n        => Expecting ';'\n");
    EXPECT_EQ(lexer.lexer_line, 5);
}

// Has no field for the cases; the grammar lines show how much of the input was still used after
// the error.
struct error_case {
    const char* rules;
    const char* gram;
    const char* printed;
};

// After an error the started alternative is still written, so "a b ;" leaves "a EpsiloN", and
// later rules are read normally. At the end of input the kind prints as "(null)" and the value is
// the text of the last token, because the scanner keeps it. Wrong value numbers do not stop the
// copying of an action: $3 and $12 are both reported. A "%%" inside an unfinished rule is an error
// and not the end of the rules.
TEST(RulesReader, SyntaxErrorsAreReportedAndReadingGoesOn) {
    const error_case table[] = {
        {"a b ;", "a EpsiloN\n",
         "[ZELKO] Error in line 1 for token 'ID' and its value 'b'\n        => Expecting ':'\n"},
        {"'x' : b ;", "x b \n",
         "[ZELKO] Error in line 1 for token 'CHARS' and its value 'x'\n        => Expecting an ID\n"},
        {"a : b %% c : d ;", "a b \nc d \n",
         "[ZELKO] Error in line 1 for token 'ZONE' and its value '%%'\n        => Expecting ';'\n"},
        {"a : b", "a b \n", "[ZELKO] Error in line 1 for token '(null)' and its value 'b'\n        => Expecting ';'\n"},
        {"\n\na", "a EpsiloN\n",
         "[ZELKO] Error in line 3 for token '(null)' and its value 'a'\n        => Expecting ':'\n"
         "[ZELKO] Error in line 3 for token '(null)' and its value 'a'\n        => Expecting ';'\n"},
        {"a : b { x = 1;\n", "a b \n",
         "[ZELKO] Error in line 2 for token '(null)' and its value '{'\n        => Expecting ';'\n"},
        {"a : b c { $$ = $3 + $12; } ;", "a b c \n",
         "[ZELKO] Error in line 1 for token 'RVALUE' and its value '3'\n        => Expecting a value number up to 2\n"
         "[ZELKO] Error in line 1 for token 'RVALUE' and its value '12'\n        => Expecting a value number up to 2\n"},
        {"a : { $1 } ;", "a EpsiloN\n",
         "[ZELKO] Error in line 1 for token 'RVALUE' and its value '1'\n        => Expecting a value number up to 0\n"},
        {"a : 'b' : ;", "a b \n; EpsiloN\n",  // only a name and ":" start a rule
         "[ZELKO] Error in line 1 for token 'SYMBOL' and its value ':'\n        => Expecting ';'\n"
         "[ZELKO] Error in line 1 for token 'SYMBOL' and its value ';'\n        => Expecting an ID\n"
         "[ZELKO] Error in line 1 for token '(null)' and its value ';'\n        => Expecting ':'\n"
         "[ZELKO] Error in line 1 for token '(null)' and its value ';'\n        => Expecting ';'\n"},
        {"a : b %prec ; c : d %prec x %prec y ;", "a b \nc d \n",
         "[ZELKO] Error in line 1 for token 'SYMBOL' and its value ';'\n        => Expecting a symbol after %prec\n"
         "[ZELKO] Error in line 1 for token 'PREC' and its value '%prec'\n        => Expecting one %prec in an alternative\n"},
        {"a : b ;\n/* open\n", "a b \n",
         "[ZELKO] Error in line 2 for token 'SYMBOL' and its value '/*'\n        => Expecting the end of the comment\n"},
        // $0, $-1 and $<type>1 are yacc's values outside the rule and typed values.
        {"a : b c { $$ = $0; } ;", "a b c \n",
         "[ZELKO] Error in line 1 for token 'RVALUE' and its value '0'\n"
         "        => Expecting a value number from 1 to 2\n"},
        {"a : b\n { $$ = $00; } ;", "a b \n",
         "[ZELKO] Error in line 2 for token 'RVALUE' and its value '00'\n"
         "        => Expecting a value number from 1 to 1\n"},
        {"a : b { $$ = $-1; } ;", "a b \n",
         "[ZELKO] Error in line 1 for token 'NUMBER' and its value '-1'\n"
         "        => Expecting a value number from 1 to 1\n"},
        {"a : b { $$ = $<type>1; } ;", "a b \n",
         "[ZELKO] Error in line 1 for token 'SYMBOL' and its value '<'\n"
         "        => Expecting a value number from 1 to 1\n"},
        {"a : b { $$ = $-x; } ;", "a b \n",
         "[ZELKO] Error in line 1 for token 'SYMBOL' and its value '-'\n"
         "        => Expecting a value number from 1 to 1\n"},
    };
    for (const error_case& c : table) {
        reading r = read_section(c.rules);
        EXPECT_EQ(r.gram, c.gram) << c.rules;
        EXPECT_EQ(r.printed, c.printed) << c.rules;
        // The reader returns normally after these errors, so this flag is what tells its caller
        // that the section was faulty.
        EXPECT_TRUE(state.error_seen) << c.rules;
    }
}

// "EpsiloN" stands for the empty alternative in "gram.tmp", and a rule for
// "error" would be dropped with the error symbol: both end the run at once.
TEST(RulesReader, ReservedSymbolNames) {
    // The name is refused on either side of the ":" and also in quotes, but "error" only as the
    // name of a rule, even when valid rules come before it.
    const struct {
        const char* rules;
        const char* name;
    } table[] = {
        {"a : EpsiloN ;", "EpsiloN"},     {"a : b 'EpsiloN' ;", "EpsiloN"}, {"EpsiloN : b ;", "EpsiloN"},
        {"error : y ;", "error"},         {"s : x ;\nerror : y ;", "error"},
    };
    for (const auto& c : table) {
        reading r = read_section(c.rules);
        EXPECT_TRUE(r.exited) << c.rules;
        EXPECT_EQ(r.printed, std::string("[ZELKO] Error: the symbol name ") + c.name + " is reserved.\n") << c.rules;
    }
    // "error" may stand on the right side, the comparison heeds upper and lower case, and words
    // inside an action are not symbols.
    for (const char* fine : {"a : error b ;", "a : epsilon Error ERROR ;", "a : b { EpsiloN = error; } ;"}) {
        reading r = read_section(fine);
        EXPECT_FALSE(r.exited) << fine;
        EXPECT_EQ(r.printed, "") << fine;
    }
}

// The number is unexpected, but the alternative before it has already begun and keeps its case.
// Grammar lines and cases must stay equal in number, or the rules after the error would run the
// wrong actions.
TEST(RulesReader, EveryStartedAlternativeGetsItsCase) {
    reading r = read_section("a : b { x; } 12 d : e ;");
    EXPECT_EQ(r.gram, "a b \nd e \n");
    EXPECT_EQ(r.cases, "case 0 : \n{ x; }\n   break;\n" + with_default(1));
}

// With this setting the first error is printed and then ends the run, so nothing is reported for
// "c d ;".
TEST(RulesReader, ExitOnErrorEndsAtTheFirstError) {
    reading r = read_section("a b ; c d ;", true);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.printed, "[ZELKO] Error in line 1 for token 'ID' and its value 'b'\n        => Expecting ':'\n");
    // An error found while an action is being copied ends the run as well: no symbol precedes it,
    // so $1 is out of range.
    reading range = read_section("a : { $$ = $1; } ;", true);
    EXPECT_TRUE(range.exited);
}

// A character the lexer cannot read ends the rules; the run is marked as failed.
TEST(RulesReader, UnknownCharacterEndsTheRulesAsAnError) {
    // The bad byte has eight characters before it in both inputs, so one report text serves for
    // both.
    const std::string report = "[LEXER] Unknown token: \x01\n        at line 1 column 8\n";
    reading between = read_section("a : b ; \x01 c : d ;");
    EXPECT_EQ(between.gram, "a b \n");
    EXPECT_EQ(between.printed, report);
    EXPECT_EQ(between.unread, "\x01 c : d ;");
    EXPECT_TRUE(state.error_seen);

    // The scanner leaves the bad byte on the stream, so each further attempt to read a token
    // reports it again: once where the alternative is cut off, and once more after the missing ';'
    // is reported. The value ' ' is the blank scanned just before.
    reading inside = read_section("a : b c \x01 ;");
    EXPECT_EQ(inside.gram, "a b c \n");
    EXPECT_EQ(inside.printed, report + "[ZELKO] Error in line 1 for token '(null)' and its value ' '\n        => Expecting ';'\n" +
                                  report);
}

// What follows the "%%" is left for whoever reads the stream next, including the rest of its line.
// A "%%" inside an action is plain C text and does not end the rules.
TEST(RulesReader, StopsRightAfterTheZoneThatEndsTheRules) {
    const struct {
        const char* rules;
        const char* unread;
    } table[] = {
        {"a : b ; %% rest\nmore\n", " rest\nmore\n"},
        {"%%\n", "\n"},
        {"a : b { %% } ;\n%%", ""},
    };
    for (const auto& c : table) {
        reading r = read_section(c.rules);
        EXPECT_EQ(r.unread, c.unread) << c.rules;
        EXPECT_FALSE(state.error_seen) << c.rules;
    }
}

// Sets up its own streams because read_section has no parameter for the verbose setting. Each rule
// is named once, in input order, even if it has just an empty alternative.
TEST(RulesReader, VerboseNamesEachRule) {
    reset_run();
    std::string held = "a : b ; c : ;";
    file_ptr in(fmemopen(held.data(), held.size(), "r"));
    file_ptr gram(std::tmpfile()), sa(std::tmpfile());
    reset_lexer();
    attach_lexer(in.get());
    // Set after reset_run, so that the reset cannot undo it.
    settings.verbose = true;
    testing::internal::CaptureStdout();
    read_rules(gram.get(), sa.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ZELKO] Processing : a \n[ZELKO] Processing : c \n");
}

}  // namespace

// The tables, the table file and the items dump of small grammars, byte for
// byte, from a whole run of the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "lr_table_driver.h"
#include "run_grammar.h"
#include "s_to_a_tables.h"
#include "test_support.h"

using namespace zelko::test;

namespace {

// The text between `head` and the next "0 };" (the terminator), or "<missing>".
std::string array_body(const std::string& text, const std::string& head) {
    auto at = text.find(head);
    if (at == std::string::npos) return "<missing>";
    at += head.size();
    // The search starts behind the head, so an earlier array's terminator cannot match. What
    // stands before the terminator on its line, such as the blank after the last comma, stays in
    // the result, and the callers expect it there.
    auto end = text.find("0 };\n", at);
    return end == std::string::npos ? "<unterminated>" : text.substr(at, end - at);
}

// Only the first occurrence is exchanged. When `from` does not occur, the text comes back
// unchanged, so a fragment that no longer fits shows up as a difference in the caller's
// comparison.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The entries are pairs of symbol and action for a grammar of three states, whose GOTO_BASE is 13
// and ACC -13. {1, 14} is the goto on S to state 14 - 13 = 1, {2, 2} shifts a into state 2, {3,
// -13} accepts at I_REM and {3, -1} reduces by rule 1. The text must match a stretch of
// s_to_a_lrp_tab exactly, as the table-file test cuts it out.
const std::string s_to_a_in_source_table =
    "#define PARSING_TABLE parsing_table0\n"
    "int parsing_table0[][2] = {\n"
    "{1, 14}, {2, 2}, {3, -13}, {3, -1}, 0 };\n";

TEST(WorkedExample, SToAGivesTheWholeTableText) {
    scratch_dir dir;
    generated_run run = generate(grammar_file("", s_to_a_rules));
    EXPECT_EQ(run.lrp_tab, s_to_a_lrp_tab) << run.console;
    // "lrp.tmp", kept by -k, is the tail that was appended.
    std::string tail = read_file("lrp.tmp");
    // An empty tail would equal an empty suffix, so the comparison below would prove nothing
    // without this check.
    EXPECT_FALSE(tail.empty());
    // The minimum keeps the subtraction from wrapping around when the tail is longer than the
    // table text. The whole text is then compared with the tail and the test fails normally
    // instead of throwing from substr.
    EXPECT_EQ(run.lrp_tab.substr(run.lrp_tab.size() - std::min(tail.size(), run.lrp_tab.size())), tail);
}

// With -h the entries move to a file of their own and lrp.tab gets macros that describe that file.
// The expected text is built from the one without -h, so everything outside the replaced block
// must stay the same.
TEST(WorkedExample, TableFileTakesTheEntriesOutOfTheSource) {
    struct table_file_case {
        std::vector<std::string> options;
        std::string file_name;
        std::string version;
    };
    // The version number goes into the table file's name as well as into the generated names, so
    // -s7 gives lalr7.tbl.
    const table_file_case cases[] = {{{"-h"}, "lalr0.tbl", "0"}, {{"-h", "-s7"}, "lalr7.tbl", "7"}};
    for (const auto& c : cases) {
        scratch_dir dir;
        generated_run run = generate(grammar_file("", s_to_a_rules), c.options);
        // The file has one entry to a line, symbol then action, without the braces and without the
        // terminator that ends the array in the source.
        EXPECT_EQ(read_file(c.file_name), "1 14\n2 2\n3 -13\n3 -1\n") << c.file_name;
        // PARSING_TABLE_SIZE counts the four entries and leaves out the terminator. Each entry is
        // two numbers, hence the array [4][2].
        std::string expected = replaced(s_to_a_lrp_tab, s_to_a_in_source_table,
                                        "#define GEN_PARSING_TABLE 1\n"
                                        "#define PARSING_TABLE_FILE \"" + c.file_name + "\"\n"
                                        "#define PARSING_TABLE_SIZE 4\n"
                                        "int huge PARSING_TABLE[4][2];\n"
                                        // FNV-1a over the eight numbers' bytes, low byte first
                                        "#define PARSING_TABLE_FINGERPRINT 0xcd01511eUL\n");
        // This condition also keeps the loop below finite: with version "0" the replacement would
        // equal the text searched for and be found again at the same position forever.
        if (c.version != "0") {
            // Every generated name carries the version number instead of 0.
            for (const char* name : {"semantic_action", "lookup_table", "gotos", "get_symbols", "zelko_error",
                                     "zelko_lexer", "pstack_pop", "pstack_push", "new_pa_stack_link",
                                     "parsing_stack_link", "pstack_top", "acc", "table_error", "goto_base",
                                     "prod_rule_right_size", "sym_value", "prod_rule_left", "symbols",
                                     "input_rem_num", "error_symbols", "error_table_size", "state",
                                     "error_table"}) {
                // A name is renamed only between one of these leading and one of these trailing
                // characters. The leading one keeps a short name from matching the end of a longer
                // one, as "state0" would in "some_state0".
                for (const char* before : {" ", "*"})
                    for (const char* after : {"\n", " ", "[", ";"}) {
                        std::string from = before + std::string(name) + "0" + after;
                        std::string to = before + std::string(name) + c.version + after;
                        // The search goes on from the place just changed. The new text ends in 7
                        // where the old one had 0, so it cannot match there again.
                        for (auto at = expected.find(from); at != std::string::npos; at = expected.find(from, at))
                            expected.replace(at, from.size(), to);
                    }
            }
        }
        EXPECT_EQ(run.lrp_tab, expected) << c.file_name;
        // The state index still points into the entries, now kept in the file.
        if (run.lrp_tab.empty()) continue;
        std::string table_text = read_file(c.file_name);
        lr_tables tables = read_lr_tables(run.lrp_tab, &table_text);
        // Comparing text does not show that the index and the moved entries fit together. Parsing
        // the sentence "a" does, since it needs a shift, a reduction, a goto and the accept entry.
        EXPECT_EQ(run_lr(tables, token_numbers(tables, {"a"})), parse_result::accepted);
    }
}

// The blanks before many line ends belong to the expected bytes. "Dot at" falls as the dot moves
// right: Start -> S has 1 in state 0, where S is still to come, and 0 in state 1, where S has been
// read. In the transit lists the second number is the state reached, so S leads to 1 and a to 2.
const char* const s_to_a_dump =
    "\n\n"
    "______  Production rules ________________________\n"
    "   (0) Start  -> S \n"
    "   (1) S  -> a \n"
    "-------------------------------------------------\n"
    "======  Symbols  ================================\n"
    "Start 0 p0 N \n"
    "      first: a \n\n"
    "      follow: I_REM \n\n"
    "      epsilon_symbols: \n\n\n"
    "S 1 p0 N \n"
    "      first: a \n\n"
    "      follow: I_REM \n\n"
    "      epsilon_symbols: \n\n\n"
    "a 2 p0 N \n"
    "      first: a \n\n"
    "      follow: \n\n"
    "      epsilon_symbols: \n\n\n"
    "I_REM 3 p0 N \n"
    "      first: I_REM \n\n"
    "      follow: \n\n"
    "      epsilon_symbols: \n\n\n"
    "EpsiloN 4 p0 N \n"
    "      first: EpsiloN \n\n"
    "      follow: \n\n"
    "      epsilon_symbols: \n\n\n"
    "\n"
    "=================================================\n"
    "\n***** TOTAL ITEM: 3 ******\n"
    "[I 0] ................................\n"
    "   (0) Start  -> S \n"
    "      Dot at: 1 \n"
    "      look_aheads: I_REM \n"
    "      spontaneous: \n"
    "      transit: \n"
    "<S, 1, 0>  <a, 2, 1>  \n"
    "\n"
    "   (1) S  -> a \n"
    "      Dot at: 1 \n"
    "      look_aheads: \n"
    "      spontaneous: I_REM \n"
    "      transit: \n"
    "<S, 1, 0>  <a, 2, 1>  \n"
    "\n"
    "[I 1] ................................\n"
    "   (0) Start  -> S \n"
    "      Dot at: 0 \n"
    "      look_aheads: I_REM \n"
    "      spontaneous: \n"
    "      transit: \n"
    "\n"
    "\n"
    "[I 2] ................................\n"
    "   (1) S  -> a \n"
    "      Dot at: 0 \n"
    "      look_aheads: I_REM \n"
    "      spontaneous: \n"
    "      transit: \n"
    "\n"
    "\n"
    "\n***** End of Item list *****\n";

// The option -d only adds the dump: the table text must be the same as in the run without it.
TEST(WorkedExample, DumpOfSToA) {
    scratch_dir dir;
    generated_run run = generate(grammar_file("", s_to_a_rules), {"-d"});
    EXPECT_EQ(read_file("zelko.out"), s_to_a_dump) << run.console;
    EXPECT_EQ(run.lrp_tab, s_to_a_lrp_tab);
}

// E : E + E | E * E | id. States: 0 start, 1 after E, 2 after id, 3 after E +,
// 4 after E *, 5 after E + E, 6 after E * E. Symbols: E 1, + 2, * 3, id 4,
// I_REM 5; 7 states, so ACC -17 and GOTO_BASE 17.
TEST(WorkedExample, PrecedenceDecidesTheOperatorConflicts) {
    using entries = std::vector<std::pair<int, int>>;
    // One row gives the declarations, the warnings they lead to and the entries of the two states
    // that have conflicts. The other five states have none, so the loop expects the same entries
    // there for each row.
    struct precedence_case {
        const char* precedence;
        const char* conflict_lines;
        entries after_plus;   // state 5
        entries after_times;  // state 6
    };
    // A later declaration binds tighter. With both operators %left, state 5 (E + E) reduces by
    // rule 1 at + but shifts * into state 4, while state 6 (E * E) reduces by rule 2 at both. With
    // %right an operator meeting itself shifts instead: + in state 5 goes to state 3 and * in
    // state 6 to state 4.
    const precedence_case cases[] = {
        {"%left '+'\n%left '*'",
         "[ZELKO] Warning: Shift/Reduce conflit at 5 for: + => REDUCE\n"
         "[ZELKO] Warning: Shift/Reduce conflit at 5 for: * => SHIFT\n"
         "[ZELKO] Warning: Shift/Reduce conflit at 6 for: + => REDUCE\n"
         "[ZELKO] Warning: Shift/Reduce conflit at 6 for: * => REDUCE\n",
         {{5, -1}, {2, -1}, {3, 4}},
         {{5, -2}, {2, -2}, {3, -2}}},
        {"%right '+'\n%right '*'",
         "[ZELKO] Warning: Shift/Reduce conflit at 5 for: + => SHIFT\n"
         "[ZELKO] Warning: Shift/Reduce conflit at 5 for: * => SHIFT\n"
         "[ZELKO] Warning: Shift/Reduce conflit at 6 for: + => REDUCE\n"
         "[ZELKO] Warning: Shift/Reduce conflit at 6 for: * => SHIFT\n",
         {{5, -1}, {2, 3}, {3, 4}},
         {{5, -2}, {2, -2}, {3, 4}}},
        {"",  // no declarations: every conflict shifts
         "[ZELKO] Warning: Shift/Reduce conflit at 5 for: + => SHIFT\n"
         "[ZELKO] Warning: Shift/Reduce conflit at 5 for: * => SHIFT\n"
         "[ZELKO] Warning: Shift/Reduce conflit at 6 for: + => SHIFT\n"
         "[ZELKO] Warning: Shift/Reduce conflit at 6 for: * => SHIFT\n",
         {{5, -1}, {2, 3}, {3, 4}},
         {{5, -2}, {2, 3}, {3, 4}}},
    };
    for (const auto& c : cases) {
        scratch_dir dir;
        generated_run run = generate(grammar_file(c.precedence, "E : E '+' E | E '*' E | id ;"), {"-d"});
        std::string dump = read_file("zelko.out");
        // The warnings stand at the head of the dump, before the first run of underscores. The two
        // line breaks added here are the ones that open the dump of a grammar without conflicts
        // too.
        EXPECT_EQ(dump.substr(0, dump.find("______")), std::string(c.conflict_lines) + "\n\n") << c.precedence;
        ASSERT_FALSE(run.lrp_tab.empty()) << run.console;
        lr_tables t = read_lr_tables(run.lrp_tab);
        // The calls below ask for states 0 to 6, so a wrong number of states has to end the test
        // here.
        ASSERT_EQ(t.states.size(), 7u);
        EXPECT_EQ(t.acc, -17);
        EXPECT_EQ(t.goto_base, 17);
        // A goto is GOTO_BASE plus the next state: 18 is 17 + 1. A plain positive number is a
        // shift, so id leads to state 2.
        EXPECT_EQ(t.state_entries(0), (entries{{1, 18}, {4, 2}}));
        EXPECT_EQ(t.state_entries(1), (entries{{5, -17}, {2, 3}, {3, 4}}));
        // After id each look-ahead reduces by rule 3. The entry for I_REM comes first although its
        // symbol number is the highest, and the comparison depends on that order.
        EXPECT_EQ(t.state_entries(2), (entries{{5, -3}, {2, -3}, {3, -3}}));
        // States 3 and 4 differ only in where E leads: 22 is 17 + 5 and 23 is 17 + 6, the two
        // states with conflicts.
        EXPECT_EQ(t.state_entries(3), (entries{{1, 22}, {4, 2}}));
        EXPECT_EQ(t.state_entries(4), (entries{{1, 23}, {4, 2}}));
        EXPECT_EQ(t.state_entries(5), c.after_plus) << c.precedence;
        EXPECT_EQ(t.state_entries(6), c.after_times) << c.precedence;
    }
}

// The grammar does have a conflict, at + after E + E, so the silence comes from the missing -d.
// The search word is spelled as the warnings spell it.
TEST(WorkedExample, WithoutDumpNoConflictIsReportedAnywhere) {
    scratch_dir dir;
    generated_run run = generate(grammar_file("%left '+'", "E : E '+' E | id ;"));
    EXPECT_FALSE(file_exists("zelko.out"));
    EXPECT_EQ(run.console.find("conflit"), std::string::npos) << run.console;
}

// Line breaks: after every eighth table entry and state row, every fifth
// error-table row and every fourteenth error symbol.
TEST(WorkedExample, LineBreakCounters) {
    // Cases mostly come in pairs, one row or symbol below the limit and one exactly at it, so that
    // a counter off by one fails on one side.
    struct break_case {
        const char* rules;
        std::vector<std::string> options;
        const char* head;  // the array whose body is checked
        const char* body;
    };
    // For "S : a b c d" the table has seven entries and no break, and one more symbol gives the
    // eighth entry and the break behind it. The state array has nine rows, so the break falls
    // inside it. In the error table the last number is the rule, 5 or 6 for T : error, and with -h
    // the fifth row gets no break. Thirteen error symbols stay on one line, while the fourteenth
    // ends it.
    const break_case cases[] = {
        {"S : a b c d ;", {}, "int parsing_table0[][2] = {\n",
         "{1, 17}, {2, 2}, {6, -16}, {3, 3}, {4, 4}, {5, 5}, {6, -1}, "},
        {"S : a b c d e ;", {}, "int parsing_table0[][2] = {\n",
         "{1, 18}, {2, 2}, {7, -17}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, -1}, \n"},
        {"S : a b c d e f g ;", {}, "int state0[][2] = {\n",
         "{0, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, \n{9, 1}, "},
        {"S : a T | b T | c T | d T ; T : error ;", {}, "int error_table0[][4] = {\n",
         "{2, 0, 0, 5}, {3, 0, 0, 5}, {4, 0, 0, 5}, {5, 0, 0, 5}, "},
        {"S : a T | b T | c T | d T | e T ; T : error ;", {}, "int error_table0[][4] = {\n",
         "{2, 0, 0, 6}, {3, 0, 0, 6}, {4, 0, 0, 6}, {5, 0, 0, 6}, {6, 0, 0, 6}, \n"},
        {"S : a T | b T | c T | d T | e T ; T : error ;", {"-h"}, "int error_table0[][4] = {\n",
         "{2, 0, 0, 6}, {3, 0, 0, 6}, {4, 0, 0, 6}, {5, 0, 0, 6}, {6, 0, 0, 6}, "},
        {"S : error a b c d e f g h i j k l m ;", {}, "int error_symbols0[] = {\n",
         "2,3,4,5,6,7,8,9,10,11,12,13,14,"},
        {"S : error a b c d e f g h i j k l m n ;", {}, "int error_symbols0[] = {\n",
         "2,3,4,5,6,7,8,9,10,11,12,13,14,15,\n"},
        {"S : error a b c d e f g h i j k l m n ;", {}, "int error_table0[][4] = {\n", "{0, 0, 14, 1}, "},
    };
    for (const auto& c : cases) {
        scratch_dir dir;
        generated_run run = generate(grammar_file("", c.rules), c.options);
        // A head that is not found yields "<missing>", which no expected body equals, so an absent
        // array also fails here.
        EXPECT_EQ(array_body(run.lrp_tab, c.head), c.body) << c.rules << "\n" << run.console;
    }
}

}  // namespace

namespace {

// Symbol names are C string literals that hold the name exactly, and the
// whole text compiles as C.
TEST(TableText, SymbolNamesAreWrittenAsCStringLiterals) {
    scratch_dir dir;
    generated_run run = generate(grammar_file("", "S : '\"' '\\' '?" "?' '?' ;"));
    EXPECT_EQ(array_body(run.lrp_tab, "char* symbols0[][2] = {\n"),
              "     {\"S\", \"1\"},\n"
              "     {\"\\\"\", \"2\"},\n"
              "     {\"\\\\\", \"3\"},\n"
              "     {\"?\\?\", \"4\"},\n"
              "     {\"?\", \"5\"},\n"
              "     {\"I_REM\", \"6\"},\n");
    lr_tables tables = read_lr_tables(run.lrp_tab);
    // The tokens are looked up by their plain names, so this also checks that the literals read
    // back as the names they were made from.
    EXPECT_EQ(run_lr(tables, token_numbers(tables, {"\"", "\\", "??", "?"})), parse_result::accepted);
    // The table text uses PA_STACK_TYPE without defining it, so a stand-alone compilation needs
    // the typedef. The word huge is no C keyword and is defined as nothing.
    write_file("tables.c", "typedef int PA_STACK_TYPE;\n#define huge\n" + run.lrp_tab);
    std::string compiler;
    // The compiler only checks the text and writes no object file. Its messages go to standard
    // output, where they are captured for the failure report.
    EXPECT_EQ(run_command("cc -fsyntax-only tables.c 2>&1", &compiler), 0) << compiler;
}

// The only right side has no symbols, yet the array must have two elements, so that index 1
// exists.
TEST(TableText, SymValueHasRoomForTheDefaultActionOfAnEmptyAlternative) {
    scratch_dir dir;
    generated_run run = generate(grammar_file("", "S : ;"));
    EXPECT_NE(run.lrp_tab.find("PA_STACK_TYPE *sym_value0[2];\n"), std::string::npos) << run.lrp_tab;
}

// Many rules and few states: reduce codes must stay apart from ACC and
// TABLE_ERROR (the unreachable rules of U make no states).
TEST(TableText, ReduceCodesNeverMeetTheAcceptAndErrorCodes) {
    // Rule r is reduced by code -r. Here are 13 rules and 3 states, so an ACC made from the states
    // alone, -(3 + 10) = -13, would equal the reduction by rule 13. ACC must therefore lie below
    // -13, and TABLE_ERROR one below ACC.
    scratch_dir dir;
    generated_run run = generate(grammar_file("", "S : a ; U : b | c | d | e | f | g | h | i | j | k | l | m ;"));
    ASSERT_FALSE(run.lrp_tab.empty()) << run.console;
    lr_tables t = read_lr_tables(run.lrp_tab);
    const int rules = static_cast<int>(t.left.size());  // rule numbers 1 .. rules
    // This checks the premise: with fewer rules the two ranges could not meet and the test would
    // pass without showing anything.
    EXPECT_GE(rules, static_cast<int>(t.states.size()) + 10);
    EXPECT_EQ(t.goto_base, static_cast<int>(t.states.size()) + 10);
    EXPECT_LT(t.acc, -rules);
    EXPECT_EQ(t.table_error, t.acc - 1);
    EXPECT_EQ(run_lr(t, token_numbers(t, {"a"})), parse_result::accepted);
    // The token b occurs only in the unreachable U. It has a symbol number but no action in the
    // start state.
    EXPECT_EQ(run_lr(t, token_numbers(t, {"b"})), parse_result::rejected);
}

// After a dropped duplicate the later rules are renumbered; the table of case
// numbers tells the skeleton which action each rule runs.
TEST(TableText, DroppedDuplicateAddsTheActionCaseOfEveryRule) {
    struct duplicate_case {
        const char* rules;
        const char* block;  // expected right after prod_rule_left0
    };
    // Dropping the second a leaves rules 1, 2 and 3 for a, b and c. Action cases count from 0 over
    // the alternatives as written, so they map to 0, 1 and 3, and case 2 is never named. Without a
    // duplicate the block is left out.
    const duplicate_case cases[] = {
        {"S : a | b | a | c ;",
         "#define PROD_RULE_ACTION prod_rule_action0\n"
         "int prod_rule_action0[] = {\n"
         "     0,\n"
         "     1,\n"
         "     3,\n"
         "0 };\n"},
        {"S : a | b | c ;", ""},
    };
    for (const auto& c : cases) {
        scratch_dir dir;
        generated_run run = generate(grammar_file("", c.rules));
        // Both grammars end up with three rules whose left side is symbol 1, so one anchor serves
        // both cases.
        std::string after_left = "int prod_rule_left0[] = {\n     1,\n     1,\n     1,\n0 };\n";
        auto at = run.lrp_tab.find(after_left);
        ASSERT_NE(at, std::string::npos) << run.lrp_tab;
        at += after_left.size();
        // The text is cut up to the next known macro, so an unexpected table in between fails the
        // case in which nothing is expected.
        EXPECT_EQ(run.lrp_tab.substr(at, run.lrp_tab.find("#define SYMBOLS", at) - at), c.block) << c.rules;
    }
}

TEST(TableText, TableFilesThatCannotBeCreatedEndTheRun) {
    for (const char* blocked : {"lrp.tab", "lrp.tmp"}) {
        scratch_dir dir;
        // A directory with the file's name makes opening it for writing fail, whatever rights the
        // user running the test has.
        std::filesystem::create_directory(blocked);
        generated_run run = generate(grammar_file("", s_to_a_rules));
        EXPECT_EQ(run.status, 2) << blocked;
        EXPECT_NE(run.console.find(std::string("[ZELKO] Open file ") + blocked + " error.\n"), std::string::npos)
            << run.console;
    }
}

}  // namespace

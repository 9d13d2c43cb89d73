/*
 * Checks how a grammar file is cut at its "%%" lines into declarations, precedence, rules and
 * supporting code. Tests hand a grammar string to the split helper, which makes a whole run with
 * -k, reads the temporary files it leaves, and then calls the split function again directly to get
 * the declarations part of the output. Both passes write the same file names in the scratch
 * directory, so the run's files have to be read before the second pass. Expected texts are exact,
 * down to blanks and line ends, and cover syntax errors, odd bytes and very long input too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/section_split.h"
#include "frontend/lexer.h"
#include "support/run.h"
#include "support/safe_file.h"
#include "test_support.h"

using namespace zelko::test;

namespace {

// Fixed text around the generated cases in sa.tmp; a test puts only its own "case N" blocks
// between head and tail.
const std::string sa_head = "\nvoid semantic_action0 (int sa) \n   { \n   switch ( sa ) \n      { \n";
const std::string sa_tail =
    "      default:\n         printf ( \"Parsing Error: Unknown semantic action.\\n\" ); \n      };\n   };\n";

// Contents of the files of one split, not their names. The field order matters, as split() fills
// the struct by position.
struct split_files {
    std::string out, prec, gram, sa, suport;
};

// What the split alone writes to the output file: a whole run keeps its
// output only when it succeeds, and most grammars here stop it early.
std::string split_declarations(const std::string& grammar_name) {
    // The split runs inside the test process here, so state left by an earlier run has to be
    // cleared first.
    zelko::reset_run();
    zelko::reset_lexer();
    zelko::settings.keep_temps = true;
    std::string out;
    testing::internal::CaptureStdout();
    try {
        zelko::split_grammar_file(zelko::open_file(grammar_name, "r"), "out.c");
        // Read inside the try and before discard_outputs(), while the pending output still exists.
        // If the split throws exit_request, the result stays empty.
        out = read_file(zelko::output_path("out.c"));
    } catch (const zelko::exit_request&) {
    }
    // Placed after the catch so that both paths end the capture; gtest allows only one stdout
    // capture at a time.
    testing::internal::GetCapturedStdout();
    zelko::discard_outputs();
    return out;
}

// Runs with -k so the split files stay for inspection.
split_files split(const std::string& grammar, std::vector<std::string> options = {}, int* status = nullptr,
                  std::string* printed = nullptr) {
    write_file("g.y", grammar);
    std::vector<std::string> args{"g.y", "out.c", "-k"};
    args.insert(args.end(), options.begin(), options.end());
    int s = run_zelko_captured(args, printed);
    if (status) *status = s;
    split_files f{"", read_file("prec.tmp"), read_file("gram.tmp"), read_file("sa.tmp"), read_file("suport.tmp")};
    f.out = split_declarations("g.y");  // after the run's files were read: it writes them again
    return f;
}

class SectionSplit : public testing::Test {
protected:
    scratch_dir dir;
};

// A rules section with a syntax error stops the run after the split.
TEST_F(SectionSplit, FourSectionsGoToTheirFiles) {
    // The words after "%%" are dropped at the first separator but kept at the third, where the
    // supporting part starts right behind the two percent signs. "bad x ;" lacks its colon, which
    // gives status 2, yet it still yields a rule line and a case.
    const std::string grammar =
        "%{\n#include <stdio.h>\n%}\n"
        "%% precedence follows\n"
        "%left '+' '-'\n%right '^'\n"
        "%%\n"
        "e : e '+' t { $$ = $1 + $3; } | t ;\n"
        "t : x y ;\n"
        "bad x ;\n"
        "%% the rest\n"
        "int yylex() { return 0; }\n%%\nlast\n";
    int status = 0;
    split_files f = split(grammar, {}, &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(f.out, "%{\n#include <stdio.h>\n%}\n");
    EXPECT_EQ(f.prec, "%left '+' '-'\n%right '^'\n");
    EXPECT_EQ(f.gram, "e e + t \ne t \nt x y \nbad EpsiloN\n");
    // Cases are numbered per alternative, not per rule name: e has 0 and 1, t has 2, bad has 3. In
    // case 0, $$ becomes index 0 and $3 index 3; an alternative without an action gets the
    // equivalent of $$ = $1.
    EXPECT_EQ(f.sa, sa_head +
                        "case 0 : \n{ sym_value0[0]  = sym_value0[1]  + sym_value0[3] ; }\n   break;\n"
                        "case 1 : \n{sym_value0[0] = sym_value0[1];  }\n   break;\n"
                        "case 2 : \n{sym_value0[0] = sym_value0[1];  }\n   break;\n"
                        "case 3 : \n{sym_value0[0] = sym_value0[1];  }\n   break;\n" +
                        sa_tail);
    EXPECT_EQ(f.suport, " the rest\nint yylex() { return 0; }\n%%\nlast\n");
}

TEST_F(SectionSplit, SectionEdges) {
    const struct {
        const char* grammar;
        const char* out;
        const char* prec;
        const char* suport;
    } table[] = {
        {"no separator at all\n%x\n", "no separator at all\n%x\n", "", ""},
        {"a\n%%\n%left b", "a\n", "%left b", ""},
        {"%%\n%%\n%%\n", "", "", "\n"},
        {"%%%%\n%%\n%%", "", "", ""},
        {"d\r\n%%\r\np\r\n%%\r\n%%\r\ns\r\n", "d\r\n", "p\r\n", "\r\ns\r\n"},
    };
    // In the fourth row "%%%%" counts as one separator. Were it two, the next "%%" would already
    // end the rules and the supporting part would be "\n%%" instead of empty.
    for (const auto& c : table) {
        split_files f = split(c.grammar);
        EXPECT_EQ(f.out, c.out) << c.grammar;
        EXPECT_EQ(f.prec, c.prec) << c.grammar;
        EXPECT_EQ(f.suport, c.suport) << c.grammar;
    }
}

// Sections are split at whole lines of any length: a "%%" far into a long
// line is text, and a long line counts as one line.
TEST_F(SectionSplit, LongLinesAreWholeLines) {
    const std::string x127(127, 'x');
    const std::string y300(300, 'y');
    // 7 characters plus 120 blanks make 127, so the "%%" added below starts at the same offset as
    // the one after x127.
    const std::string p127 = "%left p" + std::string(120, ' ');
    split_files f = split(x127 + "%% cut\n" + y300 + "\n%%\n" + p127 + "%% q\n%%\n%%\nz\n");
    EXPECT_EQ(f.out, x127 + "%% cut\n" + y300 + "\n");
    EXPECT_EQ(f.prec, p127 + "%% q\n");
    EXPECT_EQ(f.suport, "\nz\n");

    const struct {
        std::string grammar;
        const char* printed;
    } lines[] = {
        {std::string(254, '/') + "\n%%\n%%\na b ;\n",
         "[ZELKO] Error in line 4 for token 'ID' and its value 'b'\n        => Expecting ':'\n"},
        {"d\n%%\n" + std::string(1000, ' ') + "\n%%\n\na b ;\n",
         "[ZELKO] Error in line 6 for token 'ID' and its value 'b'\n        => Expecting ':'\n"},
        {"short\n%%\n%left x\n%%\na b ;\n",
         "[ZELKO] Error in line 5 for token 'ID' and its value 'b'\n        => Expecting ':'\n"},
    };
    for (const auto& c : lines) {
        std::string printed;
        int status = 0;
        split(c.grammar, {}, &status, &printed);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(printed, c.printed) << c.grammar.size();
    }
}

TEST_F(SectionSplit, NulBytesAreCopiedUnchanged) {
    // The length is given because a string built from a plain literal would end at the first NUL:
    // 4 + 3 + 4 + 6 + 4 = 21 bytes.
    const std::string grammar = std::string("a\0b\n%%\np\0q\n%%\n%%\ns\0t\n", 21);
    split_files f = split(grammar);
    EXPECT_EQ(f.out, std::string("a\0b\n", 4));
    EXPECT_EQ(f.prec, std::string("p\0q\n", 4));
    EXPECT_EQ(f.suport, std::string("\ns\0t\n", 5));
}

TEST_F(SectionSplit, ProgressLinesWithVerbose) {
    std::string printed;
    split("d\n%%\n%%\na : b ;\nc d ;\n%%\n", {"-m"}, nullptr, &printed);
    // The last line shows that the split goes on to the supporting part after the syntax error.
    EXPECT_EQ(printed,
              "[ZELKO] processing declarations...\n"
              "[ZELKO] parsing translation rules...\n"
              "[ZELKO] Processing : a \n"
              "[ZELKO] Processing : c \n"
              "[ZELKO] Error in line 5 for token 'ID' and its value 'd'\n        => Expecting ':'\n"
              "[ZELKO] processing supporting functions...\n");
}

// After a syntax error the split still finishes; with -e the run ends at once.
TEST_F(SectionSplit, SyntaxErrorsAndExitOnError) {
    const std::string grammar = "%%\n%%\na b ;\nc : d ;\n%%\nsupport\n";
    int status = 0;
    std::string printed;
    split_files f = split(grammar, {}, &status, &printed);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(f.gram, "a EpsiloN\nc d \n");
    EXPECT_EQ(f.suport, "\nsupport\n");

    // The first split left gram.tmp and suport.tmp filled, so empty strings here also show that
    // the old contents did not survive the -e run.
    f = split(grammar, {"-e"}, &status, &printed);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(printed, "[ZELKO] Error in line 3 for token 'ID' and its value 'b'\n        => Expecting ':'\n");
    EXPECT_EQ(f.gram, "");
    EXPECT_EQ(f.suport, "");

    // Without -k the run also has to clear away the temporary files that the earlier -k runs left.
    EXPECT_EQ(run_zelko_captured({"g.y", "out.c", "-e"}), 2);
    for (const char* t : {"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp"}) EXPECT_FALSE(file_exists(t)) << t;
    EXPECT_FALSE(file_exists("out.c"));  // a failed run leaves no output
}

// An unknown character in the rules is an error of the run: status 2 after the
// split, and the rest of the file from that character on is the supporting part.
TEST_F(SectionSplit, UnknownCharacterInTheRules) {
    std::string printed;
    int status = 0;
    split_files f = split("%%\n%%\na : b ;\n\xe2\x82\xac c : d ;\n%%\ns\n", {}, &status, &printed);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(printed, "[LEXER] Unknown token: \xe2\n        at line 2 column 0\n");
    EXPECT_EQ(f.gram, "a b \n");
    EXPECT_EQ(f.suport, "\xe2\x82\xac c : d ;\n%%\ns\n");
}

// Bad input gets a defined status and leaves no temporary file behind.
TEST_F(SectionSplit, BadInputLeavesNoTemporaryFiles) {
    const std::vector<std::string> inputs{
        std::string("%%\n%%\na : b { \0 } ;\n", 20),
        std::string("\x7f\x80\xff\x01%%\n\xff\n%%\n\x01\x02", 14),
        "%%\n%%\na : b { unterminated action\n",
        "%%\n%%\na : \"open string\n",
        "%%\n%%\na : b { s = \"never closed }\n",
        "%%\n%%\n" + std::string(100000, 'a') + " : b ;\n",
        "%%\n%%\na : b { " + std::string(100000, '{') + " ;\n",
        "%%\n%%\n%left\n",
        "",
    };
    for (const auto& input : inputs) {
        write_file("g.y", input);
        int status = run_zelko_captured({"g.y", "out.c"});
        // The inputs break off at different stages, so any of the three statuses will do.
        EXPECT_TRUE(status == 0 || status == 1 || status == 2) << status;
        for (const char* t : {"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp", "lrp.tab"})
            EXPECT_FALSE(file_exists(t)) << t << " after input of " << input.size() << " bytes";
    }
}

}  // namespace

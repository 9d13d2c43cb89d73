/*
 * Runs zelko with many command lines and checks the exit status, the printed text and the files
 * left behind. Most cases share a fixture whose in.y has a syntax error behind a good split: a
 * refused command line gives status 1, and an accepted one gets as far as status 2, so no
 * skeletons are needed. Cases that must finish write another grammar and copy the skeletons first.
 * File names are relative to the scratch directory, so it has to exist before anything is written.
 * The last tests start the built program itself and try the limit on the number of terminals.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"

using namespace zelko::test;

namespace {

// Compared byte for byte with what a run without arguments prints, so a changed option line has to
// be changed here too.
const char* const usage_text =
    "What?!  Please use \"ZELKO in-file [out-file] [options]\".\n"
    "The [options] are: \n"
    "-n...No main function is generated\n"
    "-m...Messages from the MORV\n"
    "-e...zelko_exit on error\n"
    "-d...Create 'zelko.out' that has items info.\n"
    "-vN..Only valid for virtual memory: N is size in k-bytes >= 8\n"
    "-sN..Set parser version number: N is an integer\n"
    "-h...Generate parsing table file\n";

// A grammar whose run stops after the split (a syntax error in its rules).
const char* const stops_after_split = "decl\n%%\n%left x\n%%\na b ;\n%% tail\nint f;\n";

const char* const split_progress =
    "[ZELKO] processing declarations...\n"
    "[ZELKO] parsing translation rules...\n"
    "[ZELKO] Processing : a \n"
    "[ZELKO] Error in line 5 for token 'ID' and its value 'b'\n"
    "        => Expecting ':'\n"
    "[ZELKO] processing supporting functions...\n";

// The same run without -m: the progress lines go and the error stays.
const char* const syntax_error_only =
    "[ZELKO] Error in line 5 for token 'ID' and its value 'b'\n        => Expecting ':'\n";

// These are the files that the split leaves under -k. The names lrp.tab and lrp.tmp are reserved
// too but are not listed, as a run that fails in its rules writes no tables.
const std::vector<std::string> temporaries{"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp"};

struct cli_case {
    std::vector<std::string> args;
    int status;
    std::string printed;
};

class CommandLine : public testing::Test {
protected:
    // The member `dir` is constructed before SetUp runs, so in.y is written into the new
    // directory.
    void SetUp() override { write_file("in.y", stops_after_split); }
    scratch_dir dir;
};

TEST_F(CommandLine, StatusAndMessages) {
    // An output name counts only as the second argument, so out.c after -m is read as a switch. A
    // missing grammar file is reported before bad switches are looked at. The value of -s must be
    // in the same argument: " -5" on its own is an unknown switch, while "-s -5" as one argument
    // is a negative version.
    const cli_case table[] = {
        {{}, 1, usage_text},
        {{"in.y", "-x"}, 1, "[ZELKO] Error: Unknown switch -x\n"},
        {{"in.y", "-m", "out.c"}, 1, "[ZELKO] Error: Unknown switch out.c\n"},
        {{"in.y", "-"}, 1, "[ZELKO] Error: Unknown switch -\n"},
        {{"missing.y", "-x", "-q"}, 2, "[ZELKO] Open file missing.y error.\n"},
        {{"in.y", "out.c", "-m"}, 2, split_progress},
        {{"in.y", "-mquiet"}, 2, split_progress},
        {{"in.y", "-v", "-v64", "-n", "-d", "-h"}, 2, syntax_error_only},
        {{"in.y", "-s-3"}, 1, "[ZELKO] Error: version number must not be negative: -s-3\n"},
        {{"in.y", "-s", " -5"}, 1, "[ZELKO] Error: Unknown switch  -5\n"},
        {{"in.y", "-s -5"}, 1, "[ZELKO] Error: version number must not be negative: -s -5\n"},
    };
    for (const cli_case& c : table) {
        std::string out;
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(run_zelko_captured(c.args, &out), c.status) << shown;
        EXPECT_EQ(out, c.printed) << shown;
        // Failed runs have to clean up as well, whether they stopped at the options or in the
        // rules.
        for (const auto& t : temporaries) EXPECT_FALSE(file_exists(t)) << shown << t;
    }
}

TEST_F(CommandLine, OutFileIsArgumentTwoUnlessItIsAnOption) {
    copy_skeletons();
    // Replaces the fixture's broken grammar with one that runs to the end, which is what makes an
    // output file appear.
    write_file("in.y", "decl\n%%\n%%\na : b ;\n");
    EXPECT_EQ(run_zelko_captured({"in.y", "out.c", "-m"}), 0);
    EXPECT_EQ(read_file("out.c").substr(0, 5), "decl\n");
    EXPECT_FALSE(file_exists("lrparser.c"));
    EXPECT_EQ(run_zelko_captured({"in.y", "-n"}), 0);
    // Only the main function separates the two runs, and it comes last. The output made with -n
    // must therefore be the beginning of the one made without it.
    EXPECT_EQ(read_file("lrparser.c"), read_file("out.c").substr(0, read_file("lrparser.c").size()));
    EXPECT_EQ(read_file("lrparser.c").substr(0, 5), "decl\n");
}

// The version number shows in the head of the semantic-action function.
TEST_F(CommandLine, VersionNumberOption) {
    // Leading digits count and the rest is ignored, so -s12x gives 12 and -sabc gives 0. The last
    // number wins, but a bare -s after -s7 leaves the 7. A plus sign or a blank before the number
    // is accepted.
    const struct {
        std::vector<std::string> options;
        int version;
    } table[] = {
        {{}, 0}, {{"-sabc"}, 0}, {{"-s12x"}, 12}, {{"-s7", "-s"}, 7}, {{"-s7", "-s3"}, 3}, {{"-s+4"}, 4}, {{"-s 9"}, 9},
    };
    for (const auto& c : table) {
        // The run still fails in the grammar, so -k is needed to keep sa.tmp, where the version
        // number can be read.
        std::vector<std::string> args{"in.y", "-k"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(run_zelko_captured(args), 2);
        std::string head = "\nvoid semantic_action" + std::to_string(c.version) + " (int sa) \n";
        EXPECT_EQ(read_file("sa.tmp").substr(0, head.size()), head) << args.back();
    }
}

// Since a plain run removes all four files, finding them here shows that -kfoo was taken as -k.
TEST_F(CommandLine, KeepOptionMatchesOnItsFirstTwoCharacters) {
    EXPECT_EQ(run_zelko_captured({"in.y", "-kfoo"}), 2);
    for (const auto& t : temporaries) EXPECT_TRUE(file_exists(t)) << t;
}

// Nothing is created or removed before the options are known to be good.
TEST_F(CommandLine, EarlyErrorsLeaveExistingFilesAlone) {
    for (const auto& t : temporaries) write_file(t, "not ours\n");
    // The last command line names one of the temporary files as the grammar. It must be refused
    // before the split would open that file for writing and destroy it.
    const std::vector<std::vector<std::string>> early{{"in.y", "-x"}, {"gone.y"}, {"in.y", "-s-1"}, {"gram.tmp"}};
    for (const auto& args : early) {
        EXPECT_NE(run_zelko_captured(args), 0);
        for (const auto& t : temporaries) EXPECT_EQ(read_file(t), "not ours\n") << args[0] << " " << t;
    }
    EXPECT_FALSE(file_exists("lrparser.c"));
}

TEST_F(CommandLine, RefusesToOverwriteItsInput) {
    // The subdirectory shows that the place of a file counts and not just its name: sub/gram.tmp
    // may be the grammar and sub/prec.tmp the output, and that run gets as far as the syntax
    // error.
    std::filesystem::create_directory("sub");
    write_file("sub/gram.tmp", stops_after_split);
    // Paths are compared by the file they lead to, so "./in.y", the absolute path and
    // "sub/../lrp.tmp" are recognized as well. These refusals have status 1, like other errors in
    // the arguments.
    const cli_case table[] = {
        {{"in.y", "in.y"}, 1, "[ZELKO] Error: output file in.y is the grammar file.\n"},
        {{"in.y", "./in.y"}, 1, "[ZELKO] Error: output file ./in.y is the grammar file.\n"},
        {{"in.y", dir.path() + "/in.y"}, 1, "[ZELKO] Error: output file " + dir.path() + "/in.y is the grammar file.\n"},
        {{"in.y", "sa.tmp"}, 1, "[ZELKO] Error: sa.tmp is the name of a temporary file.\n"},
        {{"in.y", "./lrp.tab"}, 1, "[ZELKO] Error: ./lrp.tab is the name of a temporary file.\n"},
        {{"in.y", "sub/../lrp.tmp"}, 1, "[ZELKO] Error: sub/../lrp.tmp is the name of a temporary file.\n"},
        {{"sub/gram.tmp", "sa.tmp"}, 1, "[ZELKO] Error: sa.tmp is the name of a temporary file.\n"},
        {{"sub/gram.tmp", "sub/prec.tmp", "-e"}, 2, syntax_error_only},
    };
    for (const cli_case& c : table) {
        std::string out;
        EXPECT_EQ(run_zelko_captured(c.args, &out), c.status) << c.args[1];
        EXPECT_EQ(out, c.printed) << c.args[1];
    }
    // The message alone would not show that the check came before the file was opened for writing,
    // so the contents are compared as well.
    EXPECT_EQ(read_file("in.y"), stops_after_split);
    // The same rule holds for the input: a grammar under a temporary file's name in the working
    // directory is refused even with a harmless output name.
    write_file("prec.tmp", stops_after_split);
    std::string out;
    EXPECT_EQ(run_zelko_captured({"prec.tmp", "out.c"}, &out), 1);
    EXPECT_EQ(out, "[ZELKO] Error: prec.tmp is the name of a temporary file.\n");
}

TEST_F(CommandLine, GrammarFileThatCannotBeRead) {
    // On Linux a directory can be opened for reading and fails only when it is read. It has to be
    // reported like a file that does not open, not taken for an empty grammar.
    std::filesystem::create_directory("rules.y");
    std::string out;
    EXPECT_EQ(run_zelko_captured({"rules.y"}, &out), 2);
    EXPECT_EQ(out, "[ZELKO] Open file rules.y error.\n");
    EXPECT_FALSE(file_exists("lrparser.c"));
}

// A file of the split that cannot be created ends the run; the temporary files
// made before it are removed.
TEST_F(CommandLine, SplitFileThatCannotBeCreated) {
    std::string out;
    EXPECT_EQ(run_zelko_captured({"in.y", "no/such/dir/out.c"}, &out), 2);
    EXPECT_EQ(out, "[ZELKO] Open file no/such/dir/out.c error.\n");
    for (const auto& t : temporaries) EXPECT_FALSE(file_exists(t)) << t;
}

// The order of the entries is unspecified, so comparing the list with a fixed vector works only
// when at most one name is expected.
std::vector<std::string> directory_listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    return names;
}

// --help and --version answer only as the exact first argument, with status 0
// and no file touched; anywhere else the command line reads as it always did.
TEST_F(CommandLine, HelpAndVersionOnlyAsTheExactFirstArgument) {
    const std::string version = "zelko " ZELKO_VERSION "\n";
    const std::string help_start = "Usage: zelko in-file [out-file] [options]\n";
    // The first argument alone decides: after --version even the unknown -x is ignored. A near
    // miss such as --helpx is taken as a grammar file name and ends with status 2, while --help in
    // a later place is an unknown switch with status 1.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string printed_start;
    } table[] = {
        {{"--version"}, 0, version},
        {{"--version", "in.y", "-x"}, 0, version},
        {{"--help"}, 0, help_start},
        {{"--help", "--version"}, 0, help_start},
        {{"in.y", "--help"}, 1, "[ZELKO] Error: Unknown switch --help\n"},
        {{"in.y", "out.c", "--version"}, 1, "[ZELKO] Error: Unknown switch --version\n"},
        {{"--helpx"}, 2, "[ZELKO] Open file --helpx error.\n"},
        {{"-version"}, 2, "[ZELKO] Open file -version error.\n"},
        {{"--HELP"}, 2, "[ZELKO] Open file --HELP error.\n"},
    };
    for (const auto& c : table) {
        std::string out;
        EXPECT_EQ(run_zelko_captured(c.args, &out), c.status) << c.args[0];
        EXPECT_EQ(out.substr(0, c.printed_start.size()), c.printed_start) << c.args[0];
        // The help text is compared only by its start, but the version line must be the whole
        // output.
        if (c.printed_start == version) {
            EXPECT_EQ(out, version);
        }
        EXPECT_EQ(directory_listing(), std::vector<std::string>{"in.y"}) << c.args[0];
    }
    EXPECT_TRUE(std::regex_match(version, std::regex("zelko [0-9]+\\.[0-9]+\\.[0-9]+\n")));
}

// A grammar file that really is named --help is reached through a path.
TEST_F(CommandLine, GrammarFileNamedLikeAnOption) {
    write_file("--help", "%%\n%%\ns : 'x' ;\n");
    copy_skeletons();
    // The leading "./" makes the argument differ from the exact word --help, so it is read as a
    // file name.
    EXPECT_EQ(run_zelko_captured({"./--help", "-n"}), 0);
    EXPECT_NE(read_file("lrparser.c").find("semantic_action0"), std::string::npos);
}

// The other tests call the program's code from within the test. This one starts the executable, so
// it also covers how main passes on its arguments and the status.
TEST(CommandLineBinary, MainReturnsTheRunStatus) {
    scratch_dir dir;
    std::string out;
    EXPECT_EQ(run_command(std::string(ZELKO_BINARY_DIR) + "/zelko", &out), 1);
    EXPECT_EQ(out, usage_text);
    EXPECT_EQ(run_command(std::string(ZELKO_BINARY_DIR) + "/zelko --version", &out), 0);
    EXPECT_EQ(out, "zelko " ZELKO_VERSION "\n");
    EXPECT_EQ(run_command(std::string(ZELKO_BINARY_DIR) + "/zelko --help", &out), 0);
    EXPECT_EQ(out.substr(0, 6), "Usage:");
}

}  // namespace

// Look-ahead lists index terminals by 16 bits: a grammar with more terminals
// (here 65,535 of its own, the end marker and the empty symbol) is refused
// instead of getting a table whose look-aheads stand for other terminals; one
// terminal fewer is still generated.
TEST(TerminalLimit, MoreTerminalsThanLookAheadsCanIndexAreRefused) {
    // The end marker and the empty symbol count as terminals: 65535 + 2 = 65537 is one too many,
    // and 65534 + 2 = 65536 just fits 16 bits.
    for (int alternatives : {65535, 65534}) {
        SCOPED_TRACE(alternatives);
        scratch_dir dir;
        copy_skeletons();
        std::string rules = "s : t1";
        // Starts at 2 because t1 already stands behind the colon. Each name is new, so each
        // alternative adds exactly one terminal.
        for (int i = 2; i <= alternatives; ++i) {
            rules += " | t";
            rules += std::to_string(i);
        }
        std::string file = "%%\n%%\n";  // appended, which gcc 12 at -O3 does not flag
        file += rules;
        file += " ;\n%%\n";
        write_file("many.zy", file);
        std::string out;
        int status = run_zelko_captured({"many.zy"}, &out);
        if (alternatives == 65535) {
            EXPECT_EQ(status, 2);
            EXPECT_EQ(out, "[ZELKO] Error: the grammar has 65537 terminals; at most 65536 are supported.\n");
            EXPECT_FALSE(file_exists("lrparser.c"));
            for (const std::string& name : temporaries) EXPECT_FALSE(file_exists(name)) << name;
        } else {
            EXPECT_EQ(status, 0) << out;
        }
    }
}

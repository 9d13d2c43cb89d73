/*
 * Checks how the finished parser is put together from the files of a run. The helpers write one
 * small, recognizable text for each piece, encode the skeletons and call assemble_output, which
 * appends the pieces to a file that already holds the declarations. Settings and state are global,
 * so they are reset around each test and set before the call. Failures arrive as a thrown
 * exit_request, whose status and printed message are compared. The last tests cover the order of
 * directories in which skeletons are looked for.
 */
#include "driver/output_assembly.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/skeleton_lookup.h"
#include "frontend/skeleton_codec.h"
#include "support/run.h"
#include "test_support.h"

namespace zelko {
namespace {

using test::read_file;
using test::write_file;

// The encoder works on open files, so the plain text makes a detour through a second file. The
// encoded file is closed when `out` goes out of scope, so it is complete on disk once the function
// returns.
void write_scrambled(const std::string& name, const std::string& plain) {
    write_file(name + ".txt", plain);
    file_ptr in = open_file(name + ".txt", "r");
    file_ptr out = open_file(name, "w");
    encode_skeleton(in.get(), out.get());
    std::remove((name + ".txt").c_str());
}

// A null file reads as empty text, so a failed lookup shows as a mismatch instead of a crash.
std::string read_file_of(const file_ptr& f) {
    std::string text;
    int c;
    while (f && (c = std::getc(f.get())) != EOF) text.push_back(static_cast<char>(c));
    return text;
}

// The pieces of one run's input, each a small text that shows where it lands.
struct run_files {
    std::string declarations = "/* declarations */\n";
    // The long lines here and in the tables would show a copy that cuts or wraps lines, and the
    // "\r\n" in the tables one that changes line ends.
    std::string parser1 = "/* parser1 */\n" + std::string(130, 'p') + "\n";
    std::string tables = "int t[] = {\r\n" + std::string(200, '1') + "};\n";
    std::string actions = "/* actions */\n";
    std::string lexer = "/* lexer */\n";
    std::string parser2 = "/* parser2 */\n";
    std::string support = "/* support */\n";
};

void write_run_files(const run_files& f) {
    // The declarations go directly into the output file: the assembly finds them there and must
    // append to them, not start the file anew.
    write_file("lrparser.c", f.declarations);
    write_scrambled("parser1.gen", f.parser1);
    write_file("lrp.tab", f.tables);
    write_file("sa.tmp", f.actions);
    write_scrambled("zelkolex.gen", f.lexer);
    write_scrambled("parser2.gen", f.parser2);
    write_file("suport.tmp", f.support);
}

// The macro names stay the same for every version and only the functions they stand for carry the
// number. With version 7, LRPARSER becomes lrparser7.
std::string guards(int version) {
    const std::string n = std::to_string(version);
    return "#ifndef INIT_LRPARSER \n"
           "   #define INIT_LRPARSER init_lrparser" + n + "\n"
           "#endif \n"
           "#ifndef LRPARSER \n"
           "   #define LRPARSER lrparser" + n + "\n"
           "#endif \n";
}

const std::string main_lines =
    "int main(void)\n"
    "   {\n"
    "   INIT_LRPARSER();\n"
    "   return LRPARSER();\n"
    "   }\n";

std::string expected_output(const run_files& f, int version, bool with_main) {
    // This order is the contract under test. The guards come before the first skeleton, and main
    // comes last because it uses their macros.
    return f.declarations + guards(version) + f.parser1 + f.tables + f.actions + f.lexer +
           f.parser2 + f.support + (with_main ? main_lines : "");
}

// Runs the assembly; returns the exit status it asked for (-1 for none) and
// what it printed.
int assemble(const std::string& out_name, std::string* printed) {
    // The captured text must be collected on both ways out. The exception is therefore caught
    // here, and the capture ends after the try block.
    testing::internal::CaptureStdout();
    int status = -1;
    try {
        assemble_output(out_name);
    } catch (const exit_request& e) {
        status = e.code;
    }
    std::fflush(stdout);
    *printed = testing::internal::GetCapturedStdout();
    return status;
}

class OutputAssembly : public testing::Test {
protected:
    // Resetting on both sides keeps options left by an earlier test out of this one, and this
    // test's options out of the next.
    void SetUp() override { reset_run(); }
    void TearDown() override { reset_run(); }
    test::scratch_dir dir;
};

TEST_F(OutputAssembly, AppendsEveryPieceInOrderUnchanged) {
    struct variant {
        const char* name;
        bool no_main;
        int version;
        bool empty_support;
        bool empty_skeleton_text;  // a parser2.gen of no text (its checksum byte alone)
    };
    const std::vector<variant> variants = {
        {"defaults", false, 0, false, false},
        {"-n", true, 0, false, false},
        {"-s7", false, 7, false, false},
        {"no supporting functions", false, 0, true, false},
        {"skeleton of no text", true, 3, false, true},
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.name);
        // The fixture resets only once per test, so each variant has to clear the settings of the
        // one before.
        reset_run();
        settings.no_main = v.no_main;
        settings.version = v.version;
        run_files f;
        if (v.empty_support) f.support = "";
        write_run_files(f);
        if (v.empty_skeleton_text) {
            // Replaces the file that write_run_files has just made, so the order of the two calls
            // matters.
            write_scrambled("parser2.gen", "");
            f.parser2 = "";
        }
        std::string printed;
        EXPECT_EQ(assemble("lrparser.c", &printed), -1);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(read_file("lrparser.c"), expected_output(f, v.version, !v.no_main));
    }
}

// The runtime's span for the direct-coded parser goes without -f; with -f
// its marker lines go and the generated function stands at its place. A
// skeleton without the place cannot take the function: status 2.
TEST_F(OutputAssembly, DirectCodePlaceIsFilledWithFAndRemovedWithout) {
    const std::string marked = "/* before */\n/* @direct-code-begin */\nhelpers\n/* @direct-code */\ntail\n"
                               "/* @direct-code-end */\n/* after */\n";
    // A negative status stands for a run that went through. With -f but no generated function the
    // whole span goes, as it does without -f. The place must lie between the begin and end
    // markers: the last row has all three lines, but the place comes first, so the run ends with
    // status 2.
    const struct {
        const char* name;
        std::string parser2;
        bool direct;
        std::string written;  // parser2's text in the output
        int status;
        std::string printed;
    } cases[] = {
        {"without -f", marked, false, "/* before */\n/* after */\n", -1, ""},
        {"with -f", marked, true, "/* before */\nhelpers\nint f(void);\ntail\n/* after */\n", -1, ""},
        {"without -f, no place", "/* plain */\n", false, "/* plain */\n", -1, ""},
        {"with -f and no function", marked, true, "/* before */\n/* after */\n", -1, ""},
        {"with -f, no place", "/* plain */\n", true, "", 2,
         "[ZELKO] Error: the skeleton file parser2.gen has no place for the direct-coded parser.\n"},
        {"with -f, place outside the span", "/* @direct-code */\n/* @direct-code-begin */\n/* @direct-code-end */\n",
         true, "", 2, "[ZELKO] Error: the skeleton file parser2.gen has no place for the direct-coded parser.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_run();
        settings.direct_code = c.direct;
        // The generated function is handed over in the global state and not in a file, so it is
        // set after the reset and before the call.
        state.direct_parser = std::string(c.name) == "with -f and no function" ? "" : "int f(void);\n";
        run_files f;
        f.parser2 = c.parser2;
        write_run_files(f);
        std::string printed;
        EXPECT_EQ(assemble("lrparser.c", &printed), c.status);
        EXPECT_EQ(printed, c.printed);
        if (c.status < 0) {
            // From here on the field holds the text expected in the output instead of the skeleton
            // that was written.
            f.parser2 = c.written;
            EXPECT_EQ(read_file("lrparser.c"), expected_output(f, 0, true));
        }
    }
}

// A parser completed from a damaged skeleton would be broken: the run fails
// with status 2 (and, as a whole run, keeps no output).
TEST_F(OutputAssembly, DamagedEmptyOrTruncatedSkeletonEndsTheRunWithStatusTwo) {
    const std::string damaged_report =
        "Error in checksum => stored: 205\n"
        "                 calculated: 206\n"
        "[ZELKO] Error: the skeleton file zelkolex.gen is damaged.\n";
    // The checksum is the last byte of the file. Changing a to b raises the sum from 205 to 98 +
    // 98 + 10 = 206. Cutting off the last byte makes the line break, 10, look like the stored sum,
    // against 97 + 98 = 195 for the rest. A file of no bytes has no sum to compare, so only the
    // last line is printed.
    const struct {
        const char* name;
        void (*spoil)(std::string& file);
        std::string printed;
    } cases[] = {
        {"one byte changed", [](std::string& file) { file[0] = static_cast<char>(scramble_byte('b')); },
         damaged_report},
        {"truncated", [](std::string& file) { file.pop_back(); },
         "Error in checksum => stored: 10\n                 calculated: 195\n"
         "[ZELKO] Error: the skeleton file zelkolex.gen is damaged.\n"},
        {"zero bytes", [](std::string& file) { file.clear(); },
         "[ZELKO] Error: the skeleton file zelkolex.gen is damaged.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_files f;
        f.lexer = "ab\n";  // 'a' + 'b' + '\n' = 205
        write_run_files(f);
        std::string file = read_file("zelkolex.gen");
        // The change is made to the encoded bytes after the checksum was written. That is why the
        // first case has to scramble its b before storing it.
        c.spoil(file);
        write_file("zelkolex.gen", file);
        std::string printed;
        EXPECT_EQ(assemble("lrparser.c", &printed), 2);
        EXPECT_EQ(printed, c.printed);
    }
}

TEST_F(OutputAssembly, MissingFileEndsTheRunKeepingWhatCameBefore) {
    // A skeleton found elsewhere would replace the one removed below and the run would not fail.
    // This is asked before any skeleton is written here, so a hit can only come from another
    // directory.
    for (const char* skeleton : {"parser1.gen", "zelkolex.gen", "parser2.gen"})
        if (open_skeleton(skeleton)) GTEST_SKIP() << "an installed " << skeleton << " stands in";
    const run_files f;
    const std::string order[] = {"parser1.gen", "lrp.tab",     "sa.tmp",
                                 "zelkolex.gen", "parser2.gen", "suport.tmp"};
    const std::string pieces[] = {f.parser1, f.tables, f.actions, f.lexer, f.parser2, f.support};
    // Grows by one piece per round. When lrp.tab is missing, for instance, the output must end
    // after the text of parser1.
    std::string before = f.declarations + guards(0);
    for (std::size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(order[i]);
        // Writes all files again, which brings back the one removed in the last round and cuts the
        // output file down to the declarations.
        write_run_files(f);
        std::remove(order[i].c_str());
        std::string printed;
        // A missing skeleton would leave an incomplete parser: status 2; a
        // missing temporary file keeps status 1.
        EXPECT_EQ(assemble("lrparser.c", &printed), order[i].ends_with(".gen") ? 2 : 1);
        EXPECT_EQ(printed, "[ZELKO] Error: can not open file " + order[i] + " to read.\n");
        EXPECT_EQ(read_file("lrparser.c"), before);
        before += pieces[i];
    }
}

TEST_F(OutputAssembly, OutputFileThatCannotBeReopenedEndsTheRunWithStatusOne) {
    write_run_files(run_files{});
    std::string printed;
    EXPECT_EQ(assemble("no/such/dir/out.c", &printed), 1);
    EXPECT_EQ(printed, "[ZELKO] Error: can not open file no/such/dir/out.c to read.\n");
}

TEST_F(OutputAssembly, SkeletonsAreTakenFromTheFirstDirectoryThatHasThem) {
    mkdir("first", 0755);
    mkdir("second", 0755);
    write_file("second/s.gen", "second");
    // The empty string stands for the working directory. The file is then added in ever earlier
    // directories, and each time the new one must win over those that already have it.
    const std::vector<std::string> dirs{"", "first", "second"};
    EXPECT_EQ(read_file_of(open_first("s.gen", dirs)), "second");
    write_file("first/s.gen", "first");
    EXPECT_EQ(read_file_of(open_first("s.gen", dirs)), "first");
    write_file("s.gen", "here");
    EXPECT_EQ(read_file_of(open_first("s.gen", dirs)), "here");
    EXPECT_EQ(open_first("none.gen", dirs), nullptr);
}

TEST(SkeletonLookup, SearchesTheWorkingDirectoryThenBesideTheExecutable) {
    // The running executable is the test program, which lies in the tests directory of the build.
    // The comparison is by directory and not by spelling, so links or a different form of the path
    // do not matter.
    EXPECT_TRUE(std::filesystem::equivalent(executable_dir(),
                                            std::string(ZELKO_BINARY_DIR) + "/tests"));
    std::vector<std::string> dirs = skeleton_dirs();
    // Ends the test before the list is indexed, and asks for at least one more directory behind
    // the two checked here.
    ASSERT_GE(dirs.size(), 3u);
    EXPECT_EQ(dirs[0], "");
    EXPECT_EQ(dirs[1], executable_dir());
}

}  // namespace
}  // namespace zelko

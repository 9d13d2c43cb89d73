// Without -k the temporary files are held in memory; with -k they are written
// to disk. Both ways must give the same outputs, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

using namespace zelko::test;

namespace {

const std::vector<std::string> temporaries{"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp", "lrp.tab", "lrp.tmp"};

// Declarations, precedence, an action with a mid-rule part, an error rule and
// supporting functions: every temporary file has text.
const char* const small_grammar =
    "#include <stdio.h>\n"
    "%%\n"
    "%left '+' '-'\n"
    "%left '*'\n"
    "%%\n"
    "list : list line | line ;\n"
    "line : e '\\n' { printf(\"%d\\n\", $1); } | error '\\n' ;\n"
    "e : e '+' e { $$ = $1 + $3; } | e '-' e { $$ = $1 - $3; } | e '*' { $$ = 0; } e | NUM ;\n"
    "%%\n"
    "int helper(void) { return 0; }\n";

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Runs `grammar` with `options` in a fresh folder `dir`; answers its status
// and what it printed, and leaves its files there.
int run_in(const std::string& dir, const std::string& grammar, std::vector<std::string> options, std::string* printed) {
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
    copy_skeletons();
    options.insert(options.begin(), {"../" + grammar, "out.c"});
    std::string errors;
    int status = run_zelko_captured(options, printed, &errors);
    *printed += errors;
    std::filesystem::current_path("..");
    return status;
}

std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(TemporaryFiles, RunsWithAndWithoutMinusKWriteTheSameOutputs) {
    scratch_dir dir;
    write_file("small.zy", small_grammar);
    std::filesystem::copy_file(corpus_grammar("awk.zy"), "awk.zy");
    const char* const option_sets[] = {"", "-d", "-h", "-l", "-p", "-p -h", "-n -s7", "-l -h -d", "-m"};
    int run = 0;
    for (const char* grammar : {"small.zy", "awk.zy"})
        for (const char* options : option_sets) {
            SCOPED_TRACE(std::string(grammar) + " [" + options + "]");
            const std::string kept = "kept" + std::to_string(run), held = "held" + std::to_string(++run);
            std::string printed_kept, printed_held;
            std::vector<std::string> with_k = words(options);
            with_k.push_back("-k");
            ASSERT_EQ(run_in(kept, grammar, with_k, &printed_kept), 0) << printed_kept;
            ASSERT_EQ(run_in(held, grammar, words(options), &printed_held), 0) << printed_held;
            EXPECT_EQ(printed_held, printed_kept);
            std::set<std::string> outputs = entries(held);
            for (const std::string& t : temporaries) EXPECT_EQ(outputs.count(t), 0u) << t << " left without -k";
            std::set<std::string> kept_files = entries(kept);
            for (const std::string& t : temporaries)
                EXPECT_EQ(kept_files.count(t), 1u) << t << " not kept with -k";
            for (const std::string& t : temporaries) kept_files.erase(t);
            EXPECT_EQ(outputs, kept_files);
            for (const std::string& name : outputs)
                EXPECT_EQ(read_file(held + "/" + name), read_file(kept + "/" + name)) << name;
        }
}

// The first skeleton goes into the output before the tables are written; a
// missing or damaged one is still reported after the back end, exactly as
// when it is read in its turn with -k, and the run leaves no output.
TEST(TemporaryFiles, BrokenSkeletonsAreReportedAsWithMinusK) {
    scratch_dir dir;
    write_file("small.zy", small_grammar);
    const struct {
        const char* why;
        const char* skeleton;
        bool missing;
    } cases[] = {
        {"first skeleton missing", "parser1.gen", true},
        {"first skeleton damaged", "parser1.gen", false},
        {"second skeleton damaged", "parser2.gen", false},
        {"lexer skeleton missing", "zelkolex.gen", true},
    };
    int run = 0;
    for (const auto& c : cases)
        for (const char* options : {"-m", "-m -l", "-d -h"}) {
            SCOPED_TRACE(std::string(c.why) + " [" + options + "]");
            std::string printed[2];
            for (int keep = 0; keep < 2; ++keep) {
                const std::string folder = "run" + std::to_string(++run);
                std::filesystem::create_directory(folder);
                std::filesystem::current_path(folder);
                copy_skeletons();
                if (c.missing) {
                    std::remove(c.skeleton);
                } else {
                    std::string text = read_file(c.skeleton);
                    text[text.size() / 3] ^= 4;
                    write_file(c.skeleton, text);
                }
                std::vector<std::string> args = words(options);
                args.insert(args.begin(), "../small.zy");
                if (keep) args.push_back("-k");
                std::string errors;
                EXPECT_EQ(run_zelko_captured(args, &printed[keep], &errors), 2);
                printed[keep] += errors;
                EXPECT_FALSE(file_exists("lrparser.c"));
                std::filesystem::current_path("..");
            }
            EXPECT_EQ(printed[0], printed[1]);
            EXPECT_NE(printed[0].find("[ZELKO] Error: "), std::string::npos) << printed[0];
        }
}

}  // namespace

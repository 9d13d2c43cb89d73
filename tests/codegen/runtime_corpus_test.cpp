// Parsers of the corpus grammars (when the corpus is present) compile
// without a warning, as C and as C++, with and without -p, and run on the
// empty input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime_support.h"
#include "test_support.h"

namespace zelko::test {
namespace {

class runtime_corpus : public ::testing::TestWithParam<std::string> {};

// Also with -p at -O2: packed arrays of one, two and four bytes a value, and
// the warnings that only an optimizing compile finds.
TEST_P(runtime_corpus, parser_compiles_cleanly_and_runs) {
    const std::string grammar = corpus_grammar(GetParam() + ".zy");
    if (grammar.empty()) GTEST_SKIP() << "corpus grammar absent";
    const struct {
        std::vector<std::string> options;
        const char* flags;
    } variants[] = {{{}, "-O0"}, {{"-p"}, "-O2"}};
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.flags);
        scratch_dir dir;
        std::vector<std::string> args{"parser.c"};
        args.insert(args.end(), variant.options.begin(), variant.options.end());
        std::string console;
        ASSERT_EQ(generate_parser(grammar, args, &console), 0) << console;
        // one build per compiler keeps the time down: C99 with gcc, C11 with
        // clang, C++17 with g++
        for (const c_build& build : c_and_cxx_builds()) {
            if (build.compiler == "gcc" && build.standard != "c99") continue;
            if (build.compiler == "clang" && build.standard != "c11") continue;
            SCOPED_TRACE(build.compiler);
            ASSERT_EQ(compile_parser(build, "parser.c", "parser", variant.flags), "");
            program_run run = run_program("parser", "");
            EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.status == 1, run.err.rfind("line 1: syntax error at end of input; expected: ", 0) == 0)
                << run.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(grammars, runtime_corpus,
                         ::testing::ValuesIn(corpus_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return grammar_test_name(info.param);
                         });

}  // namespace
}  // namespace zelko::test

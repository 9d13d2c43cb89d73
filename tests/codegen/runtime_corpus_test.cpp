// Parsers of the corpus grammars (when the corpus is present) compile
// without a warning, as C and as C++, and run on the empty input.
#include <gtest/gtest.h>

#include <string>

#include "runtime_support.h"
#include "test_support.h"

namespace zelko::test {
namespace {

class runtime_corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(runtime_corpus, parser_compiles_cleanly_and_runs) {
    const std::string grammar = corpus_grammar(GetParam() + ".zy");
    if (grammar.empty()) GTEST_SKIP() << "corpus grammar absent";
    scratch_dir dir;
    std::string console;
    ASSERT_EQ(generate_parser(grammar, {"parser.c"}, &console), 0) << console;
    // one build per compiler keeps the time down: C99 with gcc, C11 with
    // clang, C++17 with g++
    for (const c_build& build : c_and_cxx_builds()) {
        if (build.compiler == "gcc" && build.standard != "c99") continue;
        if (build.compiler == "clang" && build.standard != "c11") continue;
        SCOPED_TRACE(build.compiler);
        ASSERT_EQ(compile_parser(build, "parser.c", "parser", "-O0"), "");
        program_run run = run_program("parser", "");
        EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status == 1, run.err.rfind("line 1: syntax error at end of input; expected: ", 0) == 0)
            << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(grammars, runtime_corpus,
                         ::testing::ValuesIn(corpus_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return grammar_test_name(info.param);
                         });

}  // namespace
}  // namespace zelko::test

// The number of states of the real-world grammars of the shared corpus.
// Grammars without an error rule have one state less than bison reports (no
// separate final state); grammars with error rules have fewer still, because
// no state follows "error".
#include <gtest/gtest.h>

#include "lr_table_driver.h"
#include "run_grammar.h"
#include "test_support.h"

using namespace zelko::test;

namespace {

struct corpus_case {
    const char* file;
    std::size_t states;
};

void PrintTo(const corpus_case& c, std::ostream* os) { *os << c.file; }

class CorpusStates : public testing::TestWithParam<corpus_case> {};

TEST_P(CorpusStates, StateCountIsPinned) {
    const corpus_case& c = GetParam();
    std::string path = corpus_grammar(c.file);
    if (path.empty()) GTEST_SKIP() << c.file << " is not in the corpus folder";
    scratch_dir dir;
    std::vector<std::string> args{path, "-k"};
    std::string console;
    run_zelko_captured(args, &console);
    if (!run_split_the_grammar()) GTEST_SKIP() << run_not_wired;
    ASSERT_TRUE(file_exists("lrp.tab")) << console;
    lr_tables tables = read_lr_tables(read_file("lrp.tab"));
    EXPECT_EQ(tables.states.size(), c.states);
    EXPECT_EQ(tables.goto_base, static_cast<int>(tables.states.size()) + 10);
}

const corpus_case corpus_cases[] = {
    {"calc.zy", 0},  {"json.zy", 27},    {"awk.zy", 0},        {"bash.zy", 0},
    {"pcc-c.zy", 0}, {"go.zy", 0},       {"php.zy", 1095},     {"ruby.zy", 0},
    {"mysql.zy", 4246}, {"postgresql.zy", 6501}, {"sqlite2.zy", 564},
};

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusStates, testing::ValuesIn(corpus_cases),
                         [](const testing::TestParamInfo<corpus_case>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (auto& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace

// The number of states of the real-world grammars of the shared corpus.
// Grammars without an error rule have one state less than bison reports (no
// separate final state); grammars with error rules have fewer still, because
// no state follows "error".
#include <gtest/gtest.h>

#include "earley.h"
#include "lr_table_driver.h"
#include "run_grammar.h"
#include "sentence_generator.h"
#include "test_support.h"

using namespace zelko::test;

namespace {

struct corpus_case {
    const char* file;
    std::size_t states;
    // Random sentences are checked where no conflict decision cuts sentences
    // out of the language and the run is cheap.
    bool sentences_parse;
};

// Random sentences of the grammar (no error alternatives) parse with its tables.
void expect_random_sentences_accepted(const lr_tables& tables, const std::string& path) {
    cfg grammar = parse_cfg(rules_section(read_file(path)));
    std::mt19937 random(4);
    int rejected = 0;
    for (int i = 0; i < 200; ++i) {
        auto sentence = random_sentence(grammar, random, 10, {"error"});
        if (run_lr(tables, token_numbers(tables, sentence)) != parse_result::accepted && ++rejected <= 3) {
            std::string text;
            for (const auto& t : sentence) text += t + " ";
            ADD_FAILURE() << "rejected: " << text;
        }
    }
}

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
    ASSERT_TRUE(file_exists("lrp.tab")) << console;
    lr_tables tables = read_lr_tables(read_file("lrp.tab"));
    EXPECT_EQ(tables.states.size(), c.states);
    EXPECT_EQ(tables.goto_base, static_cast<int>(tables.states.size()) + 10);
    if (c.sentences_parse) expect_random_sentences_accepted(tables, path);
}

const corpus_case corpus_cases[] = {
    {"calc.zy", 31, true},    {"json.zy", 27, true},    {"awk.zy", 367, false},
    {"bash.zy", 361, false},  {"pcc-c.zy", 515, false}, {"go.zy", 665, false},
    {"php.zy", 1095, false},  {"ruby.zy", 914, true},   {"mysql.zy", 4246, false},
    {"postgresql.zy", 6501, false}, {"sqlite2.zy", 564, false},
};

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusStates, testing::ValuesIn(corpus_cases),
                         [](const testing::TestParamInfo<corpus_case>& info) {
                             return grammar_file_test_name(info.param.file);
                         });

}  // namespace

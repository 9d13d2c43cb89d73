// The compiled parser of a corpus grammar against the test's own LR driver
// on the same tables: random sentences, and sentences with one token
// dropped, doubled or swapped, are accepted (status 0) by the one exactly
// when the other accepts them. This checks the runtime's packed tables,
// default reductions and goto defaults on real grammars, packed when the
// parser starts and packed by the generator (-p).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "earley.h"
#include "lr_table_driver.h"
#include "run_grammar.h"
#include "runtime_support.h"
#include "sentence_generator.h"
#include "test_support.h"

namespace zelko::test {
namespace {

std::vector<std::string> mutated(std::vector<std::string> tokens, std::mt19937& random) {
    if (tokens.empty()) return tokens;
    std::size_t at = random() % tokens.size();
    switch (random() % 3) {
        case 0: tokens.erase(tokens.begin() + static_cast<long>(at)); break;
        case 1: tokens.insert(tokens.begin() + static_cast<long>(at), tokens[at]); break;
        default:
            if (at + 1 < tokens.size()) std::swap(tokens[at], tokens[at + 1]);
    }
    return tokens;
}

std::string joined(const std::vector<std::string>& tokens) {
    std::string text;
    for (const std::string& token : tokens) text += token + "\n";
    return text;
}

struct agreement_case {
    std::string grammar;
    std::vector<std::string> options;
};

void PrintTo(const agreement_case& c, std::ostream* out) {
    *out << c.grammar;
    for (const std::string& o : c.options) *out << " " << o;
}

class runtime_agreement : public ::testing::TestWithParam<agreement_case> {};

// Generates and compiles the parser of `grammar` (with `options`) and runs
// the sentences through it and through the LR driver, which reads the
// parsing table of a run without -p or -f.
void expect_agreement(const std::string& grammar, const std::vector<std::string>& options) {
    scratch_dir dir;
    std::string console;
    std::vector<std::string> args{"parser.c", "-k"}, table_args{"tables.c", "-k"};
    args.insert(args.end(), options.begin(), options.end());
    for (const std::string& o : options)
        if (o != "-p" && !o.starts_with("-f")) table_args.push_back(o);
    ASSERT_EQ(generate_parser(grammar, table_args, &console), 0) << console;
    const std::string table_file = file_exists("lalr0.tbl") ? read_file("lalr0.tbl") : "";
    const lr_tables tables =
        read_lr_tables(read_file("lrp.tab"), table_file.empty() ? nullptr : &table_file);
    ASSERT_EQ(generate_parser(grammar, args, &console), 0) << console;
    ASSERT_EQ(compile_parser(c_builds().front(), "parser.c", "parser", "-O0"), "");
    const cfg rules = parse_cfg(rules_section(read_file(grammar)));
    std::mt19937 random(20261222);
    int accepted = 0, rejected = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> tokens = random_sentence(rules, random, 6, {"error"});
        if (round % 2 == 1) tokens = mutated(tokens, random);
        const bool expected = run_lr(tables, token_numbers(tables, tokens)) == parse_result::accepted;
        SCOPED_TRACE(joined(tokens));
        program_run run = run_program("parser", joined(tokens));
        EXPECT_EQ(run.status, expected ? 0 : 1) << run.err;
        (expected ? accepted : rejected)++;
    }
    EXPECT_GT(accepted, 50);
    EXPECT_GT(rejected, 10);
}

TEST_P(runtime_agreement, parser_accepts_what_the_tables_accept) {
    const std::string grammar = corpus_grammar(GetParam().grammar + ".zy");
    if (grammar.empty()) GTEST_SKIP() << "corpus grammar absent";
    expect_agreement(grammar, GetParam().options);
}

std::vector<agreement_case> agreement_cases() {
    std::vector<agreement_case> cases;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"-p"}, std::vector<std::string>{"-f"}})
        for (const char* name : {"calc", "json", "awk", "pcc-c", "go", "sqlite2", "php"}) cases.push_back({name, options});
    // some states as code, the rest through the table loop
    for (const char* name : {"calc", "json", "awk", "go", "sqlite2"}) cases.push_back({name, {"-f40"}});
    cases.push_back({"postgresql", {"-p"}});
    cases.push_back({"postgresql", {"-f200"}});
    return cases;
}

// The same with the table read from its file at start-up.
TEST(runtime_agreement_table_file, parser_accepts_what_the_tables_accept) {
    const std::string grammar = corpus_grammar("awk.zy");
    if (grammar.empty()) GTEST_SKIP() << "corpus grammar absent";
    expect_agreement(grammar, {"-h"});
    expect_agreement(grammar, {"-h", "-p"});
    expect_agreement(grammar, {"-h", "-f"});
    expect_agreement(grammar, {"-h", "-f40"});
}

INSTANTIATE_TEST_SUITE_P(grammars, runtime_agreement, ::testing::ValuesIn(agreement_cases()),
                         [](const ::testing::TestParamInfo<agreement_case>& info) {
                             const std::vector<std::string>& o = info.param.options;
                             return grammar_test_name(info.param.grammar) +
                                    (o.empty()                   ? ""
                                     : o.front() == "-f"         ? "_direct"
                                     : o.front().starts_with("-f") ? "_hybrid"
                                                                   : "_packed");
                         });

}  // namespace
}  // namespace zelko::test

// Option -l: #line directives make compiler messages about the user's code name
// the grammar file and line, lead back to the output's own lines after it, and
// change nothing else in the parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime_support.h"
#include "test_support.h"

namespace zelko::test {
namespace {

// The lines of `text`, without their line feeds (views into `text`).
std::vector<std::string_view> lines_of(const std::string& text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Does a diagnostic line name `place` (file:line:) and mention `name`?
bool reported_at(const std::string& diagnostics, const std::string& place, const std::string& name) {
    for (std::string_view line : lines_of(diagnostics))
        if (line.starts_with(place) && line.find(name) != std::string::npos) return true;
    return false;
}

// An error in each kind of user code (a mid-rule action too); the first line
// is longer than the pieces the declarations are read in, which must not shift
// the lines after it.
std::string faulty_grammar() {
    return "/*" + std::string(200, '-') + "*/\n"                     // 1
           "static int from_declarations = missing_in_declarations;\n"  // 2
           "%%\n"                                                       // 3
           "%%\n"                                                       // 4
           "s : 'x'\n"                                                  // 5
           "    {\n"                                                    // 6
           "    from_declarations = missing_in_action;\n"               // 7
           "    }\n"                                                    // 8
           "  | 'y' { (void) missing_in_second_action; }\n"             // 9
           "  | 'z'\n"                                                  // 10
           "    { (void) missing_in_mid_rule_action; } 'w'\n"           // 11
           "  ;\n"                                                      // 12
           "%%\n"                                                       // 13
           "int support (void) { return missing_in_support; }\n";       // 14
}

struct expected_error {
    int line;
    std::string name;
};
const expected_error expected_errors[] = {
    {2, "missing_in_declarations"},
    {7, "missing_in_action"},
    {9, "missing_in_second_action"},
    {11, "missing_in_mid_rule_action"},
    {14, "missing_in_support"},
};

TEST(line_directives, compiler_messages_name_the_grammar_file_and_line) {
    if (c_compilers().empty()) GTEST_SKIP() << "no C compiler";
    for (const std::string grammar : {"bad.zy", "odd dir/we\"ird?\?=\\name.zy"}) {
        SCOPED_TRACE(grammar);
        scratch_dir dir;
        std::filesystem::create_directories(std::filesystem::path(grammar).parent_path().string() + "/.");
        write_file(grammar, faulty_grammar());
        for (const std::string& compiler : c_compilers()) {
            SCOPED_TRACE(compiler);
            ASSERT_EQ(generate_parser(grammar, {"parser.c", "-l"}), 0);
            std::string diagnostics = compile_parser({compiler, "c99"}, "parser.c", "parser");
            for (const expected_error& e : expected_errors)
                EXPECT_TRUE(reported_at(diagnostics, grammar + ":" + std::to_string(e.line) + ":", e.name))
                    << e.name << " not reported at line " << e.line << ":\n" << diagnostics;
            // without -l the same errors point into the generated file
            ASSERT_EQ(generate_parser(grammar, {"parser.c"}), 0);
            diagnostics = compile_parser({compiler, "c99"}, "parser.c", "parser");
            EXPECT_TRUE(reported_at(diagnostics, "parser.c:", "missing_in_action")) << diagnostics;
            EXPECT_EQ(diagnostics.find(grammar + ":"), std::string::npos) << diagnostics;
        }
    }
}

// The output with -l is the output without it plus directive lines: each one
// to the output names its own next line, each one to the grammar names a line
// whose text follows it (an action's line, where its "{" stands).
void check_directives(const std::string& grammar, const std::string& plain, const std::string& directed) {
    const std::string source_text = read_file(grammar);
    const std::vector<std::string_view> source = lines_of(source_text);
    const std::vector<std::string_view> out = lines_of(directed);
    const std::string to_output = "#line ", output_name = " \"lparser.c\"";
    const std::string grammar_name = " \"" + grammar + "\"";
    std::string stripped;
    stripped.reserve(directed.size());
    int to_grammar = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::string_view line = out[i];
        if (!line.starts_with(to_output)) {
            stripped.append(line).push_back('\n');
            continue;
        }
        long number = std::stol(std::string(line.substr(to_output.size())));
        if (line.ends_with(output_name)) {
            EXPECT_EQ(number, static_cast<long>(i) + 2) << "output line " << i + 1;
            continue;
        }
        ASSERT_TRUE(line.ends_with(grammar_name)) << line;
        ASSERT_TRUE(number >= 1 && number <= static_cast<long>(source.size())) << line;
        ASSERT_LT(i + 1, out.size());
        std::string_view text = source[number - 1];
        std::string_view next = out[i + 1];
        if (next.starts_with("{"))
            EXPECT_NE(text.find('{'), std::string::npos) << "grammar line " << number << " holds no action";
        else
            EXPECT_TRUE(text.ends_with(next)) << "grammar line " << number << " is not\n" << next;
        ++to_grammar;
    }
    EXPECT_GE(to_grammar, 2);  // at least the declarations and the supporting functions
    EXPECT_EQ(stripped, plain);
    EXPECT_EQ(plain.find("\n#line "), std::string::npos);
}

// Generates `grammar` with and without -l (and `options`), checks the
// directives and compiles the parser with -l warning-free.
void generate_both_and_check(const std::string& grammar, const std::vector<std::string>& options) {
    std::vector<std::string> plain_args{"parser.c"}, directed_args{"lparser.c", "-l"};
    plain_args.insert(plain_args.end(), options.begin(), options.end());
    directed_args.insert(directed_args.end(), options.begin(), options.end());
    std::string console;
    ASSERT_EQ(generate_parser(grammar, plain_args, &console), 0) << console;
    ASSERT_EQ(generate_parser(grammar, directed_args, &console), 0) << console;
    check_directives(grammar, read_file("parser.c"), read_file("lparser.c"));
}

TEST(line_directives, examples_are_the_same_parsers_with_directives_that_point_right) {
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"calc/calc.zy", {}}, {"json/json.zy", {"-n", "-s3"}}, {"postfix/postfix.zy", {"-h"}}}) {
        SCOPED_TRACE(name);
        scratch_dir dir;
        std::filesystem::copy_file(example_file(name), "g.zy");
        generate_both_and_check("g.zy", options);
    }
}

class line_directives_corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(line_directives_corpus, parser_is_unchanged_but_for_directives_compiles_and_runs) {
    const std::string grammar = corpus_grammar(GetParam() + ".zy");
    if (grammar.empty()) GTEST_SKIP() << "corpus grammar absent";
    scratch_dir dir;
    std::filesystem::copy_file(grammar, "g.zy");
    generate_both_and_check("g.zy", {});
    // one compiler: the parser is the one the corpus tests build, but for the directives
    if (c_compilers().empty()) return;
    ASSERT_EQ(compile_parser({c_compilers().back(), "c11"}, "lparser.c", "parser", "-O0"), "");
    program_run run = run_program("parser", "");
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(grammars, line_directives_corpus, ::testing::ValuesIn(corpus_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return grammar_test_name(info.param);
                         });

}  // namespace
}  // namespace zelko::test

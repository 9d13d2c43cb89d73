// The parse trace of ZELKO_DEBUG: every step of a small parse with an error
// recovery, the same whether the macro comes from the declarations or from
// the compiler's command line, with packed tables and the table file, in C
// and C++; without the macro none of it is compiled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime_support.h"
#include "test_support.h"

namespace zelko::test {
namespace {

const std::string rules = "%%\n%left '+'\n%%\n"
                          "lines : | lines line ;\n"
                          "line : e '\\n' | error '\\n' ;\n"
                          "e : e '+' e | x ;\n"
                          "%%\n";

const std::string input = "x + x _NEWLINE_\nx x + _NEWLINE_\nx _NEWLINE_\n";

const std::string error_message = "line 2: syntax error at x; expected: _NEWLINE_ '+'\n";

// Reductions show their rule as the grammar writes it, read off the stack;
// recovery pops, shifts "error", discards each token that cannot follow it
// (an error of its own, not reported) and names its rule.
const std::vector<std::string> trace = {
    "reduce by lines : (empty)",
    "goto state 1",
    "token x, line 1",
    "shift to state 4",
    "reduce by e : x",
    "goto state 3",
    "token '+', line 1",
    "shift to state 6",
    "token x, line 1",
    "shift to state 4",
    "reduce by e : x",
    "goto state 7",
    "reduce by e : e '+' e",
    "goto state 3",
    "token '\\n', line 1",
    "shift to state 5",
    "reduce by line : e '\\n'",
    "goto state 2",
    "reduce by lines : lines line",
    "goto state 1",
    "token x, line 2",
    "shift to state 4",
    "reduce by e : x",
    "goto state 3",
    "token x, line 2",
    "error in state 3 at x",
    error_message.substr(0, error_message.size() - 1),
    "recovery: pop state 3",
    "recovery: shift error in state 1",
    "error in state 1 at x",
    "recovery: discard x",
    "recovery: shift error in state 1",
    "token '+', line 2",
    "error in state 1 at '+'",
    "recovery: discard '+'",
    "recovery: shift error in state 1",
    "token '\\n', line 2",
    "recovery: by rule line : error '\\n'",
    "reduce by line : error '\\n'",
    "goto state 2",
    "reduce by lines : lines line",
    "goto state 1",
    "token x, line 3",
    "shift to state 4",
    "reduce by e : x",
    "goto state 3",
    "token '\\n', line 3",
    "shift to state 5",
    "reduce by line : e '\\n'",
    "goto state 2",
    "reduce by lines : lines line",
    "goto state 1",
    "token end of input, line 3",
    "accept",
};

std::string lines_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct trace_build {
    std::string declarations;            // before the first %%
    std::vector<std::string> options;    // of zelko
    std::string flags;                   // of the compiler
};

TEST(runtime_trace, prints_every_step_of_a_parse_with_a_recovery) {
    const std::vector<trace_build> builds = {
        {"#define ZELKO_DEBUG\n", {}, ""},
        {"", {}, "-DZELKO_DEBUG"},
        {"", {"-p"}, "-DZELKO_DEBUG"},
        {"", {"-f"}, "-DZELKO_DEBUG"},  // the trace runs the table loop
        {"", {"-p", "-h"}, "-DZELKO_DEBUG -g -fsanitize=address,undefined -fno-sanitize-recover=all"},
        {"", {"-h"}, "-DZELKO_DEBUG -g -fsanitize=address,undefined -fno-sanitize-recover=all"},
    };
    for (const trace_build& b : builds) {
        SCOPED_TRACE(b.declarations + b.flags);
        scratch_dir dir;
        write_file("g.zy", b.declarations + rules);
        std::vector<std::string> args{"parser.c"};
        args.insert(args.end(), b.options.begin(), b.options.end());
        std::string console;
        ASSERT_EQ(generate_parser("g.zy", args, &console), 0) << console;
        const bool sanitized = b.flags.find("sanitize") != std::string::npos;
        for (const c_build& with : c_and_cxx_builds()) {
            if (sanitized && with.compiler == "g++") continue;
            SCOPED_TRACE(with.compiler + " " + with.standard);
            ASSERT_EQ(compile_parser(with, "parser.c", "parser", b.flags), "");
            program_run run = run_program("parser", input);
            EXPECT_EQ(run.err, lines_of(trace));
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.status, 1);
        }
    }
}

// Without an error rule recovery pops every state above the bottom one and
// the parse stops; with -p and -f the runtime knows there is no error row.
TEST(runtime_trace, pops_the_whole_stack_when_no_rule_takes_error) {
    const std::string no_error_rule = "%%\n%%\n"
                                      "lines : | lines line ;\n"
                                      "line : e '\\n' ;\n"
                                      "e : x | e '+' x ;\n"
                                      "%%\n";
    const std::string end = "token x, line 2\n"
                            "error in state 3 at x\n"
                            "line 2: syntax error at x; expected: _NEWLINE_ '+'\n"
                            "recovery: pop state 3\n"
                            "recovery: pop state 1\n"
                            "recovery: no state takes error, the parse stops\n";
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"-p"}, {"-f"}, {"-p", "-h"}}) {
        SCOPED_TRACE(options.empty() ? "" : options.back());
        scratch_dir dir;
        write_file("g.zy", no_error_rule);
        std::vector<std::string> args{"parser.c"};
        args.insert(args.end(), options.begin(), options.end());
        std::string console;
        ASSERT_EQ(generate_parser("g.zy", args, &console), 0) << console;
        ASSERT_EQ(compile_parser(c_builds().front(), "parser.c", "parser", "-DZELKO_DEBUG"), "");
        program_run run = run_program("parser", "x + x _NEWLINE_\nx x _NEWLINE_\n");
        ASSERT_GE(run.err.size(), end.size());
        EXPECT_EQ(run.err.substr(run.err.size() - end.size()), end);
        EXPECT_EQ(run.status, 1);
    }
}

// Without ZELKO_DEBUG the parser reports only the error, and no trace code
// reaches the compiler.
TEST(runtime_trace, is_not_compiled_without_zelko_debug) {
    scratch_dir dir;
    write_file("g.zy", rules);
    std::string console;
    ASSERT_EQ(generate_parser("g.zy", {"parser.c"}, &console), 0) << console;
    ASSERT_EQ(compile_parser(c_builds().front(), "parser.c", "parser"), "");
    program_run run = run_program("parser", input);
    EXPECT_EQ(run.err, error_message);
    EXPECT_EQ(run.status, 1);
    std::string preprocessed;
    ASSERT_EQ(run_command(c_builds().front().compiler + " -E -P parser.c", &preprocessed), 0);
    EXPECT_EQ(preprocessed.find("zelko_trace"), std::string::npos);
    EXPECT_EQ(preprocessed.find("entered_by"), std::string::npos);
}

// Names as the grammar writes them: quoted punctuation and keywords, the
// white-space escapes, bare identifiers and non-terminals, mid-rule actions'
// non-terminals, the unknown token and its text.
TEST(runtime_trace, names_symbols_as_the_grammar_writes_them) {
    scratch_dir dir;
    write_file("g.zy", "#define ZELKO_DEBUG\n%%\n%%\ns : '==' { } '\\t' 'if' ID ;\n%%\n");
    std::string console;
    ASSERT_EQ(generate_parser("g.zy", {"parser.c"}, &console), 0) << console;
    ASSERT_EQ(compile_parser(c_builds().front(), "parser.c", "parser"), "");
    program_run run = run_program("parser", "== _TAB_ if ID");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("reduce by $@1 : (empty)\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("reduce by s : '==' $@1 '\\t' if ID\n"), std::string::npos) << run.err;
    run = run_program("parser", "== nothing");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("token unknown token 'nothing', line 1\n"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zelko::test

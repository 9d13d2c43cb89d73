// Generating, compiling and running real parsers in the tests of the runtime.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zelko::test {

// A test name for a corpus grammar's name ("pcc-c" becomes "pcc_c").
inline std::string grammar_test_name(std::string name) {
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

// The grammars of the corpus the runtime tests build (see corpus_grammar).
const std::vector<std::string>& corpus_names();

// The C compilers of this machine among gcc and clang.
const std::vector<std::string>& c_compilers();

// A compiler and a language standard to build generated parsers with.
struct c_build {
    std::string compiler;
    std::string standard;  // "c99", "c11", or "c++17" for a C++ compiler
};

inline void PrintTo(const c_build& build, std::ostream* out) {
    *out << build.compiler << " -std=" << build.standard;
}

// Every compiler present, as C99 and as C11.
std::vector<c_build> c_builds();

// Those and g++ as C++17, when present.
std::vector<c_build> c_and_cxx_builds();

// Runs zelko in the working directory (skeletons copied there) on the grammar
// file `grammar` with `args` after it; returns the exit status.
int generate_parser(const std::string& grammar, const std::vector<std::string>& args,
                    std::string* console = nullptr);

// Compiles `sources` to `program` with -Wall -Wextra -pedantic -Werror (C
// also with -Wstrict-prototypes; C++ without -Wwrite-strings, since the
// symbol table's type is fixed as char *) plus `flags`; returns the
// diagnostics, empty when the build succeeded without a warning.
std::string compile_parser(const c_build& build, const std::string& sources,
                           const std::string& program, const std::string& flags = "");

struct program_run {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `input` on standard input (at most 60 s).
program_run run_program(const std::string& program, const std::string& input);

// An input of the program "parser" with the output, reports and status it must give.
struct parse_case {
    std::string input;
    std::string out;
    std::string err;
    int status;
};

// Runs "parser" on every case and checks what it gives.
void expect_cases(const std::vector<parse_case>& cases);

// Path of a file of examples/.
std::string example_file(const std::string& name);

}  // namespace zelko::test

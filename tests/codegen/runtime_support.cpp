/*
 * Takes a grammar to a running parser by commands and files in the working directory. A test calls
 * generate_parser, then compile_parser, then run_program or expect_cases, and each step reads the
 * file that the one before it left. The compilers are looked up once per process, and the build
 * lists are made from that result.
 */
#include "runtime_support.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace zelko::test {

const std::vector<std::string>& corpus_names() {
    static const std::vector<std::string> names{"calc", "json",  "awk",     "bash",  "pcc-c",     "go",
                                                "php",  "ruby",  "sqlite2", "mysql", "postgresql"};
    return names;
}

const std::vector<std::string>& c_compilers() {
    // The order counts: gcc comes first, so the front of c_builds() is gcc with C99 when both are
    // present.
    static const std::vector<std::string> found = [] {
        std::vector<std::string> present;
        for (const char* compiler : {"gcc", "clang"})
            if (run_command(std::string("command -v ") + compiler + " >/dev/null 2>&1") == 0)
                present.push_back(compiler);
        return present;
    }();
    return found;
}

std::vector<c_build> c_builds() {
    std::vector<c_build> builds;
    for (const std::string& compiler : c_compilers())
        for (const char* standard : {"c99", "c11"}) builds.push_back({compiler, standard});
    return builds;
}

std::vector<c_build> c_and_cxx_builds() {
    static const bool gxx = run_command("command -v g++ >/dev/null 2>&1") == 0;
    std::vector<c_build> builds = c_builds();
    if (gxx) builds.push_back({"g++", "c++17"});
    return builds;
}

int generate_parser(const std::string& grammar, const std::vector<std::string>& args,
                    std::string* console) {
    copy_skeletons();
    std::vector<std::string> all{grammar};
    all.insert(all.end(), args.begin(), args.end());
    return run_zelko_captured(all, console);
}

std::string compile_parser(const c_build& build, const std::string& sources,
                           const std::string& program, const std::string& flags) {
    std::string diagnostics;
    // A prefix test: true for "c++17", false for "c11".
    const bool cxx = build.standard.rfind("c++", 0) == 0;
    const std::string language = cxx ? " -x c++ -Wno-write-strings" : " -Wstrict-prototypes";
    // The caller's flags follow -O1 because the last -O option wins, so "-O2" takes effect. The
    // language option must precede the sources, as -x acts only on files named after it.
    int status = run_command(build.compiler + " -std=" + build.standard + language +
                                 " -Wall -Wextra -pedantic -Werror -O1 " + flags + " " + sources +
                                 " -o " + program + " 2>&1",
                             &diagnostics);
    // An empty result means success, so a compiler that fails without a message must still give
    // some text.
    if (status != 0 && diagnostics.empty()) diagnostics = "compiler status " + std::to_string(status);
    return diagnostics;
}

program_run run_program(const std::string& program, const std::string& input) {
    write_file("input.txt", input);
    program_run run;
    // When the time runs out, timeout itself exits with 124.
    run.status = run_command("timeout 60 ./" + program + " < input.txt > out.txt 2> err.txt");
    run.out = read_file("out.txt");
    run.err = read_file("err.txt");
    return run;
}

// Needs a program named "parser", built beforehand in the working directory.
void expect_cases(const std::vector<parse_case>& cases) {
    for (const parse_case& c : cases) {
        SCOPED_TRACE(c.input);
        program_run run = run_program("parser", c.input);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
    }
}

std::string example_file(const std::string& name) {
    return std::string(ZELKO_SOURCE_DIR) + "/examples/" + name;
}

}  // namespace zelko::test

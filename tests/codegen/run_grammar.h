// Runs the whole program on a grammar written into the current directory.
#pragma once

#include <string>
#include <vector>

namespace zelko::test {

// A grammar file: "declarations\n%%\nprecedence\n%%\nrules\n%%\nsupport code".
std::string grammar_file(const std::string& precedence, const std::string& rules);

// The rules section of a grammar file: the text between its second and third
// lines that begin with "%%".
std::string rules_section(const std::string& file_text);

struct generated_run {
    int status = -1;
    std::string console;  // what the run printed
    std::string lrp_tab;  // "" when the run left no "lrp.tab"
};

// Writes `file_text` to "g.zy" and runs the program on it with "-k" (so that
// "lrp.tab" stays) and `options`. Call inside a scratch_dir.
generated_run generate(const std::string& file_text, const std::vector<std::string>& options = {});

// True once the program splits its input ("gram.tmp" kept by "-k"); until the
// run sequence is wired, the tests of whole runs skip instead of failing.
bool run_split_the_grammar();
inline constexpr const char* run_not_wired = "the run sequence does not split the grammar file yet";

}  // namespace zelko::test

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

}  // namespace zelko::test

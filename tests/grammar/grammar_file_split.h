// Test-only reading of a grammar file without actions into the two texts that
// grammar construction reads: the precedence section (copied unchanged) and one
// rule line per alternative.
#pragma once

#include <string>

namespace zelko::test {

struct split_grammar {
    std::string prec_text;
    std::string gram_lines;
};

split_grammar split_grammar_file(const std::string& path);

}  // namespace zelko::test

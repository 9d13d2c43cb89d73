// Reader of the translation rules: one gram.tmp line and one sa.tmp case per alternative.
#pragma once

#include <cstdio>

namespace zelko {

// Reads rules from the attached lexer until "%%" or end of input.
void read_rules(std::FILE* gram_tmp, std::FILE* sa_tmp);

}  // namespace zelko

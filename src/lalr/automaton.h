// The LALR(1) automaton: LR(0) states by kernel with their LALR(1) look-aheads.
#pragma once

#include <memory>

#include "grammar/grammar.h"

namespace zelko {

struct lr_automaton;

// Builds the grammar from the two temporary files and an empty collection.
std::unique_ptr<lr_automaton> make_automaton(const char* gram_file_name, const char* prec_file_name);

}  // namespace zelko

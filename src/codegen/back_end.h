// The back end: states, look-aheads, "lrp.tab", the optional table file and dump.
#pragma once

#include <cstdio>

#include "lalr/automaton.h"

namespace zelko {

// `table_text`: the stream that takes the table text in place of "lrp.tab"
// (the output file itself), or null for "lrp.tab".
void run_back_end(bool dump_items, lr_automaton& automaton, std::FILE* table_text = nullptr);

}  // namespace zelko

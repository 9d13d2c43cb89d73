// The back end: states, look-aheads, "lrp.tab", the optional table file and dump.
#pragma once

#include "lalr/automaton.h"

namespace zelko {

void run_back_end(bool dump_items, lr_automaton& automaton);

}  // namespace zelko

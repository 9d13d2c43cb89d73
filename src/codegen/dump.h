// The items dump "zelko.out": rules, symbols with their sets, and every state.
#pragma once

#include <cstdio>

#include "lalr/automaton.h"

namespace zelko {

// "zelko.out" when `dump_items` and it can be created; otherwise null (no message).
std::FILE* open_dump(bool dump_items);
void write_dump(std::FILE* dump, const lr_automaton& automaton);

}  // namespace zelko

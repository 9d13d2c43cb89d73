// The items dump "zelko.out": conflict decisions, rules, symbols with their sets, and every state.
#pragma once

#include <cstdio>

#include "lalr/action_table.h"

namespace zelko {

constexpr const char* dump_name = "zelko.out";

// "zelko.out" when `dump_items` and it can be created; otherwise null (no message).
std::FILE* open_dump(bool dump_items);
// The shift/reduce decisions of `table`, one line each in the order met, then
// the rules, symbols and states.
void write_dump(std::FILE* dump, const lr_automaton& automaton, const action_table& table);

}  // namespace zelko

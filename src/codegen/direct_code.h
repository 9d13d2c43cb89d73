// The direct-coded parse function of option -f: each state becomes a label
// whose code dispatches on the look-ahead, shifts and reductions are blocks
// of their own, and the goto of each non-terminal is a switch on the state
// below the reduced entries. It is written from the packed tables, so it
// takes exactly the actions of the table loop, and it hands syntax errors to
// the runtime's recovery.
#pragma once

#include <string>
#include <vector>

#include "codegen/packed_tables.h"

namespace zelko {

struct direct_rules {
    std::vector<int> length;  // per rule (0 unused): the right side's symbols
    std::vector<int> left;    // per rule: the left side's symbol number
    std::vector<std::vector<int>> right;  // per rule: the right side's symbol numbers
    std::vector<int> action;  // per rule: its action case, -1 for none
    // Per rule: its action's code for the parse function to carry (values
    // named zelko_vI), or empty to call the action function.
    std::vector<std::string> inline_action;
};

// How much of the grammar becomes code: a grammar of at most `states` states
// is all code; in a bigger one `states` states chosen are code and the rest
// run the table loop's steps. By default a grammar above the bound gets no
// code at all: gcc's and clang's compile time grows faster than the function
// (at -O2, 665 states take 2 s, 4,246 states over a minute).
struct direct_bound {
    long states = 2000;
};

// The C text of `static int zelko_direct_parse(struct zelko_parse *parse)`
// for the tables `tables`, packed from `input`.
std::string direct_parse_function(const packing_input& input, const packed_tables& tables, const direct_rules& rules,
                                  const direct_bound& bound = {});

}  // namespace zelko

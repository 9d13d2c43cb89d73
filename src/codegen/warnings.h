// Warnings about the grammar on standard error, in the GNU form
// "g.zy:12: warning: ...": misspellings, useless parts, the conflict summary
// and rules that conflicts leave unreduced.
#pragma once

#include <string>

#include "lalr/action_table.h"

namespace zelko {

void write_grammar_warnings(const lr_automaton& automaton, const action_table& table);

// A rule as text: "expr : expr '+' expr" (names that are not identifiers quoted).
std::string rule_text(const grammar& g, const prod_rule& rule);

}  // namespace zelko

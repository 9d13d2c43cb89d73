// The steps of grammar analysis, run by build_grammar in this order: construction,
// rules per left side and nullability, FIRST, FOLLOW, renumbering, clean-up of
// FIRST, precedence, epsilon pairs.
#pragma once

#include <string>

#include "grammar/grammar.h"

namespace zelko {

// Gives every symbol of the list its position as number, every rule its position,
// keeps each `epsilon_rule` pointing at the renumbered rule and assigns the
// terminal indices.
void renumber(grammar& g);

// Hands every rule to its left side and marks the directly nullable symbols.
void distribute_rules(grammar& g);
// Marks the symbols that derive the empty string through other non-terminals.
void close_nullable(grammar& g);
void compute_first(grammar& g);
void compute_follow(grammar& g);
// Takes the empty symbol the rules refer to out of the FIRST of every non-terminal.
void remove_old_epsilon_from_first(grammar& g, const symbol* old_epsilon);
void build_epsilon_pairs(grammar& g);

// Reads the precedence declarations and gives every rule the precedence of its
// last terminal, or of the symbol its "%prec" names. False when the file
// cannot be opened.
bool read_precedence(grammar& g, const char* prec_file_name, const std::vector<prec_annotation>& precs = {});

// The non-terminals of the symbol list, in list order ("Start" first).
template <typename Visit>
void for_each_non_terminal(const grammar& g, Visit visit) {
    for (symbol* s : g.symbols)
        if (s->kind == non_terminal) visit(*s);
}


}  // namespace zelko

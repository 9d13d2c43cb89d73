// Counterexamples for parser conflicts: a sentence that leads the parser into
// the conflict and on past the look-ahead, with the two derivations that
// compete there, as bracketed trees. The search is described in the design
// note "joint derivation search" in counterexamples.cpp.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lalr/action_table.h"
#include "lalr/automaton.h"

namespace zelko {

// One conflict to explain: in `state`, on `look_ahead`, the reduction by
// `reduction` against the shift of the look-ahead (`competitor` null) or
// against the reduction by `competitor`.
struct conflict_query {
    int state = 0;
    const symbol* look_ahead = nullptr;
    const prod_rule* reduction = nullptr;
    const prod_rule* competitor = nullptr;
};

struct counterexample {
    bool found = false;     // false: the search ended before any example was built
    bool unifying = false;  // one sentence with both derivations
    bool budget_spent = false;  // the search for a unifying example stopped at its budget
    bool separate_prefixes = false;  // two examples whose prefixes differ
    std::string sentence;           // unifying only: the sentence, "." at the conflict point
    std::string reduce_derivation;  // the derivation through `reduction`
    std::string other_derivation;   // through the shift, or through `competitor`
};

// Finds counterexamples one conflict after another. The work budget belongs to
// the whole run: each conflict may use an equal share of what is left, so easy
// conflicts leave more for the hard ones and the run stays fast.
class counterexample_finder {
public:
    counterexample_finder(const lr_automaton& automaton, long long work_budget, int conflict_count);
    ~counterexample_finder();
    counterexample_finder(const counterexample_finder&) = delete;
    counterexample_finder& operator=(const counterexample_finder&) = delete;

    counterexample explain(const conflict_query& conflict);

    struct index;  // what the search reads of the automaton

private:
    std::unique_ptr<index> index_;
    long long budget_left_;
    int conflicts_left_;
};

// The work budget of a run: enough for every conflict of a large grammar in a
// few seconds.
constexpr long long default_counterexample_budget = 12'000'000;

// A grammar symbol as it is written in a grammar file: names as they are,
// other terminals quoted ('+').
std::string symbol_text(const symbol& s);

// "e : e '+' e ." with the dot before the symbol at 1-based `dot`, or at the end for 0.
std::string item_text(const prod_rule& rule, int dot);

// Writes the explanation of one conflict: the header line "where: warning: ...",
// the competing items and the example, every further line indented.
void write_conflict_explanation(std::FILE* out, const std::string& where, const lr_automaton& automaton,
                                const conflict_query& conflict, const counterexample& example);

// The conflicts that the summary counts, in the order of the table's log.
std::vector<conflict_query> counted_conflicts(const lr_automaton& automaton, const action_table& table);

// Explains every counted conflict on standard error, each under the grammar
// file's line of its reduction's rule.
void explain_conflicts(const std::string& grammar_name, const lr_automaton& automaton, const action_table& table);

}  // namespace zelko

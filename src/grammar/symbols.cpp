#include <unordered_map>

#include "grammar/analysis.h"

namespace zelko {

bool prod_rule::is_empty_rule() const { return lhs && lhs->epsilon_rule == number && number > 0; }

// Symbols that left the list ("error", the old "EpsiloN") keep the number they had.
void renumber(grammar& g) {
    std::unordered_map<symbol*, const prod_rule*> own_empty_rule;
    for (prod_rule* r : g.prod_rules)
        if (r->lhs->epsilon_rule > 0 && r->lhs->epsilon_rule == r->number) own_empty_rule[r->lhs] = r;

    int number = 0;
    for (symbol* s : g.symbols) s->number = number++;
    number = 0;
    for (prod_rule* r : g.prod_rules) r->number = number++;
    for (auto& [s, r] : own_empty_rule) s->epsilon_rule = r->number;

    g.terminal_count = 0;
    for (symbol* s : g.symbols)
        if (s->kind == terminal) s->terminal_index = g.terminal_count++;
}

}  // namespace zelko

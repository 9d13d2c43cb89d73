#include "lalr/automaton.h"

#include <algorithm>

#include "support/run.h"

namespace zelko {

std::unique_ptr<lr_automaton> make_automaton(const char* gram_file_name, const char* prec_file_name,
                                             const rule_annotations& annotations) {
    auto a = std::make_unique<lr_automaton>();
    a->g = build_grammar(gram_file_name, prec_file_name, annotations);
    // The rule lines could not be read (already reported): there is nothing to build on.
    if (a->g->prod_rules.empty()) zelko_exit(2);
    // Look-ahead lists hold terminals as 16-bit indices; more terminals would
    // silently turn some look-aheads into others.
    if (a->g->terminal_count > max_terminals) {
        say("[ZELKO] Error: the grammar has %d terminals; at most %d are supported.\n", a->g->terminal_count,
            max_terminals);
        zelko_exit(2);
    }
    a->look_aheads = lookahead_pool(a->g->terminal_count);
    a->terminals.resize(static_cast<std::size_t>(a->g->terminal_count));
    for (const symbol* s : a->g->symbols)
        if (s->terminal_index >= 0) a->terminals[static_cast<std::size_t>(s->terminal_index)] = s;
    a->position_base.reserve(a->g->prod_rules.size());
    std::size_t positions = 0;
    for (const prod_rule* r : a->g->prod_rules) positions += std::max(r->rhs.size(), std::size_t{1}) + 1;
    a->positions.reserve(positions);  // items point into it: it never grows after this
    for (const prod_rule* r : a->g->prod_rules) {
        a->position_base.push_back(static_cast<std::uint32_t>(a->positions.size()));
        int length = static_cast<int>(r->rhs.size());
        for (int dot = 1; dot <= std::max(length, 1); ++dot)
            a->positions.push_back({r, dot, dot <= length ? r->rhs[static_cast<std::size_t>(dot) - 1] : nullptr});
        a->positions.push_back({r, 0, nullptr});
    }
    return a;
}

}  // namespace zelko

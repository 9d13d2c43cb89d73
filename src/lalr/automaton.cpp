#include "lalr/automaton.h"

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
    return a;
}

}  // namespace zelko

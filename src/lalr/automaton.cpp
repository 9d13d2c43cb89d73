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
    // The FOLLOW sets served the grammar's own checks; only the dump shows them.
    if (!settings.dump_items)
        for (symbol* s : a->g->symbols) s->follow = symbol_set();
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

item_reader::item_reader(const lr_automaton& a)
    : a_(a), group_of_(a.g->symbols.size(), -1), goto_of_(a.g->prod_rules.size(), -1) {
    rules_.reserve(a.g->prod_rules.size());
    for (const prod_rule* r : a.g->prod_rules)
        rules_.push_back({r->lhs->number, has_transition(*a.g, r->rhs.empty() ? nullptr : r->rhs.front())});
}

// A closure item (r, 1) leads to the item (r, 2) (or the complete item of a
// rule of one symbol) of the state its first symbol goes to: the kernel items
// there one position after a dot at 1 all come from this state's closure (a
// kernel item with the dot at 1 is the start item, whose rule is never a
// closure rule).
std::span<const lr_item> item_reader::items(const item_set& set) {
    for (const closure_group& g : set.groups) group_of_[static_cast<std::size_t>(g.nonterminal->number)] = g.list;
    for (int target : set.transits)
        for (const lr_item& k : a_.collection[static_cast<std::size_t>(target)]->kernel)
            if ((k.at - 1)->dot == 1) goto_of_[static_cast<std::size_t>(k.rule()->number)] = k.look_aheads;
    items_.clear();
    rule_cursor closure(a_.closure_of(set));
    auto closure_below = [&](std::uint32_t rule) {
        for (; !closure.done() && closure.rule() < rule; closure.next()) {
            std::uint32_t r = closure.rule();
            const closure_rule& info = rules_[r];
            items_.push_back({&a_.positions[a_.position_base[r]], group_of_[static_cast<std::size_t>(info.lhs)],
                              info.moves ? goto_of_[r] : -1});
        }
    };
    for (const lr_item& k : set.kernel) {
        closure_below(static_cast<std::uint32_t>(k.rule()->number));
        items_.push_back(k);
    }
    closure_below(~std::uint32_t{0});
    return items_;
}

}  // namespace zelko

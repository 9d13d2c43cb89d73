#include "grammar/analysis.h"

namespace zelko {
namespace {

bool is_own_empty_rule(const grammar& g, const prod_rule& r) {
    return r.rhs.size() == 1 && is_epsilon(g, r.rhs[0]);
}

bool all_nullable(const prod_rule& r) {
    for (const symbol* x : r.rhs)
        if (x->epsilon_rule < 0) return false;
    return true;
}

// Repeats `pass` until it reports no change.
template <typename Pass>
void until_stable(Pass pass) {
    while (pass()) {
    }
}

bool first_of_rule_into(symbol& s, const prod_rule& r) {
    bool changed = false;
    for (const symbol* x : r.rhs) {
        changed |= x->kind == terminal ? s.first.add(x) : s.first.unite(x->first);
        if (x->epsilon_rule < 0) break;
    }
    return changed;
}

// FOLLOW of the non-terminal at `pos`: FIRST of what comes after it, as far as
// the symbols there can vanish, and FOLLOW of the left side when all of them can.
bool follow_at(const grammar& g, const prod_rule& r, std::size_t pos) {
    symbol& x = *r.rhs[pos];
    bool changed = false;
    for (std::size_t next = pos + 1; next < r.rhs.size(); ++next) {
        const symbol* y = r.rhs[next];
        for (const symbol* z : y->first)
            if (!is_epsilon(g, z)) changed |= x.follow.add(z);
        if (y->epsilon_rule < 0) return changed;
    }
    return x.follow.unite(r.lhs->follow) || changed;
}

}  // namespace

// Symbols that left the list ("error" as a left side) get no rules here.
void distribute_rules(grammar& g) {
    for (prod_rule* r : g.prod_rules) {
        symbol* a = r->lhs;
        if (!a->in_list || a->kind != non_terminal) continue;
        if (is_own_empty_rule(g, *r)) a->epsilon_rule = r->number;
        a->prod_rules.push_back(r);
    }
}

void close_nullable(grammar& g) {
    until_stable([&] {
        bool changed = false;
        for_each_non_terminal(g, [&](symbol& a) {
            if (a.epsilon_rule >= 0) return;
            for (const prod_rule* r : a.prod_rules)
                if (all_nullable(*r)) {
                    a.epsilon_rule = 0;
                    changed = true;
                    return;
                }
        });
        return changed;
    });
}

void compute_first(grammar& g) {
    until_stable([&] {
        bool changed = false;
        for (symbol* s : g.symbols) {
            if (s->kind == terminal) {
                changed |= s->first.add(s);
                continue;
            }
            for (const prod_rule* r : s->prod_rules) changed |= first_of_rule_into(*s, *r);
        }
        return changed;
    });
}

void compute_follow(grammar& g) {
    g.symbols.front()->follow.add(g.end_marker);
    until_stable([&] {
        bool changed = false;
        for (const prod_rule* r : g.prod_rules)
            for (std::size_t pos = 0; pos < r->rhs.size(); ++pos)
                if (r->rhs[pos]->kind == non_terminal) changed |= follow_at(g, *r, pos);
        return changed;
    });
}

// Only the old empty symbol can be in a non-terminal's FIRST: the rules refer
// to it, never to the new one.
void remove_old_epsilon_from_first(grammar& g, const symbol* old_epsilon) {
    if (!old_epsilon) return;
    for_each_non_terminal(g, [&](symbol& a) { a.first.remove(old_epsilon); });
}

}  // namespace zelko

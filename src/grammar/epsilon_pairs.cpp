#include <vector>

#include "grammar/analysis.h"

namespace zelko {
namespace {

// Pair lists with a membership index by key symbol number (the keys are
// listed non-terminals, so their numbers are dense after renumbering).
class pair_lists {
public:
    explicit pair_lists(const grammar& g) : keys_(g.symbols.size(), std::vector<bool>(g.symbols.size())) {}

    bool add(symbol& a, const symbol* key, const symbol_set* nu) {
        std::vector<bool>::reference seen = keys_[index(&a)][index(key)];
        if (seen) return false;
        seen = true;
        a.epsilon_symbols.push_back({key, nu});
        return true;
    }

    bool merge(symbol& into, const symbol& from) {
        if (&into == &from) return false;
        bool added = false;
        for (const epsilon_pair& p : from.epsilon_symbols) added |= add(into, p.key, p.nu);
        return added;
    }

private:
    static std::size_t index(const symbol* s) { return static_cast<std::size_t>(s->number); }
    std::vector<std::vector<bool>> keys_;
};

}  // namespace

void build_epsilon_pairs(grammar& g) {
    pair_lists pairs(g);
    bool changed = true;
    while (changed) {
        changed = false;
        for_each_non_terminal(g, [&](symbol& a) {
            for (const prod_rule* r : a.prod_rules) {
                if (r->rhs.empty()) continue;
                const symbol* x = r->rhs.front();
                if (x->epsilon_rule > 0) {
                    const symbol_set* nu = r->rhs.size() > 1 ? &r->rhs[1]->first : &a.follow;
                    changed |= pairs.add(a, x, nu);
                } else if (x->epsilon_rule == 0) {
                    changed |= pairs.merge(a, *x);
                }
            }
        });
    }
}

}  // namespace zelko

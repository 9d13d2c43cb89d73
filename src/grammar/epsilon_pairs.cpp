#include <cstdint>
#include <unordered_set>
#include <vector>

#include "grammar/analysis.h"
#include "support/pass_schedule.h"

namespace zelko {
namespace {

// Pair lists with a membership index of (non-terminal, key) by symbol number
// (both are listed non-terminals, numbered densely after renumbering); only
// the pairs that exist take room.
class pair_lists {
public:
    bool add(symbol& a, const symbol* key, const symbol_set* nu) {
        if (!keys_.insert(pair_key(a, *key)).second) return false;
        a.epsilon_symbols.push_back({key, nu});
        return true;
    }

    // Adds the pairs of `from` from position `done` on; the earlier ones were
    // merged before and are all present.
    bool merge(symbol& into, const symbol& from, std::uint32_t& done) {
        if (&into == &from) return false;
        bool added = false;
        for (std::size_t i = done; i < from.epsilon_symbols.size(); ++i)
            added |= add(into, from.epsilon_symbols[i].key, from.epsilon_symbols[i].nu);
        done = static_cast<std::uint32_t>(from.epsilon_symbols.size());
        return added;
    }

private:
    static std::uint64_t pair_key(const symbol& a, const symbol& key) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.number)) << 32 |
               static_cast<std::uint32_t>(key.number);
    }
    std::unordered_set<std::uint64_t> keys_;
};

// One step of the passes: rule `rule` of `a`, whose first symbol is nullable.
struct pair_step {
    symbol* a;
    const prod_rule* rule;
};

}  // namespace

// Passes over the non-terminals and their rules until nothing changes: a first
// symbol with its own empty rule gives a pair, one nullable through others
// hands on its pairs.
void build_epsilon_pairs(grammar& g) {
    std::vector<pair_step> steps;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
    for_each_non_terminal(g, [&](symbol& a) {
        for (const prod_rule* r : a.prod_rules) {
            if (r->rhs.empty() || r->rhs.front()->epsilon_rule < 0) continue;
            const symbol* x = r->rhs.front();
            if (x->epsilon_rule == 0)
                reads.emplace_back(static_cast<std::uint32_t>(x->number), static_cast<std::uint32_t>(steps.size()));
            steps.push_back({&a, r});
        }
    });
    reader_index readers(g.symbols.size(), std::move(reads));
    pair_lists pairs;
    std::vector<std::uint32_t> merged(steps.size(), 0);
    run_passes(steps.size(), readers, [&](std::uint32_t p) -> long {
        symbol& a = *steps[p].a;
        const prod_rule& r = *steps[p].rule;
        const symbol* x = r.rhs.front();
        bool changed;
        if (x->epsilon_rule > 0) {
            const symbol_set* nu = r.rhs.size() > 1 ? &r.rhs[1]->first : &a.follow;
            changed = pairs.add(a, x, nu);
        } else {
            changed = pairs.merge(a, *x, merged[p]);
        }
        return changed ? static_cast<long>(a.number) : -1;
    });
}

}  // namespace zelko

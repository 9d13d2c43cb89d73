#include <unordered_map>

#include "grammar/analysis.h"
#include "support/pass_schedule.h"

namespace zelko {
namespace {

bool is_own_empty_rule(const grammar& g, const prod_rule& r) {
    return r.rhs.size() == 1 && is_epsilon(g, r.rhs[0]);
}

// Dense numbers for the symbols the rules refer to (listed or not), so the
// pass schedules can index destinations by symbol.
class symbol_ids {
public:
    explicit symbol_ids(const grammar& g) {
        for (const auto& s : g.symbol_store) ids_.try_emplace(s.get(), static_cast<std::uint32_t>(ids_.size()));
    }
    std::uint32_t operator()(const symbol* s) const { return ids_.at(s); }
    std::size_t size() const { return ids_.size(); }

private:
    std::unordered_map<const symbol*, std::uint32_t> ids_;
};

// One step of the FIRST passes: `into` takes `from` itself (a terminal) or
// FIRST of `from` (a non-terminal).
struct first_step {
    symbol* into;
    const symbol* from;
};

std::vector<first_step> first_steps(const grammar& g) {
    std::vector<first_step> steps;
    for (symbol* s : g.symbols) {
        if (s->kind == terminal) {
            steps.push_back({s, s});
            continue;
        }
        for (const prod_rule* r : s->prod_rules)
            for (const symbol* x : r->rhs) {
                steps.push_back({s, x});
                if (x->epsilon_rule < 0) break;
            }
    }
    return steps;
}

// One step of the FOLLOW passes: the non-terminal at `pos` of `rule`.
struct follow_step {
    const prod_rule* rule;
    std::size_t pos;
};

// FOLLOW of the non-terminal at `pos`: FIRST of what comes after it, as far as
// the symbols there can vanish, and FOLLOW of the left side when all of them can.
// FIRST is final here, so only the first run can add any of it.
bool follow_at(const grammar& g, const prod_rule& r, std::size_t pos, bool first_run, std::uint32_t& from) {
    symbol& x = *r.rhs[pos];
    bool changed = false;
    for (std::size_t next = pos + 1; next < r.rhs.size(); ++next) {
        const symbol* y = r.rhs[next];
        if (first_run)
            for (const symbol* z : y->first)
                if (!is_epsilon(g, z)) changed |= x.follow.add(z);
        if (y->epsilon_rule < 0) return changed;
    }
    return x.follow.unite_from(r.lhs->follow, from) || changed;
}

bool reaches_left_side_follow(const prod_rule& r, std::size_t pos) {
    for (std::size_t next = pos + 1; next < r.rhs.size(); ++next)
        if (r.rhs[next]->epsilon_rule < 0) return false;
    return true;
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

// The nullable symbols are the least set closed under "some rule of A has only
// nullable symbols on its right side", whatever order finds them: each rule
// counts its right-side symbols not yet known to be nullable.
void close_nullable(grammar& g) {
    symbol_ids id(g);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> uses;  // (symbol, rule index)
    std::vector<const prod_rule*> rules;
    std::vector<std::uint32_t> unknown;
    std::vector<symbol*> found;
    for_each_non_terminal(g, [&](symbol& a) {
        for (const prod_rule* r : a.prod_rules) {
            auto index = static_cast<std::uint32_t>(rules.size());
            rules.push_back(r);
            std::uint32_t count = 0;
            for (const symbol* x : r->rhs)
                if (x->epsilon_rule < 0) {
                    uses.emplace_back(id(x), index);
                    ++count;
                }
            unknown.push_back(count);
            if (count == 0 && a.epsilon_rule < 0) {
                a.epsilon_rule = 0;
                found.push_back(&a);
            }
        }
    });
    reader_index users(id.size(), std::move(uses));
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::uint32_t r : users.readers(id(found[i])))
            if (--unknown[r] == 0 && rules[r]->lhs->epsilon_rule < 0) {
                rules[r]->lhs->epsilon_rule = 0;
                found.push_back(rules[r]->lhs);
            }
}

void compute_first(grammar& g) {
    symbol_ids id(g);
    std::vector<first_step> steps = first_steps(g);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
    for (std::size_t p = 0; p < steps.size(); ++p)
        if (steps[p].from->kind != terminal) reads.emplace_back(id(steps[p].from), static_cast<std::uint32_t>(p));
    reader_index readers(id.size(), std::move(reads));
    std::vector<std::uint32_t> united(steps.size(), 0);
    run_passes(steps.size(), readers, [&](std::uint32_t p) -> long {
        const first_step& step = steps[p];
        bool changed = step.from->kind == terminal ? step.into->first.add(step.from)
                                                   : step.into->first.unite_from(step.from->first, united[p]);
        return changed ? static_cast<long>(id(step.into)) : -1;
    });
}

void compute_follow(grammar& g) {
    symbol_ids id(g);
    g.symbols.front()->follow.add(g.end_marker);
    std::vector<follow_step> steps;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
    for (const prod_rule* r : g.prod_rules)
        for (std::size_t pos = 0; pos < r->rhs.size(); ++pos)
            if (r->rhs[pos]->kind == non_terminal) {
                if (reaches_left_side_follow(*r, pos))
                    reads.emplace_back(id(r->lhs), static_cast<std::uint32_t>(steps.size()));
                steps.push_back({r, pos});
            }
    reader_index readers(id.size(), std::move(reads));
    std::vector<std::uint32_t> united(steps.size(), 0);
    std::vector<bool> ran(steps.size(), false);
    run_passes(steps.size(), readers, [&](std::uint32_t p) -> long {
        const follow_step& step = steps[p];
        bool changed = follow_at(g, *step.rule, step.pos, !ran[p], united[p]);
        ran[p] = true;
        return changed ? static_cast<long>(id(step.rule->rhs[step.pos])) : -1;
    });
}

// Only the old empty symbol can be in a non-terminal's FIRST: the rules refer
// to it, never to the new one.
void remove_old_epsilon_from_first(grammar& g, const symbol* old_epsilon) {
    if (!old_epsilon) return;
    for_each_non_terminal(g, [&](symbol& a) { a.first.remove(old_epsilon); });
}

}  // namespace zelko

// LALR(1) look-aheads by passes: inside each state the closure generates
// look-aheads (FIRST of what follows the non-terminal after the dot, and the
// item's own list when that can vanish), the goto hands every item's list on to
// the item it leads to; passes repeat until nothing changes.
//
// Design note "incremental unions": lists only grow, so uniting a source into
// a destination a second time can add only what the source gained since the
// first time. Each closure and goto edge remembers how much of its source it
// has already handed on; the order of every union is the order of the plain
// repeated walks, so the lists come out identical, in the same order.
#include "lalr/automaton.h"
#include "support/run.h"

namespace zelko {
namespace {

// What the closure adds for an item A -> alpha . B beta besides the item's own
// list: FIRST(beta) in walk order, and whether beta can vanish.
struct generated_part {
    std::vector<std::uint16_t> terms;
    bool nullable = true;
};

class generated_parts {
public:
    explicit generated_parts(const grammar& g) {
        for (const prod_rule* r : g.prod_rules) {
            base_.push_back(static_cast<int>(parts_.size()));
            for (std::size_t d = 1; d <= r->rhs.size(); ++d) parts_.push_back(walk_after(g, *r, d));
        }
    }
    const generated_part& at(const prod_rule& r, int dot) const { return parts_[base_[r.number] + dot - 1]; }

private:
    std::vector<int> base_;
    std::vector<generated_part> parts_;

    static generated_part walk_after(const grammar& g, const prod_rule& r, std::size_t dot) {
        generated_part part;
        if (r.rhs[dot - 1]->kind != non_terminal) return part;
        std::vector<bool> seen;
        for (std::size_t k = dot; k < r.rhs.size(); ++k) {
            const symbol* y = r.rhs[k];
            for (const symbol* f : y->first) {
                if (!f->in_list || is_epsilon(g, f) || f->terminal_index < 0) continue;
                std::size_t t = static_cast<std::size_t>(f->terminal_index);
                if (t >= seen.size()) seen.resize(t + 1, false);
                if (seen[t]) continue;
                seen[t] = true;
                part.terms.push_back(static_cast<std::uint16_t>(t));
            }
            if (y->epsilon_rule < 0) {
                part.nullable = false;
                return part;
            }
        }
        return part;
    }
};

struct edge_progress {
    std::uint32_t closure_done = 0;
    std::uint32_t goto_done = 0;
};

class look_ahead_passes {
public:
    explicit look_ahead_passes(lr_automaton& a)
        : a_(a), parts_(*a.g), group_of_(a.g->symbols.size(), -1) {
        progress_.resize(a.collection.size());
        generated_done_.resize(a.collection.size(), false);
        for (std::size_t s = 0; s < a.collection.size(); ++s) progress_[s].resize(a.collection[s]->items.size());
    }

    int run() {
        int passes = 0;
        bool changed = true;
        while (changed) {
            changed = false;
            ++passes;
            for (std::size_t s = 0; s < a_.collection.size(); ++s) changed |= pass_over_state(s);
        }
        return passes;
    }

private:
    lr_automaton& a_;
    generated_parts parts_;
    std::vector<std::vector<edge_progress>> progress_;
    std::vector<bool> generated_done_;  // per state: the FIRST parts were united in its first round
    std::vector<list_id> group_of_;     // per symbol: its closure group in the state being passed

    bool pass_over_state(std::size_t s) {
        item_set& set = *a_.collection[s];
        std::vector<edge_progress>& done = progress_[s];
        for (const closure_group& g : set.groups) group_of_[g.nonterminal->number] = g.list;
        bool changed = false;
        bool round_changed = true;
        while (round_changed) {
            round_changed = false;
            bool first_round = !generated_done_[s];
            generated_done_[s] = true;
            for (std::size_t i = 0; i < set.items.size(); ++i)
                round_changed |= close_item(set.items[i], done[i], first_round);
            changed |= round_changed;
        }
        for (std::size_t i = 0; i < set.items.size(); ++i) {
            const lr_item& p = set.items[i];
            if (p.goto_list >= 0) changed |= a_.look_aheads.unite_from(p.goto_list, p.look_aheads, done[i].goto_done);
        }
        return changed;
    }

    bool close_item(const lr_item& p, edge_progress& done, bool first_round) {
        const symbol* b = p.next_symbol();
        if (!b || b->kind != non_terminal) return false;
        list_id group = group_of_[b->number];
        const generated_part& part = parts_.at(*p.rule(), p.dot());
        bool added = first_round && a_.look_aheads.unite(group, part.terms);
        if (part.nullable) added |= a_.look_aheads.unite_from(group, p.look_aheads, done.closure_done);
        return added;
    }
};

}  // namespace

void compute_look_aheads(lr_automaton& automaton) {
    if (settings.verbose) say("[ZELKO] Propagate look ahead symbols...\n");
    automaton.look_ahead_passes = look_ahead_passes(automaton).run();
}

}  // namespace zelko

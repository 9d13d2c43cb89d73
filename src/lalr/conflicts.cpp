// Conflict resolution as a phase of its own: walks every state once, settles
// each shift/reduce conflict by precedence and associativity (the rule's
// precedence against the look-ahead's; equal precedence reduces only for a
// left-associative rule), lets the first reduction keep a symbol that several
// want, and lays out the entries in table order. Beside that walk it counts the
// conflicts the way yacc does, which can differ from the decisions taken here:
// yacc settles a conflict only when both the rule and the symbol have a
// precedence, and then a reduction that loses to the shift gives up the symbol.
#include "lalr/action_table.h"

#include <algorithm>

namespace zelko {
namespace {

// The yacc view of one look-ahead in the current state.
struct yacc_view {
    int stamp = -1;             // state number the view belongs to
    bool shift_alive = false;   // a shift that no precedence decision took away
    int first_kept_rule = -1;   // first reduction that keeps the symbol
    int first_kept_record = -1; // its shift/reduce record in the log, if it met the shift
};

class action_resolver {
public:
    action_resolver(const lr_automaton& a, const state_entries_sink& sink)
        : a_(a), sink_(sink), g_(*a.g), shift_counts_(g_.symbols.size() + 1, 0), taken_(g_.symbols.size() + 1, -1),
          views_(g_.symbols.size() + 1) {
        if (!g_.error_symbol) return;
        begins_with_error_.reserve(g_.prod_rules.size());
        for (const prod_rule* r : g_.prod_rules) begins_with_error_.push_back(!r->rhs.empty() && r->rhs.front() == g_.error_symbol);
    }

    action_table resolve() {
        t_.state_begin.reserve(a_.collection.size() + 1);
        t_.rule_reduced.assign(g_.prod_rules.size(), 0);
        if (!sink_) t_.entries.reserve(entry_bound());
        accessing_.reserve(a_.collection.size());
        for (const auto& set : a_.collection) accessing_.push_back(set->accessing);
        std::uint32_t laid_out = 0;  // entries of the states before
        for (const auto& set : a_.collection) {
            t_.state_begin.push_back(laid_out);
            std::size_t first = t_.entries.size();
            lay_out_state(*set);
            laid_out += static_cast<std::uint32_t>(t_.entries.size() - first);
            if (sink_) {
                sink_(set->number, std::span<const table_entry>(t_.entries));
                t_.entries.clear();
            }
            if (const item_position* item = error_item_of(*set))
                t_.error_rows.push_back({set->number, item->rule->number, item->dot});
        }
        t_.state_begin.push_back(laid_out);
        return std::move(t_);
    }

private:
    const lr_automaton& a_;
    const state_entries_sink& sink_;
    const grammar& g_;
    action_table t_;
    std::vector<int> shift_counts_;  // per symbol number: transitions still in force
    std::vector<int> taken_;         // per symbol number: state that took it
    std::vector<yacc_view> views_;   // per symbol number
    std::vector<int> touched_;       // look-aheads of the current state, in the order first met
    std::vector<const symbol*> accessing_;  // per state: the symbol of the transitions into it
    std::vector<char> begins_with_error_;   // per rule number, when the grammar uses "error"

    // At least the number of entries (exactly, unless look-aheads compete):
    // reserved at once, because large grammars have millions.
    std::size_t entry_bound() const {
        std::size_t bound = 0;
        for (const auto& set : a_.collection) {
            bound += set->transits.size();
            for (const lr_item& item : set->kernel)
                if (item.dot() == 0) bound += a_.look_aheads.size(item.look_aheads);
            for (const closure_group& group : set->groups)
                if (group.nonterminal->epsilon_rule > 0) bound += a_.look_aheads.size(group.list);
        }
        return bound;
    }

    struct reduction {
        const prod_rule* rule;
        list_id look_aheads;
        bool accepting;  // the complete start item
    };
    std::vector<reduction> reductions_;  // of the current state

    // Complete items (kernel items all) and the virtual empty items of the
    // state, by rule number.
    const std::vector<reduction>& reductions_of(const item_set& set) {
        std::vector<reduction>& out = reductions_;
        out.clear();
        for (const lr_item& item : set.kernel)
            if (item.dot() == 0) out.push_back({item.rule(), item.look_aheads, item.rule()->number == 0});
        for (const closure_group& group : set.groups) {
            int empty_rule = group.nonterminal->epsilon_rule;
            if (empty_rule > 0) out.push_back({g_.prod_rules[static_cast<std::size_t>(empty_rule)], group.list, false});
        }
        std::sort(out.begin(), out.end(),
                  [](const reduction& l, const reduction& r) { return l.rule->number < r.rule->number; });
        return out;
    }

    // Takes `sym` for this state; true when it was not taken yet.
    bool take(const symbol& sym, int state) {
        if (taken_[sym.number] == state) return false;
        taken_[sym.number] = state;
        return true;
    }

    // The items that shift a symbol are as many as the kernel items of the
    // state they lead to (each is one of them advanced).
    void lay_out_state(const item_set& set) {
        for (int target : set.transits)
            shift_counts_[accessing_[static_cast<std::size_t>(target)]->number] =
                static_cast<int>(a_.collection[static_cast<std::size_t>(target)]->kernel.size());
        touched_.clear();
        for (const reduction& red : reductions_of(set)) {
            for (std::uint16_t term : a_.look_aheads.terms(red.look_aheads)) {
                const symbol& la = *a_.terminals[term];
                yacc_view& view = view_of(set, la);
                int record = -1;
                conflict_decision decision = resolve_shift_reduce(set, *red.rule, la, record);
                count_as_yacc(set, *red.rule, la, view, record);
                if (decision == conflict_decision::shift || !take(la, set.number)) continue;
                bool accept = red.accepting && &la == g_.end_marker;
                t_.entries.push_back(decision == conflict_decision::error ? table_entry::make(la.number, action_kind::error)
                                     : accept ? table_entry::make(la.number, action_kind::accept)
                                              : table_entry::make(la.number, action_kind::reduce, red.rule->number));
                if (decision != conflict_decision::error && !accept)
                    t_.rule_reduced[static_cast<std::size_t>(red.rule->number)] = 1;
            }
        }
        for (int target : set.transits) {
            const symbol& x = *accessing_[static_cast<std::size_t>(target)];
            shift_counts_[x.number] = 0;
            if (!take(x, set.number)) continue;
            action_kind kind = x.kind == terminal ? action_kind::shift : action_kind::go_to;
            t_.entries.push_back(table_entry::make(x.number, kind, target));
        }
        count_shift_reduce_of_state();
    }

    // Shift, reduce, or (a "%nonassoc" rule at equal precedence) neither.
    static conflict_decision decide(const prod_rule& rule, const symbol& sym) {
        if (rule.prec < sym.prec) return conflict_decision::shift;
        if (rule.prec > sym.prec) return conflict_decision::reduce;
        switch (rule.assoc) {
        case assoc_left: return conflict_decision::reduce;
        case assoc_nonassoc: return conflict_decision::error;
        default: return conflict_decision::shift;
        }
    }

    // May the reduction by `rule` be written for look-ahead `sym`? A reduction
    // (or an error entry) that wins a conflict takes one transition on the
    // symbol away. A conflict met is logged; `record` is its index.
    conflict_decision resolve_shift_reduce(const item_set& state, const prod_rule& rule, const symbol& sym, int& record) {
        int& remaining = shift_counts_[sym.number];
        if (remaining == 0) return conflict_decision::reduce;
        conflict_decision decision = decide(rule, sym);
        conflict_reason reason = rule.prec == 0 || sym.prec == 0 ? conflict_reason::no_precedence
                                 : rule.prec != sym.prec          ? conflict_reason::precedence
                                                                  : conflict_reason::associativity;
        record = static_cast<int>(t_.conflicts.size());
        t_.conflicts.push_back({state.number, sym.number, rule.number, -1, conflict_kind::shift_reduce, decision,
                                reason, false});
        if (decision != conflict_decision::shift) --remaining;
        return decision;
    }

    yacc_view& view_of(const item_set& set, const symbol& la) {
        yacc_view& view = views_[la.number];
        if (view.stamp != set.number) {
            view = {set.number, shift_counts_[la.number] > 0, -1, -1};
            touched_.push_back(la.number);
        }
        return view;
    }

    // A reduction either gives the symbol up to a shift that wins by both
    // precedences, or keeps it; every kept reduction after the first is a
    // reduce/reduce conflict. A "%nonassoc" decision settles the symbol: the
    // shift is gone and the reduction gives the symbol up to the error entry.
    void count_as_yacc(const item_set& set, const prod_rule& rule, const symbol& la, yacc_view& view, int record) {
        if (view.shift_alive && rule.prec != 0 && la.prec != 0) {
            conflict_decision decision = decide(rule, la);
            if (decision != conflict_decision::reduce) {
                if (decision == conflict_decision::error) view.shift_alive = false;
                return;
            }
            view.shift_alive = false;
        }
        if (view.first_kept_rule < 0) {
            view.first_kept_rule = rule.number;
            view.first_kept_record = record;
            return;
        }
        t_.conflicts.push_back({set.number, la.number, rule.number, view.first_kept_rule,
                                conflict_kind::reduce_reduce, conflict_decision::earlier_rule,
                                conflict_reason::rule_order, true});
        ++t_.reduce_reduce_count;
    }

    // A shift that survives beside a kept reduction is one counted conflict; the
    // first kept reduction met that shift, so its record stands for it.
    void count_shift_reduce_of_state() {
        for (int s : touched_) {
            const yacc_view& view = views_[static_cast<std::size_t>(s)];
            if (!view.shift_alive || view.first_kept_record < 0) continue;
            t_.conflicts[static_cast<std::size_t>(view.first_kept_record)].counted = true;
            ++t_.shift_reduce_count;
        }
    }

    // The recovery point of a state: its first item that can shift "error"
    // (the dot counts from 1, so item.dot is where the rest of the rule begins).
    // Items are by rule number, a kernel item before the closure item of its
    // rule: the first kernel candidate wins unless a closure rule comes earlier.
    const item_position* error_item_of(const item_set& set) const {
        if (!g_.error_symbol) return nullptr;
        const item_position* found = nullptr;
        for (const lr_item& item : set.kernel)
            if (item.next_symbol() == g_.error_symbol) {
                found = item.at;
                break;
            }
        for (rule_cursor c(a_.closure_of(set)); !c.done(); c.next()) {
            std::uint32_t r = c.rule();
            if (found && static_cast<int>(r) >= found->rule->number) break;
            if (begins_with_error_[r]) return a_.position(*g_.prod_rules[r], 1);
        }
        return found;
    }
};

}  // namespace

action_table resolve_actions(const lr_automaton& automaton, const state_entries_sink& sink) {
    return action_resolver(automaton, sink).resolve();
}

std::vector<lr_item> shifting_items(const lr_automaton& automaton, const item_set& state, const symbol& sym) {
    std::vector<lr_item> out;
    item_reader reader(automaton);
    for (const lr_item& item : reader.items(state))
        if (item.next_symbol() == &sym) out.push_back(item);
    return out;
}

}  // namespace zelko

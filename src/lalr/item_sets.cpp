// The collection of LR(0) states, found by kernel, with their closures and transitions.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "lalr/automaton.h"
#include "support/run.h"

namespace zelko {
namespace {

struct kernel_item {
    const prod_rule* rule;
    int dot;
};

// Kernels compare as sets of (rule, dot): the key is the sorted list of pairs.
using kernel_key = std::vector<std::uint64_t>;

struct kernel_hash {
    std::size_t operator()(const kernel_key& k) const {
        std::uint64_t h = k.size();
        for (std::uint64_t v : k) h = mix(h ^ mix(v));
        return static_cast<std::size_t>(h);
    }
    // Spreads every bit of the pair (rule, dot) over the whole word.
    static std::uint64_t mix(std::uint64_t x) {
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }
};

std::uint64_t pair_key(const prod_rule& rule, int dot) {
    return static_cast<std::uint64_t>(rule.number) << 32 | static_cast<std::uint32_t>(dot);
}

int rhs_length(const prod_rule& r) { return static_cast<int>(r.rhs.size()); }

const symbol* symbol_after_dot(const prod_rule& r, int dot) {
    return dot > 0 && dot <= rhs_length(r) ? r.rhs[dot - 1] : nullptr;
}

// A dot moved beyond the right side means a complete item.
int advanced_dot(const prod_rule& r, int dot) { return dot + 1 > rhs_length(r) ? 0 : dot + 1; }

// Rules still to be visited in the current closure pass, taken smallest first.
class pass_queue {
public:
    explicit pass_queue(std::size_t rules) : bits_(rules / 64 + 1, 0) {}

    void start() { word_ = 0; }
    void push(int rule) {
        std::size_t word = static_cast<std::size_t>(rule) / 64;
        bits_[word] |= std::uint64_t{1} << (rule % 64);
        word_ = std::min(word_, word);
    }

    // The smallest queued rule, or -1 when none is left.
    int peek() {
        while (word_ < bits_.size() && bits_[word_] == 0) ++word_;
        if (word_ == bits_.size()) return -1;
        return static_cast<int>(word_ * 64 + static_cast<std::size_t>(std::countr_zero(bits_[word_])));
    }
    void pop(int rule) { bits_[static_cast<std::size_t>(rule) / 64] &= ~(std::uint64_t{1} << (rule % 64)); }

private:
    std::vector<std::uint64_t> bits_;
    std::size_t word_ = 0;
};

class collection_builder {
public:
    explicit collection_builder(lr_automaton& a)
        : a_(a), g_(*a.g), closure_present_(g_.prod_rules.size(), -1),
          closure_creator_(g_.prod_rules.size(), 0), expanded_(g_.symbols.size(), -1),
          group_of_(g_.symbols.size(), -1), group_state_(g_.symbols.size(), -1),
          pending_(g_.symbols.size()), ahead_(g_.prod_rules.size()) {}

    int build() {
        if (settings.verbose) say("[ZELKO] Constructing the collection of sets of LR(1) items...\n");
        add_state({{g_.prod_rules.front(), 1}});
        a_.look_aheads.add(kernels_[0][0].list, static_cast<std::uint16_t>(g_.end_marker->terminal_index));
        for (std::size_t s = 0; s < a_.collection.size(); ++s) {
            if (settings.verbose) say("%d,", static_cast<int>(a_.collection.size()));
            close_state(static_cast<int>(s));
            make_transitions(static_cast<int>(s));
        }
        if (settings.verbose) say("\n");
        return static_cast<int>(a_.collection.size());
    }

private:
    struct kernel_entry {
        const prod_rule* rule;
        int dot;
        list_id list;
    };

    lr_automaton& a_;
    grammar& g_;
    std::unordered_map<kernel_key, int, kernel_hash> state_of_kernel_;
    std::vector<std::vector<kernel_entry>> kernels_;     // per state, in set order
    std::vector<std::vector<int>> kernel_by_key_;        // per state: kernel ordinals in key order
    std::vector<int> closure_present_;   // per rule: state whose closure holds (rule, 1)
    std::vector<int> closure_creator_;   // per rule: kernel ordinal whose transitions it shares
    std::vector<int> expanded_;          // per symbol: state in which it was expanded
    std::vector<int> group_of_;          // per symbol: its closure group's list in state group_state_
    std::vector<int> group_state_;
    std::vector<std::vector<int>> pending_;  // per symbol: items of the current state with it after the dot

    // Scratch buffers reused from state to state.
    pass_queue ahead_;
    std::vector<int> closure_rules_, symbols_here_, order_;
    std::vector<kernel_item> goto_kernel_;
    kernel_key key_;
    struct recorded {
        int owner;
        int sequence;
        transit_entry entry;
    };
    std::vector<recorded> recorded_;

    // A new state from its kernel items (ordered by rule, ties in insertion order).
    int add_state(const std::vector<kernel_item>& kernel) {
        int number = static_cast<int>(a_.collection.size());
        auto set = std::make_unique<item_set>();
        set->number = number;
        std::vector<kernel_entry> entries;
        entries.reserve(kernel.size());
        for (const kernel_item& k : kernel) entries.push_back({k.rule, k.dot, a_.look_aheads.make_list()});
        std::vector<int> by_key(entries.size());
        for (std::size_t i = 0; i < by_key.size(); ++i) by_key[i] = static_cast<int>(i);
        std::sort(by_key.begin(), by_key.end(), [&](int x, int y) {
            return pair_key(*entries[x].rule, entries[x].dot) < pair_key(*entries[y].rule, entries[y].dot);
        });
        kernels_.push_back(std::move(entries));
        kernel_by_key_.push_back(std::move(by_key));
        a_.collection.push_back(std::move(set));
        return number;
    }

    // Closure by passes over the items in set order: an item inserted behind the
    // one being expanded is expanded in the same pass, one inserted in front of it
    // in the next. The first expansion of a non-terminal inserts all of its rules,
    // and so decides which kernel item's transitions each of them shares.
    void close_state(int s) {
        const std::vector<kernel_entry>& kernel = kernels_[s];
        closure_rules_.clear();
        bool inserted = true;
        while (inserted) {
            inserted = false;
            ahead_.start();
            for (int r : closure_rules_) ahead_.push(r);
            std::size_t k = 0;
            for (int next = ahead_.peek(); k < kernel.size() || next >= 0; next = ahead_.peek()) {
                bool take_kernel = k < kernel.size() && (next < 0 || kernel[k].rule->number <= next);
                const prod_rule* rule;
                int dot, owner;
                if (take_kernel) {
                    rule = kernel[k].rule;
                    dot = kernel[k].dot;
                    owner = static_cast<int>(k++);
                } else {
                    ahead_.pop(next);
                    rule = g_.prod_rules[next];
                    dot = 1;
                    owner = closure_creator_[rule->number];
                }
                inserted |= expand(s, *rule, dot, owner, take_kernel);
            }
            if (inserted && all_expanded(s)) inserted = false;  // the next pass would insert nothing
        }
        std::sort(closure_rules_.begin(), closure_rules_.end());
        fill_items(s);
    }

    // Inserts the rules of the non-terminal after the dot; true when any was new.
    bool expand(int s, const prod_rule& rule, int dot, int owner, bool from_kernel) {
        const symbol* b = symbol_after_dot(rule, dot);
        if (!b || b->kind != non_terminal || expanded_[b->number] == s) return false;
        expanded_[b->number] = s;
        bool inserted = false;
        for (const prod_rule* r : b->prod_rules) {
            if (r->number == b->epsilon_rule || closure_present_[r->number] == s) continue;
            closure_present_[r->number] = s;
            closure_creator_[r->number] = owner;
            closure_rules_.push_back(r->number);
            inserted = true;
            bool behind = r->number > rule.number || (r->number == rule.number && from_kernel);
            if (behind) ahead_.push(r->number);
        }
        return inserted;
    }

    bool all_expanded(int s) const {
        for (int r : closure_rules_) {
            const symbol* b = symbol_after_dot(*g_.prod_rules[r], 1);
            if (b && b->kind == non_terminal && expanded_[b->number] != s) return false;
        }
        return true;
    }

    void group_list(item_set& set, const symbol* b, int s) {
        if (group_state_[b->number] == s) return;
        group_of_[b->number] = a_.look_aheads.make_list();
        group_state_[b->number] = s;
        set.groups.push_back({b, group_of_[b->number]});
    }

    // Lays the items out in set order and gives each its look-ahead list.
    void fill_items(int s) {
        item_set& set = *a_.collection[s];
        const std::vector<kernel_entry>& kernel = kernels_[s];
        set.items.reserve(kernel.size() + closure_rules_.size());
        std::size_t c = 0;
        auto emit_closure_below = [&](int rule_number) {
            for (; c < closure_rules_.size() && closure_rules_[c] < rule_number; ++c) {
                const prod_rule* r = g_.prod_rules[closure_rules_[c]];
                set.items.push_back({r, 1, -1, closure_creator_[r->number]});
            }
        };
        for (std::size_t k = 0; k < kernel.size(); ++k) {
            emit_closure_below(kernel[k].rule->number);
            set.items.push_back({kernel[k].rule, kernel[k].dot, kernel[k].list, static_cast<int>(k)});
        }
        emit_closure_below(static_cast<int>(g_.prod_rules.size()));
        for (const lr_item& item : set.items) {
            const symbol* b = item.next_symbol();
            if (b && b->kind == non_terminal) group_list(set, b, s);
        }
        for (lr_item& item : set.items)
            if (!item.is_kernel()) item.look_aheads = group_of_[item.rule->lhs->number];
    }

    // Goto on every symbol after a dot, in symbol-list order; each transition is
    // recorded in the list of the kernel item its source item shares.
    void make_transitions(int s) {
        item_set& set = *a_.collection[s];
        symbols_here_.clear();
        for (std::size_t i = 0; i < set.items.size(); ++i) {
            const symbol* x = symbol_after_dot(*set.items[i].rule, set.items[i].dot);
            if (!x || !x->in_list || is_epsilon(g_, x)) continue;
            if (pending_[x->number].empty()) symbols_here_.push_back(x->number);
            pending_[x->number].push_back(static_cast<int>(i));
        }
        std::sort(symbols_here_.begin(), symbols_here_.end());
        recorded_.clear();
        for (int x : symbols_here_) {
            int target = goto_state(set, pending_[x]);
            link_sources(set, pending_[x], target, x);
            pending_[x].clear();
        }
        store_transits(set);
    }

    // The state reached from the items `sources`: found by its kernel, or new.
    // The sources stand in set order, which is by rule number: their advanced
    // items are already in the order a new state's kernel keeps.
    int goto_state(const item_set& set, const std::vector<int>& sources) {
        goto_kernel_.clear();
        key_.clear();
        for (int i : sources) {
            const lr_item& p = set.items[i];
            goto_kernel_.push_back({p.rule, advanced_dot(*p.rule, p.dot)});
            key_.push_back(pair_key(*p.rule, goto_kernel_.back().dot));
        }
        if (!std::is_sorted(key_.begin(), key_.end())) std::sort(key_.begin(), key_.end());
        auto found = state_of_kernel_.find(key_);
        if (found != state_of_kernel_.end()) return found->second;
        int number = add_state(goto_kernel_);
        state_of_kernel_.emplace(key_, number);
        return number;
    }

    // Each source item hands its look-aheads to the target's kernel item with the
    // same rule and the dot one further; sorted by that pair, the sources meet
    // the target's kernel items in key order.
    void link_sources(item_set& set, const std::vector<int>& sources, int target, int x) {
        order_.resize(sources.size());
        for (std::size_t j = 0; j < order_.size(); ++j) order_[j] = static_cast<int>(j);
        auto key_of_source = [&](int j) {
            const lr_item& p = set.items[sources[j]];
            return pair_key(*p.rule, advanced_dot(*p.rule, p.dot));
        };
        if (!std::is_sorted(order_.begin(), order_.end(),
                            [&](int l, int r) { return key_of_source(l) < key_of_source(r); }))
            std::sort(order_.begin(), order_.end(), [&](int l, int r) { return key_of_source(l) < key_of_source(r); });
        const std::vector<int>& target_by_key = kernel_by_key_[target];
        for (std::size_t j = 0; j < order_.size(); ++j)
            set.items[sources[order_[j]]].goto_list = kernel_list(target, target_by_key[j]);
        for (int i : sources) {
            const lr_item& p = set.items[i];
            recorded_.push_back({p.transit_owner, static_cast<int>(recorded_.size()),
                                 {g_.symbols[x], target, p.rule->number}});
        }
    }

    list_id kernel_list(int state, int ordinal) const { return kernels_[state][ordinal].list; }

    void store_transits(item_set& set) {
        std::sort(recorded_.begin(), recorded_.end(), [](const recorded& l, const recorded& r) {
            return l.owner != r.owner ? l.owner < r.owner : l.sequence < r.sequence;
        });
        int kernel_count = 0;
        for (const lr_item& item : set.items) kernel_count += item.is_kernel();
        set.transits.reserve(recorded_.size());
        set.transit_begin.assign(static_cast<std::size_t>(kernel_count) + 1, 0);
        for (const recorded& r : recorded_) {
            ++set.transit_begin[static_cast<std::size_t>(r.owner) + 1];
            set.transits.push_back(r.entry);
        }
        for (int k = 0; k < kernel_count; ++k) set.transit_begin[k + 1] += set.transit_begin[k];
    }
};

}  // namespace

int build_collection(lr_automaton& automaton) { return collection_builder(automaton).build(); }

}  // namespace zelko

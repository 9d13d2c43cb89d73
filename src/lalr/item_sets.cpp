// The collection of LR(0) states, found by kernel, with their closures and transitions.
#include <algorithm>
#include <cstdint>
#include <queue>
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
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint64_t v : k) h = (h ^ v) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

int rhs_length(const prod_rule& r) { return static_cast<int>(r.rhs.size()); }

const symbol* symbol_after_dot(const prod_rule& r, int dot) {
    return dot > 0 && dot <= rhs_length(r) ? r.rhs[dot - 1] : nullptr;
}

// Dot positions beyond the right side mean a complete item.
int advanced_dot(const prod_rule& r, int dot) { return dot + 1 > rhs_length(r) ? 0 : dot + 1; }

kernel_key key_of(const std::vector<kernel_item>& kernel) {
    kernel_key key;
    key.reserve(kernel.size());
    for (const kernel_item& k : kernel)
        key.push_back(static_cast<std::uint64_t>(k.rule->number) << 32 | static_cast<std::uint32_t>(k.dot));
    std::sort(key.begin(), key.end());
    return key;
}

class collection_builder {
public:
    explicit collection_builder(lr_automaton& a)
        : a_(a), g_(*a.g),
          closure_present_(g_.prod_rules.size(), -1), closure_creator_(g_.prod_rules.size(), 0),
          expanded_(g_.symbols.size() + 1, -1), group_of_(g_.symbols.size() + 1, -1),
          group_state_(g_.symbols.size() + 1, -1), pending_(g_.symbols.size() + 1) {}

    int build() {
        if (settings.verbose) say("[ZELKO] Constructing the collection of sets of LR(1) items...\n");
        std::vector<kernel_item> start{{g_.prod_rules.front(), 1}};
        add_state(start);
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
    std::vector<std::vector<kernel_entry>> kernels_;          // per state, in insertion order
    std::vector<std::vector<int>> kernel_by_key_order_;       // per state: kernel indices in key order
    std::vector<int> closure_present_;   // per rule: state whose closure holds (rule, 1)
    std::vector<int> closure_creator_;   // per rule: kernel index whose transitions it shares
    std::vector<int> expanded_;          // per symbol: state in which it was expanded
    std::vector<int> group_of_;          // per symbol: list of its closure group in state group_state_
    std::vector<int> group_state_;
    std::vector<std::vector<int>> pending_;  // per symbol number: items with it after the dot

    // A new state from its kernel items (ordered by rule, ties in insertion order).
    int add_state(const std::vector<kernel_item>& kernel) {
        int number = static_cast<int>(a_.collection.size());
        auto set = std::make_unique<item_set>();
        set->number = number;
        std::vector<kernel_entry> entries;
        for (const kernel_item& k : kernel) entries.push_back({k.rule, k.dot, a_.look_aheads.make_list()});
        std::vector<int> order(entries.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(), [&](int x, int y) {
            if (entries[x].rule->number != entries[y].rule->number)
                return entries[x].rule->number < entries[y].rule->number;
            return entries[x].dot < entries[y].dot;
        });
        kernels_.push_back(std::move(entries));
        kernel_by_key_order_.push_back(std::move(order));
        a_.collection.push_back(std::move(set));
        return number;
    }

    // Closure by passes over the items in set order: an item inserted behind the
    // one being expanded is expanded in the same pass, one inserted in front of it
    // in the next. The first expansion of a non-terminal inserts all of its rules,
    // so which kernel item's transitions a closure item shares is decided here.
    void close_state(int s) {
        const std::vector<kernel_entry>& kernel = kernels_[s];
        std::vector<int> closure_rules;
        bool inserted = true;
        while (inserted) {
            inserted = false;
            std::priority_queue<int, std::vector<int>, std::greater<int>> ahead(
                std::greater<int>(), closure_rules);
            std::size_t k = 0;
            while (k < kernel.size() || !ahead.empty()) {
                bool take_kernel = k < kernel.size() &&
                                   (ahead.empty() || kernel[k].rule->number <= ahead.top());
                const prod_rule* rule;
                int dot, owner, position;
                if (take_kernel) {
                    rule = kernel[k].rule;
                    dot = kernel[k].dot;
                    owner = static_cast<int>(k);
                    position = rule->number;
                    ++k;
                } else {
                    position = ahead.top();
                    ahead.pop();
                    rule = g_.prod_rules[position];
                    dot = 1;
                    owner = closure_creator_[position];
                }
                const symbol* b = symbol_after_dot(*rule, dot);
                if (!b || b->kind != non_terminal || expanded_[b->number] == s) continue;
                expanded_[b->number] = s;
                for (const prod_rule* r : b->prod_rules) {
                    if (r->number == b->epsilon_rule || closure_present_[r->number] == s) continue;
                    closure_present_[r->number] = s;
                    closure_creator_[r->number] = owner;
                    closure_rules.push_back(r->number);
                    inserted = true;
                    bool behind = r->number > position || (r->number == position && take_kernel);
                    if (behind) ahead.push(r->number);
                }
            }
            // A pass that inserted only behind its position changed nothing the
            // next pass could expand anew, but passes repeat until none inserts.
            if (inserted && all_expanded(s, closure_rules)) inserted = false;
        }
        std::sort(closure_rules.begin(), closure_rules.end());
        fill_items(s, closure_rules);
    }

    bool all_expanded(int s, const std::vector<int>& closure_rules) const {
        for (int r : closure_rules) {
            const symbol* b = symbol_after_dot(*g_.prod_rules[r], 1);
            if (b && b->kind == non_terminal && expanded_[b->number] != s) return false;
        }
        return true;
    }

    list_id group_list(item_set& set, const symbol* b, int s) {
        if (group_of_[b->number] < 0 || group_state_[b->number] != s) {
            list_id id = a_.look_aheads.make_list();
            group_of_[b->number] = id;
            group_state_[b->number] = s;
            set.groups.push_back({b, id});
        }
        return group_of_[b->number];
    }

    // Lays the items out in set order and gives each its look-ahead list.
    void fill_items(int s, const std::vector<int>& closure_rules) {
        item_set& set = *a_.collection[s];
        const std::vector<kernel_entry>& kernel = kernels_[s];
        std::vector<int> kernel_order(kernel.size());
        for (std::size_t i = 0; i < kernel.size(); ++i) kernel_order[i] = static_cast<int>(i);
        std::stable_sort(kernel_order.begin(), kernel_order.end(), [&](int x, int y) {
            return kernel[x].rule->number < kernel[y].rule->number;
        });
        // Kernel items keep insertion order among equal rules; they already are sorted.
        set.items.reserve(kernel.size() + closure_rules.size());
        std::vector<int> kernel_slot(kernel.size());
        std::size_t c = 0;
        auto emit_closure_upto = [&](int rule_number) {
            while (c < closure_rules.size() && closure_rules[c] < rule_number) {
                const prod_rule* r = g_.prod_rules[closure_rules[c]];
                set.items.push_back({r, 1, false, -1, closure_creator_[closure_rules[c]]});
                ++c;
            }
        };
        for (int ki : kernel_order) {
            emit_closure_upto(kernel[ki].rule->number);
            kernel_slot[ki] = static_cast<int>(set.items.size());
            set.items.push_back({kernel[ki].rule, kernel[ki].dot, true, kernel[ki].list, ki});
        }
        emit_closure_upto(static_cast<int>(g_.prod_rules.size()));
        for (lr_item& item : set.items) {
            item.transit_owner = kernel_slot[item.transit_owner];
            const symbol* b = symbol_after_dot(*item.rule, item.dot);
            if (b && b->kind == non_terminal) item.closure_group = group_list(set, b, s);
        }
        for (lr_item& item : set.items)
            if (!item.kernel) item.look_aheads = group_of_[item.rule->lhs->number];
    }

    // Goto on every symbol after a dot, in symbol-list order; records the
    // transitions in the lists of the kernel items the items share.
    void make_transitions(int s) {
        item_set& set = *a_.collection[s];
        std::vector<int> symbols_here;
        for (std::size_t i = 0; i < set.items.size(); ++i) {
            const symbol* x = symbol_after_dot(*set.items[i].rule, set.items[i].dot);
            if (!x || !x->in_list || x->name == g_.epsilon_name) continue;
            if (pending_[x->number].empty()) symbols_here.push_back(x->number);
            pending_[x->number].push_back(static_cast<int>(i));
        }
        std::sort(symbols_here.begin(), symbols_here.end());
        struct recorded {
            int owner;
            transit_entry entry;
        };
        std::vector<recorded> recorded_transits;
        for (int x : symbols_here) {
            std::vector<int>& sources = pending_[x];
            std::vector<kernel_item> kernel;
            kernel.reserve(sources.size());
            for (int i : sources) {
                const lr_item& p = set.items[i];
                kernel.push_back({p.rule, advanced_dot(*p.rule, p.dot)});
            }
            std::stable_sort(kernel.begin(), kernel.end(), [](const kernel_item& l, const kernel_item& r) {
                return l.rule->number < r.rule->number;
            });
            kernel_key key = key_of(kernel);
            auto [it, fresh] = state_of_kernel_.try_emplace(std::move(key), 0);
            if (fresh) it->second = add_state(kernel);
            int target = it->second;
            link_sources(set, sources, target, x, recorded_transits);
            sources.clear();
        }
        std::stable_sort(recorded_transits.begin(), recorded_transits.end(),
                         [](const recorded& l, const recorded& r) { return l.owner < r.owner; });
        set.transits.reserve(recorded_transits.size());
        for (std::size_t i = 0; i < recorded_transits.size(); ++i) {
            lr_item& owner = set.items[recorded_transits[i].owner];
            if (owner.transit_count == 0) owner.transit_first = static_cast<int>(i);
            ++owner.transit_count;
            set.transits.push_back(recorded_transits[i].entry);
        }
    }

    template <typename Recorded>
    void link_sources(item_set& set, const std::vector<int>& sources, int target, int x,
                      std::vector<Recorded>& recorded_transits) {
        // The sources, sorted like the kernel key, meet the target's kernel items in key order.
        std::vector<int> by_key(sources.size());
        for (std::size_t j = 0; j < by_key.size(); ++j) by_key[j] = static_cast<int>(j);
        auto dot_after = [&](int j) { return advanced_dot(*set.items[sources[j]].rule, set.items[sources[j]].dot); };
        std::sort(by_key.begin(), by_key.end(), [&](int l, int r) {
            int ln = set.items[sources[l]].rule->number, rn = set.items[sources[r]].rule->number;
            return ln != rn ? ln < rn : dot_after(l) < dot_after(r);
        });
        const std::vector<kernel_entry>& target_kernel = kernels_[target];
        const std::vector<int>& target_order = kernel_by_key_order_[target];
        for (std::size_t j = 0; j < by_key.size(); ++j)
            set.items[sources[by_key[j]]].goto_list = target_kernel[target_order[j]].list;
        for (int i : sources) {
            const lr_item& p = set.items[i];
            recorded_transits.push_back({p.transit_owner, {g_.symbols[x], target, p.rule}});
        }
    }
};

}  // namespace

int build_collection(lr_automaton& automaton) { return collection_builder(automaton).build(); }

}  // namespace zelko

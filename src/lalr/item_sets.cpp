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

class collection_builder {
public:
    explicit collection_builder(lr_automaton& a)
        : a_(a), g_(*a.g), walk_(g_), group_of_(g_.symbols.size(), -1), group_state_(g_.symbols.size(), -1),
          pending_(g_.symbols.size()) {}

    int build() {
        if (settings.verbose) say("[ZELKO] Constructing the collection of sets of LR(1) items...\n");
        add_state({{g_.prod_rules.front(), 1}});
        a_.look_aheads.add(kernel_lists_[0][0], static_cast<std::uint16_t>(g_.end_marker->terminal_index));
        for (std::size_t s = 0; s < a_.collection.size(); ++s) {
            if (settings.verbose) say("%d,", static_cast<int>(a_.collection.size()));
            walk_.close(kernels_[s]);
            fill_items(static_cast<int>(s));
            make_transitions(static_cast<int>(s));
        }
        if (settings.verbose) say("\n");
        return static_cast<int>(a_.collection.size());
    }

private:
    lr_automaton& a_;
    grammar& g_;
    closure_walk walk_;
    std::unordered_map<kernel_key, int, kernel_hash> state_of_kernel_;
    std::vector<std::vector<kernel_position>> kernels_;  // per state, in set order
    std::vector<std::vector<list_id>> kernel_lists_;     // per state, in set order
    std::vector<std::vector<int>> kernel_by_key_;        // per state: kernel ordinals in key order
    std::vector<int> group_of_;          // per symbol: its closure group's list in state group_state_
    std::vector<int> group_state_;
    std::vector<std::vector<int>> pending_;  // per symbol: items of the current state with it after the dot

    // Scratch buffers reused from state to state.
    std::vector<int> owners_;  // per item of the current state
    std::vector<int> symbols_here_, order_;
    std::vector<kernel_position> goto_kernel_;
    kernel_key key_;
    struct row_entry {
        int first_owner;
        int target;
    };
    std::vector<row_entry> row_;

    // A new state from its kernel items (ordered by rule, ties in insertion order).
    int add_state(const std::vector<kernel_position>& kernel) {
        int number = static_cast<int>(a_.collection.size());
        auto set = std::make_unique<item_set>();
        set->number = number;
        std::vector<list_id> lists;
        lists.reserve(kernel.size());
        for (std::size_t k = 0; k < kernel.size(); ++k) lists.push_back(a_.look_aheads.make_list());
        std::vector<int> by_key(kernel.size());
        for (std::size_t i = 0; i < by_key.size(); ++i) by_key[i] = static_cast<int>(i);
        std::sort(by_key.begin(), by_key.end(), [&](int x, int y) {
            return pair_key(*kernel[x].rule, kernel[x].dot) < pair_key(*kernel[y].rule, kernel[y].dot);
        });
        kernels_.push_back(kernel);
        kernel_lists_.push_back(std::move(lists));
        kernel_by_key_.push_back(std::move(by_key));
        a_.collection.push_back(std::move(set));
        return number;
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
        const std::vector<kernel_position>& kernel = kernels_[s];
        const std::vector<list_id>& lists = kernel_lists_[s];
        const std::vector<int>& closure = walk_.rules();
        set.items.reserve(kernel.size() + closure.size());
        owners_.clear();
        std::size_t c = 0;
        auto emit_closure_below = [&](int rule_number) {
            for (; c < closure.size() && closure[c] < rule_number; ++c) {
                set.items.push_back({g_.prod_rules[closure[c]], 1, -1});
                owners_.push_back(walk_.owner(closure[c]));
            }
        };
        for (std::size_t k = 0; k < kernel.size(); ++k) {
            emit_closure_below(kernel[k].rule->number);
            set.items.push_back({kernel[k].rule, kernel[k].dot, lists[k]});
            owners_.push_back(static_cast<int>(k));
        }
        emit_closure_below(static_cast<int>(g_.prod_rules.size()));
        for (const lr_item& item : set.items) {
            const symbol* b = item.next_symbol();
            if (b && b->kind == non_terminal) group_list(set, b, s);
        }
        for (lr_item& item : set.items)
            if (!item.is_kernel()) item.look_aheads = group_of_[item.rule->lhs->number];
    }

    // Goto on every symbol after a dot, in symbol-list order. The state's row
    // keeps one transition per symbol, in the order in which the transitions
    // recorded per kernel item (each under the kernel item its source item
    // shares) first meet the symbol.
    void make_transitions(int s) {
        item_set& set = *a_.collection[s];
        symbols_here_.clear();
        for (std::size_t i = 0; i < set.items.size(); ++i) {
            const symbol* x = symbol_after_dot(*set.items[i].rule, set.items[i].dot);
            if (!has_transition(g_, x)) continue;
            if (pending_[x->number].empty()) symbols_here_.push_back(x->number);
            pending_[x->number].push_back(static_cast<int>(i));
        }
        std::sort(symbols_here_.begin(), symbols_here_.end());
        row_.clear();
        for (int x : symbols_here_) {
            const std::vector<int>& sources = pending_[x];
            int target = goto_state(set, sources);
            link_sources(set, sources, target);
            int first_owner = owners_[static_cast<std::size_t>(sources.front())];
            for (int i : sources) first_owner = std::min(first_owner, owners_[static_cast<std::size_t>(i)]);
            row_.push_back({first_owner, target});
            pending_[x].clear();
        }
        std::stable_sort(row_.begin(), row_.end(),
                         [](const row_entry& l, const row_entry& r) { return l.first_owner < r.first_owner; });
        set.transits.reserve(row_.size());
        for (const row_entry& r : row_) set.transits.push_back(r.target);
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
        a_.collection.back()->accessing = symbol_after_dot(*set.items[sources.front()].rule, set.items[sources.front()].dot);
        state_of_kernel_.emplace(key_, number);
        return number;
    }

    // Each source item hands its look-aheads to the target's kernel item with the
    // same rule and the dot one further; sorted by that pair, the sources meet
    // the target's kernel items in key order.
    void link_sources(item_set& set, const std::vector<int>& sources, int target) {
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
            set.items[sources[order_[j]]].goto_list = kernel_lists_[target][target_by_key[j]];
    }
};

}  // namespace

// Rules still to be visited in the current closure pass, taken smallest first.
class closure_walk::pass_queue {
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

closure_walk::closure_walk(const grammar& g)
    : g_(g), present_(g.prod_rules.size(), -1), owner_(g.prod_rules.size(), 0), expanded_(g.symbols.size(), -1),
      ahead_(std::make_unique<pass_queue>(g.prod_rules.size())) {}

closure_walk::~closure_walk() = default;

void closure_walk::close(std::span<const kernel_position> kernel) {
    ++walk_;
    rules_.clear();
    bool inserted = true;
    while (inserted) {
        inserted = false;
        ahead_->start();
        for (int r : rules_) ahead_->push(r);
        std::size_t k = 0;
        for (int next = ahead_->peek(); k < kernel.size() || next >= 0; next = ahead_->peek()) {
            bool take_kernel = k < kernel.size() && (next < 0 || kernel[k].rule->number <= next);
            const prod_rule* rule;
            int dot, owner;
            if (take_kernel) {
                rule = kernel[k].rule;
                dot = kernel[k].dot;
                owner = static_cast<int>(k++);
            } else {
                ahead_->pop(next);
                rule = g_.prod_rules[static_cast<std::size_t>(next)];
                dot = 1;
                owner = owner_[static_cast<std::size_t>(next)];
            }
            inserted |= expand(*rule, dot, owner, take_kernel);
        }
        if (inserted && all_expanded()) inserted = false;  // the next pass would insert nothing
    }
    std::sort(rules_.begin(), rules_.end());
}

// Inserts the rules of the non-terminal after the dot; true when any was new.
bool closure_walk::expand(const prod_rule& rule, int dot, int owner, bool from_kernel) {
    const symbol* b = symbol_after_dot(rule, dot);
    if (!b || b->kind != non_terminal || expanded_[static_cast<std::size_t>(b->number)] == walk_) return false;
    expanded_[static_cast<std::size_t>(b->number)] = walk_;
    bool inserted = false;
    for (const prod_rule* r : b->prod_rules) {
        auto n = static_cast<std::size_t>(r->number);
        if (r->number == b->epsilon_rule || present_[n] == walk_) continue;
        present_[n] = walk_;
        owner_[n] = owner;
        rules_.push_back(r->number);
        inserted = true;
        bool behind = r->number > rule.number || (r->number == rule.number && from_kernel);
        if (behind) ahead_->push(r->number);
    }
    return inserted;
}

bool closure_walk::all_expanded() const {
    for (int r : rules_) {
        const symbol* b = symbol_after_dot(*g_.prod_rules[static_cast<std::size_t>(r)], 1);
        if (b && b->kind == non_terminal && expanded_[static_cast<std::size_t>(b->number)] != walk_) return false;
    }
    return true;
}

item_transits recorded_transits(const lr_automaton& a, closure_walk& walk, const item_set& set) {
    std::vector<kernel_position> kernel;
    for (const lr_item& item : set.items)
        if (item.is_kernel()) kernel.push_back({item.rule, item.dot});
    walk.close(kernel);
    item_transits out;
    out.by_owner.resize(kernel.size());
    int ordinal = 0;
    for (const lr_item& item : set.items) out.owner.push_back(item.is_kernel() ? ordinal++ : walk.owner(item.rule->number));
    // Recorded symbol by symbol (in symbol-list order), each with its source items in set order.
    std::vector<std::pair<int, std::size_t>> by_symbol;  // (symbol number, item)
    for (std::size_t i = 0; i < set.items.size(); ++i) {
        const symbol* x = set.items[i].next_symbol();
        if (has_transition(walk.grammar_of(), x)) by_symbol.push_back({x->number, i});
    }
    std::stable_sort(by_symbol.begin(), by_symbol.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    auto accessing = [&](int target) { return a.collection[static_cast<std::size_t>(target)]->accessing; };
    std::vector<int> row(set.transits);
    std::sort(row.begin(), row.end(), [&](int l, int r) { return accessing(l)->number < accessing(r)->number; });
    auto by_number = [&](int target, int x) { return accessing(target)->number < x; };
    for (const auto& [x, i] : by_symbol) {
        int target = *std::lower_bound(row.begin(), row.end(), x, by_number);
        out.by_owner[static_cast<std::size_t>(out.owner[i])].push_back({accessing(target), target, set.items[i].rule->number});
    }
    return out;
}


int build_collection(lr_automaton& automaton) { return collection_builder(automaton).build(); }

}  // namespace zelko

// The collection of LR(0) states, found by kernel, with their closures and transitions.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "lalr/automaton.h"
#include "support/run.h"

namespace zelko {
namespace {

const symbol* first_symbol(const prod_rule& r) { return r.rhs.empty() ? nullptr : r.rhs.front(); }

// Sorts distinct non-negative numbers. When they are dense in their range
// they are set in `bits` (all clear, one bit per number up to the largest
// possible) and read back in order, else compared.
void sort_distinct(std::vector<int>& numbers, std::vector<std::uint64_t>& bits) {
    if (numbers.size() < 32) {
        std::sort(numbers.begin(), numbers.end());
        return;
    }
    auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
    std::size_t first = static_cast<std::size_t>(*low) / 64, last = static_cast<std::size_t>(*high) / 64;
    if (numbers.size() * 4 < last - first + 1) {
        std::sort(numbers.begin(), numbers.end());
        return;
    }
    for (int x : numbers) bits[static_cast<std::size_t>(x) / 64] |= std::uint64_t{1} << (x % 64);
    std::size_t k = 0;
    for (std::size_t w = first; w <= last; ++w)
        for (; bits[w] != 0; bits[w] &= bits[w] - 1)
            numbers[k++] = static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits[w])));
}

// Spreads every bit of a word over the whole word.
std::uint64_t mix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// States by kernel. Kernels compare as sets of positions: a state's key is
// its kernel's position numbers in ascending order, kept in one arena; the
// table is open addressing over state numbers.
class kernel_index {
public:
    // The state whose key equals `key` (ascending), or -1.
    int find(std::span<const std::uint32_t> key, std::uint64_t hash) const {
        if (slots_.empty()) return -1;
        for (std::size_t at = hash & mask(); slots_[at] >= 0; at = (at + 1) & mask()) {
            int s = slots_[at];
            if (hashes_[static_cast<std::size_t>(s)] == hash && std::ranges::equal(key_of(s), key)) return s;
        }
        return -1;
    }

    // Adds the next state's key (states are added in number order).
    void add(std::span<const std::uint32_t> key, std::uint64_t hash) {
        int s = static_cast<int>(hashes_.size());
        hashes_.push_back(hash);
        keys_.insert(keys_.end(), key.begin(), key.end());
        key_end_.push_back(static_cast<std::uint32_t>(keys_.size()));
        if (2 * hashes_.size() > slots_.size()) grow();
        else place(s);
    }

    std::size_t size() const { return hashes_.size(); }
    // The keys one after the other (the index is empty afterwards).
    std::vector<std::uint32_t> take_keys() {
        std::vector<std::uint32_t> keys = std::move(keys_);
        *this = kernel_index();
        return keys;
    }

    std::uint32_t key_begin(int s) const { return s == 0 ? 0u : key_end_[static_cast<std::size_t>(s) - 1]; }
    std::uint32_t key_end(int s) const { return key_end_[static_cast<std::size_t>(s)]; }
    std::span<const std::uint32_t> key_of(int s) const {
        return std::span<const std::uint32_t>(keys_).subspan(key_begin(s), key_end(s) - key_begin(s));
    }

    static std::uint64_t hash(std::span<const std::uint32_t> key) {
        std::uint64_t h = key.size();
        for (std::uint32_t v : key) h = mix(h ^ mix(v));
        return h;
    }

private:
    std::vector<int> slots_;              // state number, or -1
    std::vector<std::uint64_t> hashes_;   // per state
    std::vector<std::uint32_t> keys_;     // every state's key, one after the other
    std::vector<std::uint32_t> key_end_;  // per state: the end of its key in keys_

    std::size_t mask() const { return slots_.size() - 1; }

    void place(int s) {
        std::size_t at = hashes_[static_cast<std::size_t>(s)] & mask();
        while (slots_[at] >= 0) at = (at + 1) & mask();
        slots_[at] = s;
    }

    void grow() {
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), -1);
        for (int s = 0; s < static_cast<int>(hashes_.size()); ++s) place(s);
    }
};

class collection_builder {
public:
    explicit collection_builder(lr_automaton& a)
        : a_(a), g_(*a.g), walk_(g_), group_of_(g_.symbols.size(), -1), group_state_(g_.symbols.size(), -1),
          source_count_(g_.symbols.size(), 0), source_end_(g_.symbols.size(), 0),
          symbol_bits_(g_.symbols.size() / 64 + 1, 0) {}

    int build() {
        if (settings.verbose) say("[ZELKO] Constructing the collection of sets of LR(1) items...\n");
        const item_position* start = a_.position(*g_.prod_rules.front(), 1);
        key_.assign(1, number_of(start));
        add_state(std::span<const item_position* const>(&start, 1), key_, kernel_index::hash(key_));
        a_.look_aheads.add(kernel_lists_[0], static_cast<std::uint16_t>(g_.end_marker->terminal_index));
        for (std::size_t s = 0; s < a_.collection.size(); ++s) {
            if (settings.verbose) say("%d,", static_cast<int>(a_.collection.size()));
            walk_.close(kernel_of(static_cast<int>(s)));
            fill_items(static_cast<int>(s));
            make_transitions(static_cast<int>(s));
            keep_items(static_cast<int>(s));
        }
        keep_closure_runs();
        if (settings.verbose) say("\n");
        return static_cast<int>(a_.collection.size());
    }

private:
    lr_automaton& a_;
    grammar& g_;
    closure_walk walk_;
    kernel_index states_;
    kernel_index closures_;  // the distinct closures' rule lists
    // Per state from kernel_begin_[s]: its kernel items in set order, their
    // lists, and their ordinals in key order.
    std::vector<std::uint32_t> kernel_begin_{0};
    std::vector<const item_position*> kernels_;
    std::vector<list_id> kernel_lists_;
    std::vector<int> kernel_by_key_;
    std::vector<int> group_of_;          // per symbol: its closure group's list in state group_state_
    std::vector<int> group_state_;
    // Per symbol, for the current state: the items with it after the dot, and
    // where they end in sources_ once placed.
    std::vector<std::uint32_t> source_count_, source_end_;

    // Scratch buffers reused from state to state.
    std::vector<lr_item> items_;  // of the current state, in set order
    std::vector<int> owners_;     // per item of the current state
    std::vector<int> symbols_here_, order_, sources_;
    std::vector<std::uint64_t> symbol_bits_;
    std::vector<const item_position*> goto_kernel_;
    std::vector<std::uint32_t> key_;
    struct row_entry {
        int first_owner;
        int target;
    };
    std::vector<row_entry> row_;

    std::uint32_t number_of(const item_position* p) const { return static_cast<std::uint32_t>(p - a_.positions.data()); }

    std::span<const item_position* const> kernel_of(int s) const {
        std::uint32_t first = kernel_begin_[static_cast<std::size_t>(s)];
        return std::span<const item_position* const>(kernels_).subspan(
            first, kernel_begin_[static_cast<std::size_t>(s) + 1] - first);
    }

    // A new state from its kernel items (ordered by rule, ties in insertion
    // order) and their key.
    int add_state(std::span<const item_position* const> kernel, std::span<const std::uint32_t> key, std::uint64_t hash) {
        int number = static_cast<int>(a_.collection.size());
        auto set = std::make_unique<item_set>();
        set->number = number;
        std::size_t first = kernels_.size();
        for (std::size_t k = 0; k < kernel.size(); ++k) {
            kernels_.push_back(kernel[k]);
            kernel_lists_.push_back(a_.look_aheads.make_list());
            kernel_by_key_.push_back(static_cast<int>(k));
        }
        auto by_key = kernel_by_key_.begin() + static_cast<std::ptrdiff_t>(first);
        std::sort(by_key, kernel_by_key_.end(), [&](int x, int y) {
            return kernels_[first + static_cast<std::size_t>(x)] < kernels_[first + static_cast<std::size_t>(y)];
        });
        kernel_begin_.push_back(static_cast<std::uint32_t>(kernels_.size()));
        states_.add(key, hash);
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
        std::span<const item_position* const> kernel = kernel_of(s);
        const list_id* lists = &kernel_lists_[kernel_begin_[static_cast<std::size_t>(s)]];
        const std::vector<int>& closure = walk_.rules();
        items_.clear();
        owners_.clear();
        std::size_t c = 0;
        auto emit_closure_below = [&](int rule_number) {
            for (; c < closure.size() && closure[c] < rule_number; ++c) {
                items_.push_back({a_.position(*g_.prod_rules[static_cast<std::size_t>(closure[c])], 1), -1});
                owners_.push_back(walk_.owner(closure[c]));
            }
        };
        for (std::size_t k = 0; k < kernel.size(); ++k) {
            emit_closure_below(kernel[k]->rule->number);
            items_.push_back({kernel[k], lists[k]});
            owners_.push_back(static_cast<int>(k));
        }
        emit_closure_below(static_cast<int>(g_.prod_rules.size()));
        for (const lr_item& item : items_) {
            const symbol* b = item.next_symbol();
            if (b && b->kind == non_terminal) group_list(set, b, s);
        }
        set.groups.shrink_to_fit();
        for (lr_item& item : items_)
            if (!item.is_kernel()) item.look_aheads = group_of_[item.rule()->lhs->number];
    }

    // The state keeps its kernel items with their gotos, and its closure's
    // rules in the list of an equal closure when there is one.
    void keep_items(int s) {
        item_set& set = *a_.collection[static_cast<std::size_t>(s)];
        set.kernel.reserve(kernel_of(s).size());
        for (const lr_item& item : items_)
            if (item.is_kernel()) set.kernel.push_back(item);
        key_.clear();  // (first rule, count) per run
        for (int r : walk_.rules()) {
            auto rule = static_cast<std::uint32_t>(r);
            if (!key_.empty() && key_[key_.size() - 2] + key_.back() == rule) ++key_.back();
            else key_.insert(key_.end(), {rule, 1u});
        }
        std::uint64_t hash = kernel_index::hash(key_);
        int found = closures_.find(key_, hash);
        if (found < 0) {
            found = static_cast<int>(closures_.size());
            closures_.add(key_, hash);
        }
        set.closure = static_cast<std::uint32_t>(found);
    }

    void keep_closure_runs() {
        a_.closure_ends.reserve(closures_.size());
        for (int c = 0; c < static_cast<int>(closures_.size()); ++c) a_.closure_ends.push_back(closures_.key_end(c) / 2);
        std::vector<std::uint32_t> keys = closures_.take_keys();
        a_.closure_runs.reserve(keys.size() / 2);
        for (std::size_t k = 0; k < keys.size(); k += 2) a_.closure_runs.push_back({keys[k], keys[k + 1]});
    }

    // Goto on every symbol after a dot, in symbol-list order. The state's row
    // keeps one transition per symbol, in the order in which the transitions
    // recorded per kernel item (each under the kernel item its source item
    // shares) first meet the symbol.
    void make_transitions(int s) {
        item_set& set = *a_.collection[s];
        symbols_here_.clear();
        for (const lr_item& item : items_) {
            const symbol* x = item.next_symbol();
            if (!has_transition(g_, x)) continue;
            if (source_count_[static_cast<std::size_t>(x->number)]++ == 0) symbols_here_.push_back(x->number);
        }
        sort_distinct(symbols_here_, symbol_bits_);
        // The items by the symbol after their dot, in set order for each symbol.
        std::uint32_t placed = 0;
        for (int x : symbols_here_) {
            source_end_[static_cast<std::size_t>(x)] = placed;
            placed += source_count_[static_cast<std::size_t>(x)];
        }
        sources_.resize(placed);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const symbol* x = items_[i].next_symbol();
            if (has_transition(g_, x)) sources_[source_end_[static_cast<std::size_t>(x->number)]++] = static_cast<int>(i);
        }
        row_.clear();
        for (int x : symbols_here_) {
            std::uint32_t count = std::exchange(source_count_[static_cast<std::size_t>(x)], 0);
            std::span<const int> sources(&sources_[source_end_[static_cast<std::size_t>(x)] - count], count);
            int target = goto_state(sources);
            link_sources(sources, target);
            int first_owner = owners_[static_cast<std::size_t>(sources.front())];
            for (int i : sources) first_owner = std::min(first_owner, owners_[static_cast<std::size_t>(i)]);
            row_.push_back({first_owner, target});
        }
        std::stable_sort(row_.begin(), row_.end(),
                         [](const row_entry& l, const row_entry& r) { return l.first_owner < r.first_owner; });
        set.transits.reserve(row_.size());
        for (const row_entry& r : row_) set.transits.push_back(r.target);
    }

    // The state reached from the items `sources`: found by its kernel, or new.
    // The sources stand in set order, which is by rule number: their advanced
    // items are already in the order a new state's kernel keeps.
    int goto_state(std::span<const int> sources) {
        goto_kernel_.clear();
        key_.clear();
        for (int i : sources) {
            const item_position* advanced = items_[static_cast<std::size_t>(i)].at + 1;
            goto_kernel_.push_back(advanced);
            key_.push_back(number_of(advanced));
        }
        if (!std::is_sorted(key_.begin(), key_.end())) std::sort(key_.begin(), key_.end());
        std::uint64_t hash = kernel_index::hash(key_);
        int found = states_.find(key_, hash);
        if (found >= 0) return found;
        int number = add_state(goto_kernel_, key_, hash);
        a_.collection.back()->accessing = items_[static_cast<std::size_t>(sources.front())].next_symbol();
        return number;
    }

    // Each source item hands its look-aheads to the target's kernel item with
    // the same rule and the dot one further; sorted by their positions, the
    // sources meet the target's kernel items in key order.
    void link_sources(std::span<const int> sources, int target) {
        order_.resize(sources.size());
        for (std::size_t j = 0; j < order_.size(); ++j) order_[j] = static_cast<int>(j);
        auto at = [&](int j) { return items_[static_cast<std::size_t>(sources[static_cast<std::size_t>(j)])].at; };
        auto by_key = [&](int l, int r) { return at(l) < at(r); };
        if (!std::is_sorted(order_.begin(), order_.end(), by_key)) std::sort(order_.begin(), order_.end(), by_key);
        std::size_t first = kernel_begin_[static_cast<std::size_t>(target)];
        for (std::size_t j = 0; j < order_.size(); ++j)
            items_[static_cast<std::size_t>(sources[static_cast<std::size_t>(order_[j])])].goto_list =
                kernel_lists_[first + static_cast<std::size_t>(kernel_by_key_[first + j])];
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
      waiting_(g.symbols.size(), 0), waiting_walk_(g.symbols.size(), -1),
      ahead_(std::make_unique<pass_queue>(g.prod_rules.size())) {}

closure_walk::~closure_walk() = default;

void closure_walk::close(std::span<const item_position* const> kernel) {
    ++walk_;
    rules_.clear();
    unexpanded_ = 0;
    bool inserted = true;
    while (inserted) {
        inserted = false;
        ahead_->start();
        for (int r : rules_) ahead_->push(r);
        std::size_t k = 0;
        for (int next = ahead_->peek(); k < kernel.size() || next >= 0; next = ahead_->peek()) {
            bool take_kernel = k < kernel.size() && (next < 0 || kernel[k]->rule->number <= next);
            const prod_rule* rule;
            const symbol* after_dot;
            int owner;
            if (take_kernel) {
                rule = kernel[k]->rule;
                after_dot = kernel[k]->next;
                owner = static_cast<int>(k++);
            } else {
                ahead_->pop(next);
                rule = g_.prod_rules[static_cast<std::size_t>(next)];
                after_dot = first_symbol(*rule);
                owner = owner_[static_cast<std::size_t>(next)];
            }
            inserted |= expand(*rule, after_dot, owner, take_kernel);
        }
        if (unexpanded_ == 0) inserted = false;  // the next pass would insert nothing
    }
    std::sort(rules_.begin(), rules_.end());
}

// Inserts the rules of the non-terminal after the dot; true when any was new.
bool closure_walk::expand(const prod_rule& rule, const symbol* b, int owner, bool from_kernel) {
    if (!b || b->kind != non_terminal || expanded_[static_cast<std::size_t>(b->number)] == walk_) return false;
    expanded_[static_cast<std::size_t>(b->number)] = walk_;
    if (waiting_walk_[static_cast<std::size_t>(b->number)] == walk_) unexpanded_ -= waiting_[static_cast<std::size_t>(b->number)];
    bool inserted = false;
    for (const prod_rule* r : b->prod_rules) {
        auto n = static_cast<std::size_t>(r->number);
        if (r->number == b->epsilon_rule || present_[n] == walk_) continue;
        present_[n] = walk_;
        owner_[n] = owner;
        rules_.push_back(r->number);
        inserted = true;
        wait_for_expansion(first_symbol(*r));
        bool behind = r->number > rule.number || (r->number == rule.number && from_kernel);
        if (behind) ahead_->push(r->number);
    }
    return inserted;
}

// A closure rule whose first symbol is a non-terminal not expanded yet
// makes the next pass insert its rules.
void closure_walk::wait_for_expansion(const symbol* first) {
    if (!first || first->kind != non_terminal) return;
    auto b = static_cast<std::size_t>(first->number);
    if (expanded_[b] == walk_) return;
    if (waiting_walk_[b] != walk_) {
        waiting_walk_[b] = walk_;
        waiting_[b] = 0;
    }
    ++waiting_[b];
    ++unexpanded_;
}

item_transits recorded_transits(const lr_automaton& a, closure_walk& walk, const item_set& set,
                                std::span<const lr_item> items) {
    std::vector<const item_position*> kernel;
    for (const lr_item& item : set.kernel) kernel.push_back(item.at);
    walk.close(kernel);
    item_transits out;
    out.by_owner.resize(kernel.size());
    int ordinal = 0;
    for (const lr_item& item : items) out.owner.push_back(item.is_kernel() ? ordinal++ : walk.owner(item.rule()->number));
    // Recorded symbol by symbol (in symbol-list order), each with its source items in set order.
    std::vector<std::pair<int, std::size_t>> by_symbol;  // (symbol number, item)
    for (std::size_t i = 0; i < items.size(); ++i) {
        const symbol* x = items[i].next_symbol();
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
        out.by_owner[static_cast<std::size_t>(out.owner[i])].push_back({accessing(target), target, items[i].rule()->number});
    }
    return out;
}

int build_collection(lr_automaton& automaton) { return collection_builder(automaton).build(); }

}  // namespace zelko

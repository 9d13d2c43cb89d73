// Design note "joint derivation search".
//
// A conflict in state s on look-ahead t sets a reduction A -> alpha against the
// shift of t (or against a second reduction). An example is a sentential form
// (grammar symbols, non-terminals left unexpanded where that keeps it short)
// that drives the parser into s with t next, and two derivations of it: one
// that reduces A -> alpha right before t, one that does not.
//
// The prefix: the shortest path from state 0 to s after which t can follow
// the reduction (a look-ahead-sensitive path). Backwards from the complete
// item while t is still owed: through the rule's symbols to the states the
// rule can start in, then to the items that have A after the dot, on through
// rests that can vanish, until an item whose rest starts with t; a shortest
// path over all (state, item) pairs from the start item, computed once per
// run, finishes it. This is the shortest context in which the conflict
// really happens, and it is usually the one that shows an ambiguity too
// (for the dangling else it is "if c then if c then s").
//
// The search runs two nondeterministic LR(0) parsers in lockstep over one
// input of grammar symbols (shifting a non-terminal is its goto), both on the
// stack of that prefix. Branch 0 must first reduce by A -> alpha, branch 1
// must first shift t (or reduce by its own rule); after that each may reduce
// by any complete item of its top state, and both shift the same next
// symbol. Any such run is sound: an LR(0) parser, whatever it chooses, only
// builds derivations. Before t is shifted, every reduction must leave a state
// whose LALR look-ahead list of the reduced non-terminal holds t.
//
// The two branches are one example when their stacks become equal (the same
// states): from there on they parse alike, while their trees differ since the
// first step of each differs. The search is best first on the length of the
// sentence so far, with small costs for reductions and for a symbol that both
// branches reach only through closure items; configurations seen before are
// dropped, and the branches take their reductions in a fixed order so that
// interleavings are not searched twice.
//
// A configuration where both have shifted t is already a pair of examples
// with one prefix; the first one found is kept. If the search ends before the
// stacks meet, that pair is shown as two sentences and no unifying example is
// claimed. For a reduce/reduce conflict that only the merging of LALR states
// makes, no prefix may lead to both reductions: then each reduction gets an
// example with a prefix of its own. Every stack is completed to the start
// symbol at the least number of added symbols (a shortest-completion table
// over the items of the stack's states, level by level from the bottom), so
// every example is a sentential form of the start symbol.
//
// The budget counts configurations, not time, so the output never depends on
// the machine. It is shared by the run: each conflict may use an equal share
// of what is left, up to a cap.
#include "lalr/counterexamples.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace zelko {

namespace {

int right_size(const prod_rule& r) { return r.is_empty_rule() ? 0 : static_cast<int>(r.rhs.size()); }

// Can the symbols of r from 0-based `from` on stand on a stack? ("error" has no transitions.)
bool shiftable_from(const prod_rule& r, int from) {
    for (std::size_t i = static_cast<std::size_t>(from); static_cast<int>(i) < right_size(r); ++i)
        if (!r.rhs[i]->in_list) return false;
    return true;
}

bool is_identifier(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

std::uint64_t mix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::uint64_t combine(std::uint64_t h, std::uint64_t v) { return mix(h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6))); }

// Bump allocation for the nodes and frames of one search; released at once.
class arena {
public:
    template <typename T>
    T* make_array(std::size_t n) {
        std::size_t bytes = (sizeof(T) * n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
        if (bytes == 0) bytes = alignof(std::max_align_t);
        if (used_ + bytes > block_size_ || blocks_.empty()) {
            blocks_.push_back(std::make_unique<unsigned char[]>(std::max(block_size_, bytes)));
            used_ = 0;
        }
        T* p = reinterpret_cast<T*>(blocks_.back().get() + used_);
        used_ += bytes;
        return p;
    }
    void clear() {
        blocks_.clear();
        used_ = 0;
    }

private:
    static constexpr std::size_t block_size_ = 1 << 16;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::size_t used_ = 0;
};

// A derivation tree: a leaf for a symbol, or the application of a rule.
struct tree_node {
    const symbol* sym;
    const prod_rule* rule;  // null for a leaf
    const tree_node* const* kids;
    int kid_count;
    int leaves;  // number of leaves below
};

// An entry of one branch's own part of the stack, above the shared prefix.
struct frame {
    int state;
    const tree_node* node;
    const frame* below;  // null: the next entry is the prefix entry at the branch's cut
    int height;
    std::uint64_t hash;
};

struct branch {
    const frame* top;
    int cut;  // prefix entries popped by this branch, counted from the conflict state
};

struct config {
    int prefix;  // index of the shared stack below the conflict point
    branch b[2];
    int base_cost;  // everything but the prefix's share
    bool after_look_ahead;
    std::uint8_t turn;  // the branches reduce in turn order, so interleavings are not repeated
};

struct goto_edge {
    int sym;
    int target;
    bool kernel_next;  // a kernel item has the symbol after its dot
};

constexpr int infinite = std::numeric_limits<int>::max() / 4;
constexpr int symbol_cost = 4;
constexpr int reduction_cost = 1;
constexpr int closure_shift_cost = 6;
constexpr int max_own_height = 40;
constexpr long long max_work_per_conflict = 500'000;  // a few grammars with one hard conflict stay fast

}  // namespace

// What the search reads of the automaton, indexed once per run.
struct counterexample_finder::index {
    const lr_automaton& a;
    const grammar& g;
    std::vector<std::vector<goto_edge>> gotos;             // per state, by symbol number
    std::vector<std::vector<int>> preds;                   // per state: the states with a transition to it
    std::vector<std::vector<const prod_rule*>> reductions;  // per state: complete items and empty rules
    std::vector<std::vector<std::pair<int, list_id>>> groups;  // per state: non-terminal -> closure list
    std::vector<const symbol*> access;                     // per state: the symbol that enters it
    std::vector<tree_node> leaf_store;                     // one leaf per symbol number
    std::vector<std::vector<lr_item>> items;               // per state: its items in set order

    explicit index(const lr_automaton& automaton)
        : a(automaton), g(*automaton.g) {
        std::size_t n = a.collection.size();
        gotos.resize(n);
        preds.resize(n);
        reductions.resize(n);
        groups.resize(n);
        access.assign(n, nullptr);
        items.resize(n);
        item_reader reader(a);
        for (std::size_t s = 0; s < n; ++s) {
            std::span<const lr_item> of_state = reader.items(*a.collection[s]);
            items[s].assign(of_state.begin(), of_state.end());
            index_state(*a.collection[s]);
        }
        for (auto& p : preds) {
            std::sort(p.begin(), p.end());
            p.erase(std::unique(p.begin(), p.end()), p.end());
        }
        leaf_store.resize(g.symbols.size());
        for (std::size_t i = 0; i < g.symbols.size(); ++i) leaf_store[i] = {g.symbols[i], nullptr, nullptr, 0, 1};
        first_sets();
        item_paths();
    }

    // Items of all states as one numbering: state s's items from item_base[s].
    std::vector<int> item_base;
    std::vector<int> item_dist;    // shortest number of symbols from the start item
    std::vector<int> item_parent;  // the node before it on such a path, -1 for the start item
    std::vector<std::vector<std::uint64_t>> first_bits;  // per symbol number: FIRST as terminal bits

    int node(int state, int item) const { return item_base[static_cast<std::size_t>(state)] + item; }
    int state_of_node(int n) const {
        auto it = std::upper_bound(item_base.begin(), item_base.end(), n);
        return static_cast<int>(it - item_base.begin()) - 1;
    }
    const lr_item& item_at(int state, int item) const {
        return items[static_cast<std::size_t>(state)][static_cast<std::size_t>(item)];
    }

    // Index of the item (rule, dot) in `state`, or -1.
    int find_item(int state, const prod_rule* rule, int dot) const {
        const auto& of_state = items[static_cast<std::size_t>(state)];
        auto it = std::lower_bound(of_state.begin(), of_state.end(), rule->number,
                                   [](const lr_item& i, int r) { return i.rule()->number < r; });
        for (; it != of_state.end() && it->rule() == rule; ++it)
            if (it->dot() == dot) return static_cast<int>(it - of_state.begin());
        return -1;
    }

    void first_sets() {
        std::size_t words = a.terminals.size() / 64 + 1;
        first_bits.assign(g.symbols.size(), std::vector<std::uint64_t>(words, 0));
        for (const symbol* s : g.symbols)
            for (const symbol* f : s->first)
                if (f->terminal_index >= 0 && f->in_list)
                    first_bits[static_cast<std::size_t>(s->number)][static_cast<std::size_t>(f->terminal_index) / 64] |=
                        std::uint64_t{1} << (f->terminal_index % 64);
    }

    // What can follow position `from` (0-based) of r: does it start with `term`,
    // or can it vanish?
    bool starts_with(const prod_rule& r, int from, const symbol* term, bool& vanishes) const {
        std::size_t t = static_cast<std::size_t>(term->terminal_index);
        for (int i = from; i < right_size(r); ++i) {
            const symbol* y = r.rhs[static_cast<std::size_t>(i)];
            if (y->terminal_index >= 0 && term->terminal_index >= 0 && y == term) return true;
            if (y->kind == non_terminal && term->terminal_index >= 0 &&
                (first_bits[static_cast<std::size_t>(y->number)][t / 64] >> (t % 64) & 1))
                return true;
            if (y->kind != non_terminal || y->epsilon_rule < 0) {
                vanishes = false;
                return false;
            }
        }
        vanishes = true;
        return false;
    }

    // Shortest paths over the items of all states from the start item: a
    // transition costs one symbol, a closure step nothing.
    void item_paths() {
        item_base.assign(a.collection.size() + 1, 0);
        for (std::size_t s = 0; s < a.collection.size(); ++s)
            item_base[s + 1] = item_base[s] + static_cast<int>(items[s].size());
        item_dist.assign(static_cast<std::size_t>(item_base.back()), infinite);
        item_parent.assign(static_cast<std::size_t>(item_base.back()), -1);
        std::vector<std::vector<int>> layers(1);
        std::vector<std::uint64_t> expanded;  // (state, non-terminal) closures done
        std::unordered_set<std::uint64_t> closed;
        int start = find_item(0, g.prod_rules[0], 1);
        if (start < 0) return;
        item_dist[static_cast<std::size_t>(node(0, start))] = 0;
        layers[0].push_back(node(0, start));
        for (std::size_t d = 0; d < layers.size(); ++d)
            for (std::size_t k = 0; k < layers[d].size(); ++k) {
                int n = layers[d][k];
                if (item_dist[static_cast<std::size_t>(n)] != static_cast<int>(d)) continue;
                int s = state_of_node(n);
                const lr_item& item = items[static_cast<std::size_t>(s)][static_cast<std::size_t>(n - item_base[static_cast<std::size_t>(s)])];
                const symbol* next = item.next_symbol();
                if (!next || !next->in_list) continue;
                auto relax = [&](int to, std::size_t dist) {
                    if (to < 0 || item_dist[static_cast<std::size_t>(to)] <= static_cast<int>(dist)) return;
                    item_dist[static_cast<std::size_t>(to)] = static_cast<int>(dist);
                    item_parent[static_cast<std::size_t>(to)] = n;
                    if (dist >= layers.size()) layers.resize(dist + 1);
                    layers[dist].push_back(to);
                };
                int target = goto_of(s, next->number);
                if (target >= 0) {
                    int advanced = item.dot() + 1 > static_cast<int>(item.rule()->rhs.size()) ? 0 : item.dot() + 1;
                    int j = find_item(target, item.rule(), advanced);
                    if (j >= 0) relax(node(target, j), d + 1);
                }
                if (next->kind == non_terminal &&
                    closed.insert(static_cast<std::uint64_t>(s) << 32 | static_cast<std::uint32_t>(next->number)).second)
                    for (const prod_rule* r : next->prod_rules) {
                        if (r->number == next->epsilon_rule) continue;
                        int j = find_item(s, r, 1);
                        if (j >= 0) relax(node(s, j), d);
                    }
            }
    }

    // The states from state 0 to `state` along the shortest path over items on
    // which, after the reduction by `rule` in `state`, `term` can come next.
    // Empty when there is none.
    std::vector<int> look_ahead_path(int state, const prod_rule& rule, const symbol* term) const;

    void index_state(const item_set& set) {
        auto& edges = gotos[set.number];
        for (int target : set.transits)
            edges.push_back({a.collection[static_cast<std::size_t>(target)]->accessing->number, target, false});
        std::sort(edges.begin(), edges.end(), [](const goto_edge& x, const goto_edge& y) { return x.sym < y.sym; });
        edges.erase(std::unique(edges.begin(), edges.end(),
                                [](const goto_edge& x, const goto_edge& y) { return x.sym == y.sym; }),
                    edges.end());
        for (const lr_item& item : items[static_cast<std::size_t>(set.number)]) {
            const symbol* next = item.next_symbol();
            if (item.is_kernel() && next)
                if (goto_edge* e = find_edge(set.number, next->number)) e->kernel_next = true;
            if (item.dot() == 0 && item.rule()->number != 0) reductions[set.number].push_back(item.rule());
        }
        for (const closure_group& group : set.groups) {
            groups[set.number].push_back({group.nonterminal->number, group.list});
            int empty = group.nonterminal->epsilon_rule;
            if (empty > 0) reductions[set.number].push_back(g.prod_rules[empty]);
        }
        std::sort(groups[set.number].begin(), groups[set.number].end());
        for (const goto_edge& e : edges) {
            preds[e.target].push_back(set.number);
            access[e.target] = g.symbols[e.sym];
        }
    }

    goto_edge* find_edge(int state, int sym) {
        auto& edges = gotos[state];
        auto it = std::lower_bound(edges.begin(), edges.end(), sym,
                                   [](const goto_edge& e, int s) { return e.sym < s; });
        return it != edges.end() && it->sym == sym ? &*it : nullptr;
    }
    int goto_of(int state, int sym) {
        const goto_edge* e = find_edge(state, sym);
        return e ? e->target : -1;
    }

    // May `term` follow the non-terminal `nt` reduced onto `state`?
    bool may_follow(int state, int nt, const symbol* term) const {
        const auto& list = groups[state];
        auto it = std::lower_bound(list.begin(), list.end(), std::pair<int, list_id>{nt, -1});
        if (it == list.end() || it->first != nt) return true;
        return a.look_aheads.contains(it->second, static_cast<std::uint16_t>(term->terminal_index));
    }

    const tree_node* leaf(const symbol* s) const { return &leaf_store[static_cast<std::size_t>(s->number)]; }
};

std::vector<int> counterexample_finder::index::look_ahead_path(int state, const prod_rule& rule,
                                                            const symbol* term) const {
    // Backwards from the complete item while `term` is still owed: through
    // the symbols of the rule to the states it can start in, then up to the
    // items that have its left side after the dot. When the rest of such an
    // item starts with `term`, the shortest path to the item finishes it.
    struct back_node {
        int state;
        int item;  // -1: the virtual empty item of `rule`
        int from;  // the node nearer the conflict
        int cost;
    };
    bool end = term == g.end_marker;
    std::vector<back_node> nodes;
    std::vector<std::vector<int>> layers(1);
    std::unordered_set<std::uint64_t> seen;
    int start_item = right_size(rule) == 0 ? -1 : find_item(state, &rule, 0);
    if (right_size(rule) != 0 && start_item < 0) return {};
    nodes.push_back({state, start_item, -1, 0});
    layers[0].push_back(0);
    int best = infinite, best_node = -1, best_item = -1;
    for (std::size_t d = 0; d < layers.size() && static_cast<int>(d) < best; ++d)
        for (std::size_t k = 0; k < layers[d].size(); ++k) {
            int id = layers[d][k];
            back_node at = nodes[static_cast<std::size_t>(id)];
            const prod_rule* r = at.item < 0 ? &rule : item_at(at.state, at.item).rule();
            int dot = at.item < 0 ? 1 : item_at(at.state, at.item).dot();
            int before = dot == 0 ? right_size(*r) : dot - 1;
            auto visit = [&](int s2, int item2, std::size_t cost) {
                std::uint64_t key = static_cast<std::uint64_t>(node(s2, item2));
                if (!seen.insert(key).second) return;
                nodes.push_back({s2, item2, id, static_cast<int>(cost)});
                if (cost >= layers.size()) layers.resize(cost + 1);
                layers[cost].push_back(static_cast<int>(nodes.size()) - 1);
            };
            if (before > 0) {
                for (int p : preds[static_cast<std::size_t>(at.state)]) {
                    int j = find_item(p, r, before);
                    if (j >= 0) visit(p, j, d + 1);
                }
                continue;
            }
            const auto& of_state = items[static_cast<std::size_t>(at.state)];
            for (std::size_t j = 0; j < of_state.size(); ++j) {
                if (of_state[j].next_symbol() != r->lhs) continue;
                bool vanishes = false;
                bool starts = starts_with(*of_state[j].rule(), of_state[j].dot(), term, vanishes);
                if (end) starts = vanishes && of_state[j].rule()->number == 0;  // only the start item ends the input
                if (starts) {
                    int total = static_cast<int>(d) + item_dist[static_cast<std::size_t>(node(at.state, static_cast<int>(j)))];
                    if (total < best) {
                        best = total;
                        best_node = id;
                        best_item = static_cast<int>(j);
                    }
                } else if (vanishes && of_state[j].rule()->number != 0) {
                    visit(at.state, static_cast<int>(j), d);
                }
            }
        }
    if (best_node < 0) return {};
    // The path to the item that supplies the look-ahead, then forwards to the conflict.
    // A step that costs a symbol is a transition: its target joins the stack.
    std::vector<int> states;
    for (int n = node(nodes[static_cast<std::size_t>(best_node)].state, best_item); n >= 0;) {
        int parent = item_parent[static_cast<std::size_t>(n)];
        if (parent < 0 || item_dist[static_cast<std::size_t>(n)] > item_dist[static_cast<std::size_t>(parent)])
            states.push_back(state_of_node(n));
        n = parent;
    }
    std::reverse(states.begin(), states.end());
    for (int id = best_node; nodes[static_cast<std::size_t>(id)].from >= 0; id = nodes[static_cast<std::size_t>(id)].from) {
        const back_node& next = nodes[static_cast<std::size_t>(nodes[static_cast<std::size_t>(id)].from)];
        if (next.cost < nodes[static_cast<std::size_t>(id)].cost) states.push_back(next.state);
    }
    return states;
}

namespace {

using finder_index = counterexample_finder::index;

// A stack from state 0 up, with the tree of every entry (none for state 0).
struct full_stack {
    std::vector<int> states;
    std::vector<const tree_node*> nodes;
};

class joint_search {
public:
    // A solo search follows branch 0 alone, up to the shift of the look-ahead.
    joint_search(finder_index& x, const conflict_query& c, long long budget, bool solo = false)
        : x_(x), c_(c), budget_(budget), end_(c.look_ahead == x.g.end_marker), solo_(solo) {}

    long long spent() const { return generated_; }

    counterexample run() {
        counterexample out;
        start();
        while (found_ < 0 && generated_ < budget_ && !(solo_ && fallback_ >= 0)) {
            int next = pop();
            if (next < 0) break;
            expand(next);
        }
        out.budget_spent = found_ < 0 && generated_ >= budget_;
        int shown = found_ >= 0 ? found_ : fallback_;
        if (shown < 0) return out;
        out.unifying = found_ >= 0;
        return present(shown, out);
    }

private:
    finder_index& x_;
    conflict_query c_;
    long long budget_;
    bool end_;  // the look-ahead is the end of the input
    bool solo_;
    arena arena_;
    std::vector<std::vector<int>> prefixes_;  // states, conflict state first
    std::vector<config> configs_;
    std::vector<std::vector<int>> buckets_;
    std::vector<std::size_t> bucket_next_;
    std::size_t lowest_ = 0;
    std::unordered_set<std::uint64_t> seen_;
    long long generated_ = 0;
    int found_ = -1;
    int fallback_ = -1;
    const prod_rule* marked_[2] = {nullptr, nullptr};  // the first reduction of each branch, if any

    bool shift_conflict() const { return c_.competitor == nullptr; }

    int top_state(const config& k, int i) const {
        const branch& b = k.b[i];
        return b.top ? b.top->state : prefixes_[k.prefix][b.cut];
    }

    int cost(const config& k) const {
        return k.base_cost + symbol_cost * (static_cast<int>(prefixes_[k.prefix].size()) - 1);
    }

    std::uint64_t key(const config& k) const {
        const std::vector<int>& p = prefixes_[k.prefix];
        int low = std::min(k.b[0].cut, k.b[1].cut);
        std::uint64_t h = combine(k.after_look_ahead ? 7 : 3, k.turn);
        for (std::size_t i = static_cast<std::size_t>(low); i < p.size(); ++i) h = combine(h, static_cast<std::uint64_t>(p[i]));
        for (const branch& b : k.b) {
            h = combine(h, static_cast<std::uint64_t>(b.cut - low));
            h = combine(h, b.top ? b.top->hash : 0x51ed27u);
        }
        return h;
    }

    void push(const config& k) {
        ++generated_;
        if (!seen_.insert(key(k)).second) return;
        int id = static_cast<int>(configs_.size());
        configs_.push_back(k);
        if (k.after_look_ahead) {
            if (fallback_ < 0) fallback_ = id;
            if (!solo_ && stacks_equal(k)) {
                found_ = id;
                return;
            }
        }
        std::size_t c = static_cast<std::size_t>(cost(k));
        if (c >= buckets_.size()) {
            buckets_.resize(c + 1);
            bucket_next_.resize(c + 1, 0);
        }
        buckets_[c].push_back(id);
        lowest_ = std::min(lowest_, c);
    }

    int pop() {
        for (; lowest_ < buckets_.size(); ++lowest_)
            if (bucket_next_[lowest_] < buckets_[lowest_].size()) return buckets_[lowest_][bucket_next_[lowest_]++];
        return -1;
    }

    bool stacks_equal(const config& k) const {
        if (end_) return accepting(k, 0) && accepting(k, 1);
        const std::vector<int>& p = prefixes_[k.prefix];
        const branch& b0 = k.b[0];
        const branch& b1 = k.b[1];
        int h0 = (b0.top ? b0.top->height : 0) + static_cast<int>(p.size()) - b0.cut;
        int h1 = (b1.top ? b1.top->height : 0) + static_cast<int>(p.size()) - b1.cut;
        if (h0 != h1) return false;
        const frame* f0 = b0.top;
        const frame* f1 = b1.top;
        int i0 = b0.cut, i1 = b1.cut;
        while (true) {
            if (!f0 && !f1 && i0 == i1) return true;
            int s0 = f0 ? f0->state : p[i0];
            int s1 = f1 ? f1->state : p[i1];
            if (s0 != s1) return false;
            if (f0) f0 = f0->below;
            else ++i0;
            if (f1) f1 = f1->below;
            else ++i1;
        }
    }

    // The state `depth` entries below the top of branch i, or -1.
    int entry(const config& k, int i, int depth) const {
        const frame* f = k.b[i].top;
        for (; f && depth > 0; --depth) f = f->below;
        if (f) return f->state;
        const std::vector<int>& p = prefixes_[k.prefix];
        std::size_t at = static_cast<std::size_t>(k.b[i].cut + depth);
        return at < p.size() ? p[at] : -1;
    }

    // Does branch i hold the start symbol alone (state 0, then its goto)?
    bool accepting(const config& k, int i) const {
        int height = (k.b[i].top ? k.b[i].top->height : 0) + static_cast<int>(prefixes_[k.prefix].size()) - k.b[i].cut;
        int start = x_.g.prod_rules[0]->rhs[0]->number;
        return height == 2 && entry(k, i, 1) == 0 && entry(k, i, 0) == x_.goto_of(0, start);
    }

    const frame* push_frame(const frame* below, int state, const tree_node* node) {
        frame* f = arena_.make_array<frame>(1);
        *f = {state, node, below, (below ? below->height : 0) + 1,
              combine(below ? below->hash : 0x2545f491u, static_cast<std::uint64_t>(state))};
        return f;
    }

    const tree_node* make_node(const prod_rule& r, const tree_node* const* kids, int n) {
        tree_node* t = arena_.make_array<tree_node>(1);
        int leaves = 0;
        for (int i = 0; i < n; ++i) leaves += kids[i]->leaves;
        *t = {r.lhs, &r, kids, n, leaves};
        return t;
    }

    // The search starts from the shortest prefixes after which each reduction
    // can be followed by the look-ahead.
    void start() {
        marked_[0] = c_.reduction;
        marked_[1] = solo_ ? nullptr : c_.competitor;
        seed(x_.look_ahead_path(c_.state, *c_.reduction, c_.look_ahead));
        if (!shift_conflict() && !solo_) seed(x_.look_ahead_path(c_.state, *c_.competitor, c_.look_ahead));
    }

    void seed(std::vector<int> path) {
        if (path.empty()) return;
        std::reverse(path.begin(), path.end());
        prefixes_.push_back(std::move(path));
        config k{static_cast<int>(prefixes_.size()) - 1, {{nullptr, 0}, {nullptr, 0}}, 0, false, 0};
        std::vector<config> first;
        reduce(k, 0, *c_.reduction, [&](const config& r) { first.push_back(r); });
        for (config& r : first) {
            if (shift_conflict() || solo_) push(r);
            else if (c_.competitor->number == 0) push(r);  // the accept: branch 1 keeps the stack as it is
            else reduce(r, 1, *c_.competitor, [&](const config& rr) { push(rr); });
        }
    }

    void expand(int id) {
        const config k = configs_[static_cast<std::size_t>(id)];
        if (!k.after_look_ahead) {
            if (end_) reach_end(k);
            else shift_look_ahead(k);
            if (k.turn == 0) reductions(k, 0, 0);
            if (!shift_conflict() && !solo_) reductions(k, 1, 1);
            return;
        }
        if (k.turn == 0) reductions(k, 0, 0);
        reductions(k, 1, 1);
        shared_shifts(k);
    }

    // At the end of the input both branches must have reduced to the start symbol.
    void reach_end(const config& k) {
        if (!accepting(k, 0) || (!solo_ && !accepting(k, 1))) return;
        config n = k;
        n.after_look_ahead = true;
        push(n);
    }

    void shift_look_ahead(const config& k) {
        int t = c_.look_ahead->number;
        int g0 = x_.goto_of(top_state(k, 0), t);
        int g1 = solo_ ? 0 : x_.goto_of(top_state(k, 1), t);
        if (g0 < 0 || g1 < 0) return;
        config n = k;
        const tree_node* leaf = x_.leaf(c_.look_ahead);
        n.b[0].top = push_frame(k.b[0].top, g0, leaf);
        if (!solo_) n.b[1].top = push_frame(k.b[1].top, g1, leaf);
        n.after_look_ahead = true;
        n.turn = 0;
        n.base_cost += symbol_cost;
        push(n);
    }

    void reductions(const config& k, int i, int turn) {
        if (k.after_look_ahead && end_) return;
        for (const prod_rule* r : x_.reductions[top_state(k, i)])
            reduce(k, i, *r, [&](config n) {
                n.turn = static_cast<std::uint8_t>(turn);
                push(n);
            });
    }

    void shared_shifts(const config& k) {
        if (end_) return;
        if ((k.b[0].top ? k.b[0].top->height : 0) >= max_own_height ||
            (k.b[1].top ? k.b[1].top->height : 0) >= max_own_height)
            return;
        const auto& e0 = x_.gotos[top_state(k, 0)];
        const auto& e1 = x_.gotos[top_state(k, 1)];
        std::size_t i = 0, j = 0;
        while (i < e0.size() && j < e1.size()) {
            if (e0[i].sym < e1[j].sym) {
                ++i;
            } else if (e1[j].sym < e0[i].sym) {
                ++j;
            } else {
                config n = k;
                const tree_node* leaf = x_.leaf(x_.g.symbols[e0[i].sym]);
                n.b[0].top = push_frame(k.b[0].top, e0[i].target, leaf);
                n.b[1].top = push_frame(k.b[1].top, e1[j].target, leaf);
                n.turn = 0;
                n.base_cost += symbol_cost + (e0[i].kernel_next || e1[j].kernel_next ? 0 : closure_shift_cost);
                push(n);
                ++i;
                ++j;
            }
        }
    }

    // Reduces branch i of k by r and hands the result to `emit`; nothing
    // when the reduction cannot stand on this stack.
    template <typename Emit>
    void reduce(const config& k, int i, const prod_rule& r, Emit emit) {
        int n = right_size(r);
        const tree_node** kids = arena_.make_array<const tree_node*>(static_cast<std::size_t>(n));
        const frame* f = k.b[i].top;
        int slot = n;
        while (slot > 0 && f) {
            kids[--slot] = f->node;
            f = f->below;
        }
        for (int s = slot - 1; s >= 0; --s) kids[s] = x_.leaf(r.rhs[static_cast<std::size_t>(s)]);
        int cut = k.b[i].cut + slot;  // prefix entries popped after this reduction
        const std::vector<int>& p = prefixes_[k.prefix];
        if (!f && cut >= static_cast<int>(p.size())) return;  // below state 0
        int exposed = f ? f->state : p[static_cast<std::size_t>(cut)];
        int nt = r.lhs->number;
        if (!k.after_look_ahead && !x_.may_follow(exposed, nt, c_.look_ahead)) return;
        int target = x_.goto_of(exposed, nt);
        if (target < 0) return;
        config out = k;
        out.b[i] = {push_frame(f, target, make_node(r, kids, n)), f ? k.b[i].cut : cut};
        out.base_cost += reduction_cost;
        emit(out);
    }

    // The whole stack of branch i, from state 0: the prefix entries the
    // branch kept, then its own entries.
    full_stack stack_of(const config& k, int i) const {
        full_stack st;
        const std::vector<int>& p = prefixes_[k.prefix];
        for (int idx = static_cast<int>(p.size()) - 1; idx >= k.b[i].cut; --idx) {
            st.states.push_back(p[static_cast<std::size_t>(idx)]);
            st.nodes.push_back(st.states.size() == 1 ? nullptr : x_.leaf(x_.access[static_cast<std::size_t>(p[static_cast<std::size_t>(idx)])]));
        }
        std::vector<const frame*> own;
        for (const frame* f = k.b[i].top; f; f = f->below) own.push_back(f);
        for (auto it = own.rbegin(); it != own.rend(); ++it) {
            st.states.push_back((*it)->state);
            st.nodes.push_back((*it)->node);
        }
        return st;
    }

    // Symbols before the conflict point: the prefix's.
    int conflict_position(const config& k) const { return static_cast<int>(prefixes_[k.prefix].size()) - 1; }

    // Shifts symbols and reduces until the stack holds the start symbol alone,
    // adding as few symbols as the items of the stack's states allow.
    const tree_node* complete(full_stack st) {
        const grammar& g = x_.g;
        std::size_t h = st.states.size() - 1;
        struct choice {
            int cost = infinite;
            const lr_item* item = nullptr;
        };
        std::vector<std::unordered_map<int, choice>> table(h + 1);
        for (std::size_t l = 0; l <= h; ++l) {
            const std::vector<lr_item>& set_items = x_.items[static_cast<std::size_t>(st.states[l])];
            auto& row = table[l];
            for (const lr_item& item : set_items) {
                const symbol* next = item.next_symbol();
                if (!next || !shiftable_from(*item.rule(), item.dot())) continue;
                int after = static_cast<int>(item.rule()->rhs.size()) - item.dot();
                int before = item.dot() - 1;
                int via = infinite;
                if (item.rule()->number == 0) via = l == 0 ? 0 : infinite;
                else if (before >= 1 && static_cast<std::size_t>(before) <= l) {
                    auto it = table[l - static_cast<std::size_t>(before)].find(item.rule()->lhs->number);
                    if (it != table[l - static_cast<std::size_t>(before)].end()) via = it->second.cost;
                }
                choice& c = row[next->number];
                if (via < infinite && after + via < c.cost) c = {after + via, &item};
            }
            for (bool changed = true; changed;) {
                changed = false;
                for (const lr_item& item : set_items) {
                    const symbol* next = item.next_symbol();
                    if (!next || item.dot() != 1 || item.rule()->number == 0 || !shiftable_from(*item.rule(), 1)) continue;
                    auto it = row.find(item.rule()->lhs->number);
                    if (it == row.end() || it->second.cost >= infinite) continue;
                    int total = static_cast<int>(item.rule()->rhs.size()) - 1 + it->second.cost;
                    choice& c = row[next->number];
                    if (total < c.cost) {
                        c = {total, &item};
                        changed = true;
                    }
                }
            }
        }
        // The first step: finish an item of the top state.
        const item_set& top = *x_.a.collection[static_cast<std::size_t>(st.states[h])];
        int best = infinite;
        const prod_rule* best_rule = nullptr;
        int best_dot = 0;
        auto consider = [&](const prod_rule& r, int before, int after) {
            if (r.number == 0 || static_cast<std::size_t>(before) > h || !shiftable_from(r, before)) return;
            auto it = table[h - static_cast<std::size_t>(before)].find(r.lhs->number);
            if (it == table[h - static_cast<std::size_t>(before)].end() || it->second.cost >= infinite) return;
            if (after + it->second.cost < best) {
                best = after + it->second.cost;
                best_rule = &r;
                best_dot = before;
            }
        };
        if (h == 1 && st.states[0] == 0 && st.states[1] == x_.goto_of(0, g.prod_rules[0]->rhs[0]->number))
            return st.nodes[1];
        for (const lr_item& item : x_.items[static_cast<std::size_t>(st.states[h])]) {
            int before = item.dot() == 0 ? right_size(*item.rule()) : item.dot() - 1;
            int after = item.dot() == 0 ? 0 : static_cast<int>(item.rule()->rhs.size()) - before;
            consider(*item.rule(), before, after);
        }
        for (const closure_group& group : top.groups)
            if (group.nonterminal->epsilon_rule > 0) consider(*g.prod_rules[group.nonterminal->epsilon_rule], 0, 0);
        if (!best_rule) return nullptr;
        // Replay: shift the rest of the rule, reduce, and go on with the choice
        // recorded for the reduced symbol at the level it lands on.
        const prod_rule* rule = best_rule;
        int dot_before = best_dot;
        for (int guard = 0; guard < 100000; ++guard) {
            for (std::size_t s = static_cast<std::size_t>(dot_before); static_cast<int>(s) < right_size(*rule); ++s)
                if (!shift(st, rule->rhs[s])) return nullptr;
            if (!reduce_stack(st, *rule)) return nullptr;
            std::size_t level = st.states.size() - 2;
            const symbol* lhs = rule->lhs;
            auto it = table[level].find(lhs->number);
            if (it == table[level].end() || !it->second.item) return nullptr;
            const lr_item* next = it->second.item;
            if (next->rule()->number == 0) return st.nodes.back();
            rule = next->rule();
            dot_before = next->dot();  // the reduced symbol is on the stack: go on after it
        }
        return nullptr;
    }

    bool shift(full_stack& st, const symbol* s) {
        int target = x_.goto_of(st.states.back(), s->number);
        if (target < 0) return false;
        st.states.push_back(target);
        st.nodes.push_back(x_.leaf(s));
        return true;
    }

    bool reduce_stack(full_stack& st, const prod_rule& r) {
        std::size_t n = static_cast<std::size_t>(right_size(r));
        if (n + 1 > st.states.size()) return false;
        const tree_node** kids = arena_.make_array<const tree_node*>(n);
        for (std::size_t i = 0; i < n; ++i) kids[i] = st.nodes[st.nodes.size() - n + i];
        st.states.resize(st.states.size() - n);
        st.nodes.resize(st.nodes.size() - n);
        int target = x_.goto_of(st.states.back(), r.lhs->number);
        if (target < 0) return false;
        st.states.push_back(target);
        st.nodes.push_back(make_node(r, kids, static_cast<int>(n)));
        return true;
    }

    counterexample present(int id, counterexample out) {
        const config k = configs_[static_cast<std::size_t>(id)];
        int p = conflict_position(k);
        const tree_node* roots[2] = {complete(stack_of(k, 0)), solo_ ? nullptr : complete(stack_of(k, 1))};
        if (solo_ && roots[0]) {
            out.found = true;
            out.reduce_derivation = render(roots[0], lowest_around(roots[0], p), marked_[0], p);
            return out;
        }
        if (!roots[0] || !roots[1]) {
            out.unifying = false;
            return out;
        }
        const tree_node* split[2] = {roots[0], roots[1]};
        find_divergence(split, p);
        out.found = true;
        out.reduce_derivation = render(roots[0], split[0], marked_[0], p);
        out.other_derivation = render(roots[1], split[1], marked_[1], p);
        if (out.unifying) out.sentence = render(roots[0], nullptr, nullptr, p);
        return out;
    }

    // Descends from the two roots while both trees have the same node, by
    // symbol and position, around the conflict point (the symbols on both
    // sides of the dot).
    static void find_divergence(const tree_node* split[2], int p) {
        int lo[2], hi[2], start[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            int total = split[i]->leaves;
            lo[i] = p == 0 ? 0 : p - 1;
            hi[i] = p < total ? p : p - 1;
        }
        while (true) {
            const tree_node* child[2] = {nullptr, nullptr};
            int child_start[2] = {0, 0};
            for (int i = 0; i < 2; ++i)
                for (int j = 0, at = start[i]; j < split[i]->kid_count; at += split[i]->kids[j++]->leaves) {
                    const tree_node* kid = split[i]->kids[j];
                    if (at <= lo[i] && at + kid->leaves - 1 >= hi[i]) {
                        child[i] = kid;
                        child_start[i] = at;
                        break;
                    }
                }
            if (!child[0] || !child[1] || !child[0]->rule || child[0]->rule != child[1]->rule ||
                child_start[0] != child_start[1])
                return;
            for (int i = 0; i < 2; ++i) {
                split[i] = child[i];
                start[i] = child_start[i];
            }
        }
    }

    // The node above the reduction of the conflict: the lowest that holds the
    // symbols on both sides of the dot.
    static const tree_node* lowest_around(const tree_node* root, int p) {
        if (p >= root->leaves) return root;  // at the end of the input every rule is below the root
        int lo = p == 0 ? 0 : p - 1;
        int hi = p;
        const tree_node* at = root;
        for (int start = 0;;) {
            const tree_node* next = nullptr;
            for (int j = 0, pos = start; j < at->kid_count; pos += at->kids[j++]->leaves)
                if (pos <= lo && pos + at->kids[j]->leaves - 1 >= hi && at->kids[j]->rule) {
                    next = at->kids[j];
                    start = pos;
                    break;
                }
            if (!next) return at;
            at = next;
        }
    }

    // The leaves of `root` with "[lhs: ...]" around every rule below `split`
    // (none when split is null), and around `split` itself when it is the
    // reduction of the conflict, and the dot at the conflict point.
    static std::string render(const tree_node* root, const tree_node* split, const prod_rule* marked, int p) {
        std::vector<std::string> tokens;
        int seen = 0;
        bool dot_inside = marked && right_size(*marked) == 0;
        bool dot_done = false;
        if (p == 0 && !dot_inside) {
            tokens.push_back(".");
            dot_done = true;
        }
        auto walk = [&](auto& self, const tree_node* n, bool bracket) -> void {
            if (!n->rule) {
                tokens.push_back(symbol_text(*n->sym));
                if (++seen == p && !dot_inside && !dot_done) {
                    tokens.push_back(".");
                    dot_done = true;
                }
                return;
            }
            bool own = bracket || (n == split && n->rule == marked && seen + n->leaves == p);
            if (own) {
                std::string open(1, '[');
                open.append(symbol_text(*n->sym)).append(1, ':');
                tokens.push_back(std::move(open));
            }
            if (n->rule == marked && n->kid_count == 0 && seen == p && !dot_done) {
                tokens.push_back(".");
                dot_done = true;
            }
            bool inner = bracket || (split && n == split);
            for (int j = 0; j < n->kid_count; ++j) self(self, n->kids[j], inner);
            if (own) tokens.push_back("]");
        };
        walk(walk, root, false);
        if (!dot_done) tokens.push_back(".");
        std::string text;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            bool glue = i == 0 || tokens[i] == "]";
            if (!glue) text += ' ';
            text += tokens[i];
        }
        return text;
    }
};

}  // namespace

counterexample_finder::counterexample_finder(const lr_automaton& automaton, long long work_budget, int conflict_count)
    : index_(std::make_unique<index>(automaton)), budget_left_(work_budget), conflicts_left_(std::max(conflict_count, 1)) {}

counterexample_finder::~counterexample_finder() = default;

counterexample counterexample_finder::explain(const conflict_query& conflict) {
    long long share = std::min(budget_left_ / std::max(conflicts_left_, 1), max_work_per_conflict);
    if (conflicts_left_ > 1) --conflicts_left_;
    joint_search search(*index_, conflict, std::max<long long>(share, 2000));
    counterexample result = search.run();
    budget_left_ -= std::min(budget_left_, search.spent());
    if (result.found || !conflict.competitor) return result;
    // No prefix was found after which both reductions can meet the
    // look-ahead: each gets an example of its own.
    conflict_query first = conflict;
    first.reduction = conflict.competitor;
    joint_search a(*index_, first, 100000, true), b(*index_, conflict, 100000, true);
    counterexample x = a.run(), y = b.run();
    if (!x.found || !y.found) return result;
    result.found = true;
    result.separate_prefixes = true;
    result.other_derivation = x.reduce_derivation;
    result.reduce_derivation = y.reduce_derivation;
    return result;
}

std::string symbol_text(const symbol& s) {
    if (s.kind == non_terminal || is_identifier(s.name)) return s.name;
    std::string quoted(1, '\'');
    return quoted.append(s.name).append(1, '\'');
}

std::string item_text(const prod_rule& rule, int dot) {
    std::string text = symbol_text(*rule.lhs);
    text += " :";
    int n = right_size(rule);
    for (int i = 0; i < n; ++i) {
        if (i + 1 == dot) text += " .";
        text += ' ';
        text += symbol_text(*rule.rhs[static_cast<std::size_t>(i)]);
    }
    if (dot == 0) text += " .";
    return text;
}

namespace {

void write_line(std::FILE* out, const char* label, const std::string& text) {
    std::fprintf(out, "  %-18s%s\n", label, text.c_str());
}

}  // namespace

void write_conflict_explanation(std::FILE* out, const std::string& where, const lr_automaton& automaton,
                                const conflict_query& conflict, const counterexample& example) {
    const grammar& g = *automaton.g;
    bool shift = conflict.competitor == nullptr;
    std::string on = conflict.look_ahead == g.end_marker ? "the end of the input" : symbol_text(*conflict.look_ahead);
    std::fprintf(out, "%s: warning: %s conflict on %s in state %d\n", where.c_str(),
                 shift ? "shift/reduce" : "reduce/reduce", on.c_str(), conflict.state);
    if (shift) {
        write_line(out, "reduce item:", item_text(*conflict.reduction, 0));
        item_reader reader(automaton);
        for (const lr_item& item : reader.items(conflict.state))
            if (item.next_symbol() == conflict.look_ahead) write_line(out, "shift item:", item_text(*item.rule(), item.dot()));
    } else {
        write_line(out, "first reduction:", item_text(*conflict.competitor, 0));
        write_line(out, "second reduction:", item_text(*conflict.reduction, 0));
    }
    if (!example.found) {
        std::fprintf(out, "  (no example found within the search budget)\n");
        return;
    }
    if (example.unifying) write_line(out, "example:", example.sentence);
    write_line(out, shift ? "shift:" : "first:", example.other_derivation);
    write_line(out, shift ? "reduce:" : "second:", example.reduce_derivation);
    if (example.unifying)
        std::fprintf(out, "  (ambiguous: both derivations give this sentence)\n");
    else
        std::fprintf(out, "  (no unifying example found%s; %s)\n", example.budget_spent ? " within the search budget" : "",
                     example.separate_prefixes ? "no prefix was found that leads to both reductions"
                                               : "the two examples share the prefix up to the look-ahead");
}

std::vector<conflict_query> counted_conflicts(const lr_automaton& automaton, const action_table& table) {
    const grammar& g = *automaton.g;
    std::vector<conflict_query> out;
    for (const conflict& c : table.conflicts) {
        if (!c.counted) continue;
        const prod_rule* other = c.kind == conflict_kind::reduce_reduce ? g.prod_rules[static_cast<std::size_t>(c.other_rule)] : nullptr;
        out.push_back({c.state, g.symbols[static_cast<std::size_t>(c.symbol)], g.prod_rules[static_cast<std::size_t>(c.rule)], other});
    }
    return out;
}

void explain_conflicts(const std::string& grammar_name, const lr_automaton& automaton, const action_table& table) {
    std::vector<conflict_query> conflicts = counted_conflicts(automaton, table);
    if (conflicts.empty()) return;
    counterexample_finder finder(automaton, default_counterexample_budget, static_cast<int>(conflicts.size()));
    for (const conflict_query& c : conflicts) {
        std::string where = grammar_name;
        if (c.reduction->line > 0) where.append(1, ':').append(std::to_string(c.reduction->line));
        write_conflict_explanation(stderr, where, automaton, c, finder.explain(c));
    }
}

}  // namespace zelko

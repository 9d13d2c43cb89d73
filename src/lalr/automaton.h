// The LALR(1) automaton: LR(0) states by kernel, each item with its LALR(1)
// look-ahead list.
//
// Design note "shared look-ahead lists": every item of a state made from the
// rules of one non-terminal B (dot 1) receives exactly the same unions (those
// the closure forms for B), and so does B's virtual empty item. Such items
// therefore share one list, the state's closure group of B; kernel items own
// theirs. The lists keep the order in which symbols entered them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "grammar/grammar.h"

namespace zelko {

using list_id = int;  // index into lookahead_pool

// Terminals are indexed by 16 bits in the look-ahead lists.
constexpr int max_terminals = 65536;

// Ordered look-ahead lists of terminals (by terminal_index). Membership: a
// short list is searched; a longer one gets a bitset beside it once the bitset
// takes no more than four words per element (so the room grows with the lists,
// not with lists times terminals).
class lookahead_pool {
public:
    explicit lookahead_pool(int terminal_count = 0);
    list_id make_list();
    const std::vector<std::uint16_t>& terms(list_id id) const { return lists_[id]; }
    bool contains(list_id id, std::uint16_t term) const {
        std::uint32_t at = bits_at_[static_cast<std::size_t>(id)];
        if (at != no_bits) return bits_[at + term / 64u] >> (term % 64u) & 1u;
        const std::vector<std::uint16_t>& list = lists_[static_cast<std::size_t>(id)];
        for (std::uint16_t t : list)
            if (t == term) return true;
        return false;
    }

    bool add(list_id id, std::uint16_t term) {
        if (contains(id, term)) return false;
        append(id, term);
        return true;
    }

    // Appends src[from..] into dst; returns true when anything was added and
    // advances `from` to the end of src.
    bool unite_from(list_id dst, list_id src, std::uint32_t& from);
    bool unite(list_id dst, const std::vector<std::uint16_t>& terms);

private:
    static constexpr std::uint32_t no_bits = ~std::uint32_t{0};
    static constexpr std::size_t searched_length = 16;

    void append(list_id id, std::uint16_t term);

    std::uint32_t words_;
    std::vector<std::vector<std::uint16_t>> lists_;
    std::vector<std::uint32_t> bits_at_;  // per list: its bitset's first word in bits_, or no_bits
    std::vector<std::uint64_t> bits_;
};

struct lr_item {
    const prod_rule* rule;
    int dot;                  // 1-based position of the symbol after the dot; 0 when complete
    list_id look_aheads;      // own list (kernel) or the closure group of the left side
    int transit_owner;        // ordinal among the state's kernel items of the one whose transitions it shares
    list_id goto_list = -1;   // symbol after the dot has a transition: the list of the item it leads to

    // Closure items have the dot before their first symbol; the start item is a kernel item.
    bool is_kernel() const { return dot != 1 || rule->number == 0; }
    const symbol* next_symbol() const {
        return dot > 0 && dot <= static_cast<int>(rule->rhs.size()) ? rule->rhs[static_cast<std::size_t>(dot) - 1]
                                                                     : nullptr;
    }
};

struct transit_entry {
    const symbol* sym;
    int target_state;
    int target_rule;  // rule number of the item it leads to
};

struct closure_group {
    const symbol* nonterminal;
    list_id list;
};

struct item_set {
    int number = 0;
    std::vector<lr_item> items;             // by rule number; kernel items before the closure item of their rule
    std::vector<transit_entry> transits;    // grouped by owner kernel item, in recording order
    std::vector<int> transit_begin;         // per kernel ordinal: its first transit; one more at the end
    std::vector<closure_group> groups;      // every non-terminal that stands after a dot
};

// The transitions that `item` shares with its kernel item, in recording order.
inline std::span<const transit_entry> transits_of(const item_set& set, const lr_item& item) {
    auto first = static_cast<std::size_t>(set.transit_begin[static_cast<std::size_t>(item.transit_owner)]);
    auto last = static_cast<std::size_t>(set.transit_begin[static_cast<std::size_t>(item.transit_owner) + 1]);
    return std::span<const transit_entry>(set.transits).subspan(first, last - first);
}

struct lr_automaton {
    std::unique_ptr<grammar> g;
    std::vector<std::unique_ptr<item_set>> collection;  // states in number order
    lookahead_pool look_aheads;
    std::vector<const symbol*> terminals;  // terminal_index -> symbol
    int line_count = 0;
    int entry_count = 0;
    int look_ahead_passes = 0;  // measured: passes until nothing changed
};

// Builds the grammar from the two temporary files and an empty collection.
std::unique_ptr<lr_automaton> make_automaton(const char* gram_file_name, const char* prec_file_name,
                                             const rule_annotations& annotations = {});

// Builds every state from the start item; returns the number of states.
int build_collection(lr_automaton& automaton);

// Computes the LALR(1) look-ahead lists of every item.
void compute_look_aheads(lr_automaton& automaton);

}  // namespace zelko

// The resolved action table: what every state does on every symbol once the
// conflicts are settled, computed once and read by every writer (the parsing
// table in "lrp.tab" or the table file, the dump's conflict lines, the warnings).
//
// Entries. `entries` holds the entries of all states, state 0 first; the entries
// of state s are entries[state_begin[s] .. state_begin[s + 1]), in exactly the
// order the parsing table is written: the reductions by rule number (each over
// its look-ahead list in list order), then the shifts and gotos in transition
// order. A symbol has at most one entry per state. An error entry (only from a
// "%nonassoc" rule) stands where the reduction would: the symbol is a syntax
// error in the state even when the state reduces by default. An entry is 8 bytes: the
// symbol number and the action, packed as its kind and its target (state or rule).
//
// Error rows. `error_rows`: per state that has one, in state order, the first
// item (in item order) whose dot stands right before the error symbol,
// A -> alpha . error beta: its rule and where beta begins in the right-hand side.
// For a rule that begins with "error" that is its item with the dot first.
//
// Conflict log. `conflicts`, in the order the table walk meets them (state by
// state, reductions in order, look-aheads in order), holds two kinds of record:
//  - shift_reduce: a reduction by `rule` on look-ahead `symbol` met a shift on
//    that symbol still in force in `state`. `decision` is what the walk did
//    (keep the shift, or reduce and take the shift away), `reason` why: the two
//    precedences differ, they are equal and the rule's associativity decided, or
//    the rule or the symbol has no precedence and the fixed choice applied.
//    These are the dump's conflict lines, one per record, in this order. The
//    shifting items are the items of `state` whose symbol after the dot is
//    `symbol` (see shifting_items).
//  - reduce_reduce: on look-ahead `symbol` of `state`, the reduction by `rule`
//    competes with the earlier reduction by `other_rule` (the first one); a
//    state and symbol with k reductions give k - 1 records. The earlier rule
//    keeps the symbol unless a shift holds it.
// `counted` marks the records that the conflict summary counts, as yacc counts
// them: per state and look-ahead, one shift_reduce record when a shift competes
// with reductions and the rule or the symbol has no precedence (settled by both
// precedences is not counted), and one reduce_reduce record for each reduction
// beyond the first. `shift_reduce_count` and `reduce_reduce_count` are the
// numbers of counted records of each kind.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "lalr/automaton.h"

namespace zelko {

enum class action_kind : std::uint8_t { shift, go_to, reduce, accept, error };

struct table_entry {
    std::int32_t symbol;  // symbol number
    std::uint32_t packed; // target << 3 | kind

    static table_entry make(int symbol, action_kind kind, int target = 0) {
        return {symbol, static_cast<std::uint32_t>(target) << 3 | static_cast<std::uint32_t>(kind)};
    }
    action_kind kind() const { return static_cast<action_kind>(packed & 7u); }
    int target() const { return static_cast<int>(packed >> 3); }  // state (shift, goto) or rule (reduce)
};

enum class conflict_kind : std::uint8_t { shift_reduce, reduce_reduce };
// error: a "%nonassoc" rule at the symbol's precedence; neither shifts nor
// reduces, the state gets an error entry for the symbol.
enum class conflict_decision : std::uint8_t { shift, reduce, earlier_rule, error };
enum class conflict_reason : std::uint8_t { precedence, associativity, no_precedence, rule_order };

struct conflict {
    int state;
    int symbol;          // look-ahead symbol number
    int rule;            // the reduction
    int other_rule;      // reduce_reduce: the first reduction on the symbol; else -1
    conflict_kind kind;
    conflict_decision decision;
    conflict_reason reason;
    bool counted;
};

struct error_row {
    int state;
    int rule;
    int tail;  // index in the rule's right-hand side of the first symbol after "error"
};

struct action_table {
    std::vector<table_entry> entries;
    std::vector<std::uint32_t> state_begin;  // one per state and one more at the end
    std::vector<error_row> error_rows;
    std::vector<conflict> conflicts;
    std::vector<char> rule_reduced;  // per rule number: some entry reduces by it
    int shift_reduce_count = 0;
    int reduce_reduce_count = 0;

    int state_count() const { return static_cast<int>(state_begin.size()) - 1; }
    std::span<const table_entry> entries_of(int state) const {
        auto s = static_cast<std::size_t>(state);
        return std::span<const table_entry>(entries).subspan(state_begin[s], state_begin[s + 1] - state_begin[s]);
    }
};

// Receives the entries of each state, in state order, as soon as they are laid out.
using state_entries_sink = std::function<void(int state, std::span<const table_entry> entries)>;

// Settles the conflicts of the automaton (its look-aheads complete) and lays out
// every state's entries. With a `sink`, each state's entries go to it and are
// not kept: `entries` stays empty while `state_begin` still counts them, so a
// table of a hundred million entries is never in memory at once.
action_table resolve_actions(const lr_automaton& automaton, const state_entries_sink& sink = {});

// The items of `state` whose symbol after the dot is `sym`, in item order.
std::vector<lr_item> shifting_items(const lr_automaton& automaton, const item_set& state, const symbol& sym);

}  // namespace zelko

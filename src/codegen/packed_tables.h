// The parser's run-time tables computed by the generator (option -p): default
// reductions, the action rows packed into one array of cells, the goto
// columns with their defaults. Without -p the parser builds the same tables
// from PARSING_TABLE and STATE when it starts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zelko {

// One parsing-table entry: a symbol number and its action code.
struct packed_entry {
    int symbol;
    int action;
};

struct packing_input {
    int symbol_count = 0;                             // symbols are 0 .. symbol_count - 1
    std::vector<char> is_terminal;                    // per symbol
    std::vector<std::vector<packed_entry>> entries;   // per state, in table order
    std::vector<char> has_error_row;                  // per state
    // Per rule number: the left side of an alternative of one symbol without
    // an action of its own, else -1. Given, the cells keep room for the
    // gotos that a parser whose columns' fallbacks lead past such
    // reductions writes there (see pack_tables).
    std::vector<int> unit_left;
    int goto_base = 0;                                // actions >= it are gotos
    int accept = 0;                                   // the accept code
};

struct packed_tables {
    // Per state: where its row starts in the cells, and its default rule:
    // > 0 when the state only reduces by it (no look-ahead needed), < 0
    // (negated) when a look-ahead without a cell reduces by it, 0 for none.
    std::vector<int> state_base, default_rule;
    // The action of (state s, terminal t) is cell_action[state_base[s] + t]
    // when cell_check there is t; -1 marks a free cell. States with the same
    // row share a base; other rows have bases of their own.
    std::vector<int> cell_check, cell_action;
    // Per non-terminal A: the target from state s is cell_action[goto_column[A] + s]
    // when cell_check there is s, else goto_default[A] (-1 when A has no goto).
    // Rows and columns share the cells; no two of them share a base unless
    // they are rows of the same entries or columns of the same entries.
    std::vector<int> goto_column, goto_default;
    // The same rows and columns as lists of entries, which a parser copies
    // into its own cells at the bases above: `list` holds per state, then
    // per symbol (its goto column), the number of its list; list l is the
    // entries list_start[l] .. list_start[l + 1] - 1 of entry_key (a
    // terminal in a row, a state in a column; ascending) and entry_value
    // (the action, the target). Rows or columns of the same entries share
    // one list; lists are numbered in the order they first occur.
    std::vector<int> list, list_start, entry_key, entry_value;
};

// Chooses the defaults and packs the rows as the parser's start-up does: the
// most common reduction of a state is its default (none in a state with an
// error row, so that an error is seen where recovery can start); the most
// common target of a non-terminal is its default; rows go to the lowest base
// where they fit, the widest first (from the first entry to the last).
// With unit_left, a column whose default target only reduces by such an
// alternative (and so on, by the columns' defaults, to a state that does
// not) also has cells, not in its list, for the gotos to its default from
// the states in the lists of the columns on that way that are not in its
// own: a parser lets the column's fallback lead to the end of that way and
// writes those gotos, past their own unit steps, into the cells.
packed_tables pack_tables(const packing_input& input);

// The smallest C integer type that holds every value of `values` (and `extra`).
std::string smallest_c_type(const std::vector<int>& values, int extra = 0);

// How a packed array stands in the source: `bytes` bytes per value (1, 2
// or 4), low byte first, each value less `low` (the smallest value); no
// bytes at all when every value of two or more is `low`.
struct packed_storage {
    int bytes;
    int low;
};
packed_storage storage_of(const std::vector<int>& values);

// Writes `values` as one string literal, "static const unsigned char
// name[] = "...";", with "#define MACRO_BYTES b" and "#define MACRO_LOW (l)"
// for the parser to read it back (an empty array holds one 0). A compiler
// reads a string literal many times faster than as many numbers. An array
// of one value repeated is only "#define MACRO_COUNT n" besides.
void write_packed_array(std::FILE* f, const std::string& macro, const std::string& name,
                        const std::vector<int>& values);

// Writes `text` (which may hold NUL bytes) as "static const char
// name[] = "...";": a text of names, each ended by a NUL byte.
void write_packed_text(std::FILE* f, const std::string& name, const std::string& text);

// Writes `values` as one line of decimal numbers (a 0 for an empty array,
// as the array then has one element).
void write_packed_values(std::FILE* f, const std::vector<int>& values);

}  // namespace zelko

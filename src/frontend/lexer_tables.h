// The lexer's automaton: the token definitions (regular expressions over
// bytes) and the tables derived from them once, at first use.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

namespace zelko {

struct token_definition {
    int number;           // value carried by the accepting states
    const char* name;     // what scan_token returns
    const char* pattern;  // regular expression over bytes
};

// The token kinds, by number 1..token_kind_count (index 0 is token 1): the
// fifteen of the grammar language, then those of the yacc extensions.
constexpr int token_kind_count = 20;
extern const token_definition token_definitions[token_kind_count];

// One state: accepted token number (0 for none) and its transitions
// lexer_transitions[first .. first + count), sorted by character.
struct lexer_state_record {
    std::int16_t token;
    std::int16_t first;
    std::int16_t count;
};

struct lexer_transition {
    std::int16_t character;  // byte value 0..255
    std::int16_t next;
};

struct lexer_tables {
    std::vector<lexer_state_record> lexer_states;  // state 0 is the start state
    std::vector<lexer_transition> lexer_transitions;
};

// The minimal deterministic automaton of the definitions; every state
// can still reach an accepting one, so a transition exists exactly while the
// bytes read are the beginning of some token. Built from the definitions when
// the program is built (tools/zelko_lexgen.cpp writes it as constant tables),
// so a run does not pay for the construction.
const lexer_tables& lexer_automaton();

// The same automaton, built now from `token_definitions`.
lexer_tables build_lexer_tables_from_definitions();

// Builds the minimal automaton of `patterns` (token i + 1 for patterns[i]).
// Throws std::logic_error for a malformed pattern or overlapping definitions.
lexer_tables build_lexer_tables(const std::vector<const char*>& patterns);

// Next state from `state` on byte `c`, or -1 (the scanner's linear search).
int lexer_next_state(const lexer_tables& tables, int state, int c);

// lexer_next_state(lexer_automaton(), state, c) by one lookup in rows made
// when the program is built (`c` a byte value 0..255).
int lexer_step(int state, int c);

}  // namespace zelko

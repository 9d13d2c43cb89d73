// The table-driven lexer of the grammar language: the token kinds of
// lexer_tables.h, one character at a time, no backing up.
#pragma once

#include <cstdio>
#include <string>

namespace zelko {

// Scanner state. `lexer_line` and `lexer_column` run on across every input
// attached during one run.
struct lexer_state {
    std::FILE* lexer_input = nullptr;
    int lexer_line = 1;
    int lexer_column = 0;
    std::string token_text;
};
extern lexer_state lexer;

// Returns the kind name of the next token ("WS", "ID", ...), "" at end of input,
// or nullptr after reporting an unknown token.
const char* scan_token();

// Raw access for readers that take bytes past the scanner (semantic actions):
// reads one byte from the attached input, counting lines and columns as the
// scanner does; EOF at end of input.
int lexer_get_byte();

// The byte lexer_get_byte would return next, left unread.
int lexer_peek_byte();

// Attaches `input` (from its current position); resets nothing else.
inline void attach_lexer(std::FILE* input) { lexer.lexer_input = input; }

// Fresh scanner state for a new run.
inline void reset_lexer() { lexer = lexer_state{}; }

}  // namespace zelko

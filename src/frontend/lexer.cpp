/*
 * Cuts the attached input into tokens by walking the lexer tables one byte at a time. scan_token
 * starts at state 0, remembers the last kind accepted and leaves the token's text in
 * lexer.token_text through finish_token. The raw byte readers share its stream and position
 * counters, so scanned tokens and raw reads can alternate. An input must be attached before any of
 * them is called.
 */
#include "frontend/lexer.h"

#include "frontend/lexer_tables.h"
#include "support/run.h"

namespace zelko {

lexer_state lexer;

namespace {

// The token text of kind `token` read as `lexeme` (which may run past the
// token's own text, since the scanner never backs up). The kinds after the
// fifteen keep their lexeme, so "%expect-r" is not taken for "%expect".
std::string text_of(int token, const std::string& lexeme) {
    switch (token) {
    case 2: return "%left";
    case 3: return "%right";
    case 4: return "%none";
    case 5: return "%%";
    case 6: return "$$";
    case 9: return lexeme.substr(1);
    // The lexeme is quote, backslash, letter, quote, so index 2 holds the letter that picks the
    // name.
    case 13:
        switch (lexeme[2]) {
        case 'n': return "_NEWLINE_";
        case 'r': return "_CR_";
        default: return "_TAB_";
        }
    case 14:
    case 15: return lexeme.substr(1, lexeme.size() - 2);
    default: return lexeme;
    }
}

const char* finish_token(int token, const std::string& lexeme) {
    lexer.token_text = text_of(token, lexeme);
    // Kinds count from 1, array positions from 0.
    return token_definitions[token - 1].name;
}

void count_position(int c) {
    if (c == '\n') {
        ++lexer.lexer_line;
        lexer.lexer_column = 0;
    } else {
        ++lexer.lexer_column;
    }
}

}  // namespace

const char* scan_token() {
    const lexer_tables& tables = lexer_automaton();
    int state = 0;
    int remembered = 0;
    std::string lexeme;
    for (;;) {
        int c = getc_unlocked(lexer.lexer_input);
        int accepted = tables.lexer_states[state].token;
        if (c == EOF) {
            int token = accepted ? accepted : remembered;
            return token ? finish_token(token, lexeme) : "";
        }
        if (accepted) remembered = accepted;
        int next = lexer_step(state, c);
        if (next < 0) {
            // The byte that ended the token goes back before it is counted, so whoever reads it
            // next counts it once.
            std::ungetc(c, lexer.lexer_input);
            if (remembered) return finish_token(remembered, lexeme);
            say("[LEXER] Unknown token: %s\n", (lexeme + static_cast<char>(c)).c_str());
            say("        at line %d column %d\n", lexer.lexer_line, lexer.lexer_column);
            return nullptr;
        }
        lexeme.push_back(static_cast<char>(c));
        count_position(c);
        state = next;
    }
}

int lexer_get_byte() {
    int c = getc_unlocked(lexer.lexer_input);
    if (c != EOF) count_position(c);
    return c;
}

// Leaves line and column alone, because the byte is still to be read.
int lexer_peek_byte() {
    int c = getc_unlocked(lexer.lexer_input);
    if (c != EOF) std::ungetc(c, lexer.lexer_input);
    return c;
}

}  // namespace zelko

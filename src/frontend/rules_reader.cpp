#include "frontend/rules_reader.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "frontend/lexer.h"
#include "support/run.h"

namespace zelko {
namespace {

// One token as the reader sees it: its kind name, or null at the end of the
// input (which includes a token the lexer could not read).
struct token {
    const char* kind = nullptr;

    bool at_end() const { return kind == nullptr; }
    bool is(std::string_view k) const { return kind && k == kind; }
    bool is_symbol(std::string_view text) const { return is("SYMBOL") && lexer.token_text == text; }
    bool is_grammar_symbol() const { return is("ID") || is("SYMBOLS") || is("CHARS") || is("ACONTROL"); }
};

int count_newlines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

void syntax_error(const char* kind, const std::string& value, const std::string& expectation) {
    say("[ZELKO] Error in line %d for token '%s' and its value '%s'\n", state.line_number, kind ? kind : "(null)",
        value.c_str());
    say("        => %s\n", expectation.c_str());
    state.error_seen = true;
    if (settings.exit_on_error) zelko_exit(2);
}

class rules_reader {
public:
    rules_reader(std::FILE* gram, std::FILE* sa) : gram_(gram), sa_(sa) {}

    void read_rules() {
        for (;;) {
            token t = next_token();
            if (t.at_end() || t.is("ZONE")) return;
            if (!t.is("ID")) report(t, "Expecting an ID");
            std::string left = lexer.token_text;
            if (settings.verbose) say("[ZELKO] Processing : %s \n", left.c_str());
            t = next_token();
            if (!t.is_symbol(":")) report(t, "Expecting ':'");
            read_alternative(left);
        }
    }

private:
    // "WS" and "COMMENT" are dropped here; all newlines of the section lie in
    // "WS" tokens, so line_number follows the tokens returned.
    token next_token() {
        for (;;) {
            const char* kind = scan_token();
            if (!kind) {
                state.error_seen = true;  // the lexer has reported a character it cannot read
                return {};
            }
            if (!*kind) return {};
            std::string_view k = kind;
            if (k == "COMMENT") continue;
            if (k == "WS") {
                state.line_number += count_newlines(lexer.token_text);
                continue;
            }
            return {kind};
        }
    }

    void report(const token& t, const std::string& expectation) { syntax_error(t.kind, lexer.token_text, expectation); }

    // Reads the alternatives of `left` up to and including the ";".
    void read_alternative(const std::string& left) {
        for (;;) {
            std::fprintf(gram_, "%s ", left.c_str());
            int symbols = 0;
            token t = next_token();
            for (; t.is_grammar_symbol(); t = next_token(), ++symbols)
                std::fprintf(gram_, "%s ", lexer.token_text.c_str());
            if (symbols == 0) std::fputs("EpsiloN", gram_);
            std::fprintf(sa_, "case %d : \n{", state.case_number++);
            if (t.is_symbol("{")) {
                read_action(symbols);
                t = next_token();
            } else {
                std::fprintf(sa_, "sym_value%d[0] = sym_value%d[1];  }\n   break;\n", settings.version, settings.version);
            }
            std::fputc('\n', gram_);
            if (t.is_symbol("|")) continue;
            if (!t.is_symbol(";")) report(t, "Expecting ';'");
            return;
        }
    }

    // Reads one byte of an action; newlines count as lines of the grammar file.
    int get_byte() {
        int c = lexer_get_byte();
        if (c == '\n') ++state.line_number;
        return c;
    }

    void put_byte(int c) { std::fputc(c, sa_); }

    // The C code after "{" up to its matching "}", copied byte for byte except
    // that "$$" and "$<digits>" become elements of the value array. Braces
    // inside literals and comments do not count.
    void read_action(int symbols) {
        int depth = 0;
        for (int c; (c = get_byte()) != EOF;) {
            switch (c) {
            case '"':
            case '\'':
                if (!copy_literal(c)) return;
                break;
            case '/':
                put_byte(c);
                if (lexer_peek_byte() == '/' || lexer_peek_byte() == '*') {
                    if (!copy_comment(get_byte())) return;
                }
                break;
            case '{':
                put_byte(c);
                ++depth;
                break;
            case '}':
                put_byte(c);
                if (depth-- == 0) {
                    std::fputs("\n   break;\n", sa_);
                    return;
                }
                break;
            case '$':
                translate_value(symbols);
                break;
            default:
                put_byte(c);
            }
        }
    }

    // A string or character literal, backslash escapes included. A literal that
    // is still open at the end of its line ends there, so a stray quote cannot
    // swallow the rest of the file. False at end of input.
    bool copy_literal(int quote) {
        put_byte(quote);
        for (;;) {
            int c = get_byte();
            if (c == EOF) return false;
            put_byte(c);
            if (c == quote || c == '\n') return true;
            if (c == '\\') {
                c = get_byte();
                if (c == EOF) return false;
                put_byte(c);
            }
        }
    }

    // The rest of a comment whose first "/" was copied and whose second
    // character is `kind` ("/" or "*"). False at end of input.
    bool copy_comment(int kind) {
        put_byte(kind);
        if (kind == '/') {
            while (lexer_peek_byte() != '\n') {
                int c = get_byte();
                if (c == EOF) return false;
                put_byte(c);
            }
            return true;
        }
        for (int previous = 0;;) {
            int c = get_byte();
            if (c == EOF) return false;
            put_byte(c);
            if (previous == '*' && c == '/') return true;
            previous = c;
        }
    }

    // After a "$": "$$" is the rule's value, "$i" the value of symbol i.
    void translate_value(int symbols) {
        int v = settings.version;
        if (lexer_peek_byte() == '$') {
            get_byte();
            std::fprintf(sa_, "sym_value%d[0] ", v);
            return;
        }
        std::string digits;
        while (lexer_peek_byte() >= '0' && lexer_peek_byte() <= '9') digits.push_back(static_cast<char>(get_byte()));
        if (digits.empty()) {
            put_byte('$');
            return;
        }
        int number = value_number(digits);
        if (number > symbols) syntax_error("RVALUE", digits, "Expecting a value number up to " + std::to_string(symbols));
        std::fprintf(sa_, "sym_value%d[%d] ", v, number);
    }

    // The decimal value of `digits`, held at a bound above any symbol count.
    static int value_number(const std::string& digits) {
        constexpr int bound = 1000000000;
        long long n = 0;
        for (char d : digits) n = std::min<long long>(n * 10 + (d - '0'), bound);
        return static_cast<int>(n);
    }

    std::FILE* gram_;
    std::FILE* sa_;
};

}  // namespace

void read_rules(std::FILE* gram_tmp, std::FILE* sa_tmp) { rules_reader(gram_tmp, sa_tmp).read_rules(); }

}  // namespace zelko

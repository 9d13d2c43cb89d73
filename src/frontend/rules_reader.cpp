#include "frontend/rules_reader.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/lexer.h"
#include "support/line_directive.h"
#include "support/run.h"
#include "support/text_file.h"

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

constexpr const char* epsilon_name = "EpsiloN";

// Appends `v` as "%d" writes it.
void append_number(std::string& out, int v) {
    char digits[12];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

// "case <number> : " and its line end.
void append_case(std::string& out, int number) {
    out += "case ";
    append_number(out, number);
    out += " : \n";
}

int count_newlines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// An action as read: text with the value references left open, since "$i"
// reads another place when the action turns out to stand mid-rule.
struct action_text {
    struct piece {
        std::string text;
        int value = -1;  // >= 0: the reference "$value" ("$$" is 0), placed after `text`
    };
    std::vector<piece> pieces = std::vector<piece>(1);
    bool closed = false;  // read up to its "}" (false: the input ended inside it)
    int line = 0;         // the grammar line of its "{"

    void put(int c) { pieces.back().text.push_back(static_cast<char>(c)); }
    void put(const char* text) { pieces.back().text += text; }
    void refer(int number) {
        pieces.back().value = number;
        pieces.emplace_back();
    }
};

// One alternative as read, written out whole once its end is known.
struct alternative {
    std::vector<std::string> symbols;          // gram.tmp names, "$@k" included
    alternative_lines lines;
    std::vector<action_text> mid_actions;      // one per "$@k" of `symbols`, in order
    std::vector<int> mid_positions;            // how many symbols stand before each
    std::optional<action_text> action;         // the last action, mid-rule or final
    std::optional<prec_annotation> prec;
};

class rules_reader {
public:
    rules_reader(std::FILE* gram, std::FILE* sa) : gram_(gram), sa_(sa) {}

    rule_annotations read_rules() {
        std::optional<std::string> next_left;  // a rule that began without the ";" before it
        for (;;) {
            std::string left;
            if (next_left) {
                left = *next_left;
            } else {
                token t = next_token();
                if (t.at_end() || t.is("ZONE")) {
                    annotations_.quoted_names.assign(quoted_.begin(), quoted_.end());
                    return std::move(annotations_);
                }
                if (!t.is("ID")) report(t, "Expecting an ID");
                left = lexer.token_text;
            }
            if (left == "error" || left == epsilon_name) reserved_name(left);
            if (settings.verbose) say("[ZELKO] Processing : %s \n", left.c_str());
            if (!next_left) {
                token t = next_token();
                if (!t.is_symbol(":")) report(t, "Expecting ':'");
            }
            next_left = read_alternative(left);
        }
    }

private:
    // The next token from the lexer that matters. "WS" and the comments are
    // dropped; all newlines outside actions lie in them, so line_number
    // follows the tokens returned.
    token scan_next() {
        for (;;) {
            const char* kind = scan_token();
            if (!kind) {
                state.error_seen = true;  // the lexer has reported a character it cannot read
                return {};
            }
            if (!*kind) return {};
            std::string_view k = kind;
            if (k == "COMMENT") continue;
            if (k == "WS" || k == "CCOMMENT") {
                state.line_number += count_newlines(lexer.token_text);
                continue;
            }
            if (k == "SYMBOL" && lexer.token_text.starts_with("/*")) {
                // An unterminated comment runs to the end of the input.
                syntax_error(kind, "/*", "Expecting the end of the comment");
                state.line_number += count_newlines(lexer.token_text);
                return {};
            }
            return {kind};
        }
    }

    token next_token() {
        if (!pending_) return scan_next();
        token t = pending_->first;
        lexer.token_text = std::move(pending_->second);
        pending_.reset();
        return t;
    }

    // True when the token after the current one is ":" (which is then taken);
    // otherwise that token waits for the next call of next_token.
    bool colon_follows() {
        std::string current = lexer.token_text;
        token t = scan_next();
        if (t.is_symbol(":")) {
            lexer.token_text = std::move(current);
            return true;
        }
        pending_.emplace(t, std::move(lexer.token_text));
        lexer.token_text = std::move(current);
        return false;
    }

    void report(const token& t, const std::string& expectation) { syntax_error(t.kind, lexer.token_text, expectation); }

    // "EpsiloN" marks an empty alternative in "gram.tmp"; a rule for "error"
    // would be dropped with the error symbol.
    [[noreturn]] static void reserved_name(const std::string& name) {
        say("[ZELKO] Error: the symbol name %s is reserved.\n", name.c_str());
        zelko_exit(2);
    }

    // Reads the alternatives of `left` up to and including the ";". Answers
    // the left side of the next rule when a name and ":" end the rule instead.
    std::optional<std::string> read_alternative(const std::string& left) {
        for (;;) {
            alternative a;
            std::optional<std::string> next_left;
            token t = next_token();
            a.lines.line = state.line_number;
            for (;; t = next_token()) {
                if (t.is_grammar_symbol()) {
                    int line = state.line_number;
                    if (t.is("ID") && colon_follows()) {
                        next_left = lexer.token_text;
                        break;
                    }
                    if (lexer.token_text == epsilon_name) reserved_name(lexer.token_text);
                    settle_mid_action(a);
                    if (!t.is("ID")) quoted_.insert(lexer.token_text);
                    a.symbols.push_back(lexer.token_text);
                    a.lines.symbol_lines.push_back(line);
                } else if (t.is_symbol("{")) {
                    settle_mid_action(a);
                    a.action = read_action(static_cast<int>(a.symbols.size()));
                } else if (t.is("PREC")) {
                    read_prec(a);
                } else {
                    break;
                }
            }
            write_alternative(left, a);
            if (next_left) return next_left;
            if (t.is_symbol("|")) continue;
            if (!t.is_symbol(";")) report(t, "Expecting ';'");
            return std::nullopt;
        }
    }

    // An action with more of its alternative after it stands mid-rule.
    void settle_mid_action(alternative& a) {
        if (!a.action) return;
        a.mid_positions.push_back(static_cast<int>(a.symbols.size()));
        a.lines.symbol_lines.push_back(a.action->line);
        a.mid_actions.push_back(std::move(*a.action));
        a.action.reset();
        a.symbols.push_back("$@" + std::to_string(++mid_rule_count_));
    }

    // After "%prec": the symbol whose precedence the alternative takes.
    void read_prec(alternative& a) {
        if (a.prec) report(token{"PREC"}, "Expecting one %prec in an alternative");
        token t = next_token();
        if (!t.is_grammar_symbol()) {
            report(t, "Expecting a symbol after %prec");
            if (t.is_symbol("|") || t.is_symbol(";") || t.is_symbol("{")) pending_.emplace(t, lexer.token_text);
            return;
        }
        a.prec = prec_annotation{0, t.kind, lexer.token_text, state.line_number};
    }

    // A name of a rule line and the space after it (up to a NUL byte, as "%s " writes it).
    void add_word(const std::string& name) {
        gram_text_.append(std::string_view(name.c_str()));
        gram_text_ += ' ';
    }

    // The lines of an alternative and its action cases are gathered and
    // written to each file at once (many small writes cost more than the text).
    void write_alternative(const std::string& left, alternative& a) {
        gram_text_.clear();
        sa_text_.clear();
        add_word(left);
        for (const std::string& s : a.symbols) add_word(s);
        if (a.symbols.empty()) {
            gram_text_ += "EpsiloN";
            a.lines.symbol_lines.push_back(a.lines.line);
        }
        gram_text_ += '\n';
        for (std::size_t m = 0; m < a.mid_actions.size(); ++m) {
            gram_text_.append(std::string_view(a.symbols[static_cast<std::size_t>(a.mid_positions[m])].c_str()));
            gram_text_ += " EpsiloN\n";
        }
        annotations_.lines.push_back(std::move(a.lines));
        for (const action_text& mid : a.mid_actions) annotations_.lines.push_back({mid.line, {mid.line}});

        int number = state.case_number++;
        state.bare_cases.push_back(!a.action);
        // With packed tables the parser gives $$ the value of $1 itself.
        if (a.action || !settings.packed_tables) append_case(sa_text_, number);
        if (a.action)
            add_action(*a.action, -1);
        else if (!settings.packed_tables)
            add_default_action();
        for (std::size_t m = 0; m < a.mid_actions.size(); ++m) {
            state.bare_cases.push_back(0);
            append_case(sa_text_, state.case_number++);
            add_action(a.mid_actions[m], a.mid_positions[m]);
        }
        if (a.prec) {
            a.prec->case_number = number;
            annotations_.precedences.push_back(std::move(*a.prec));
        }
        write_text(gram_, gram_text_);
        write_text(sa_, sa_text_);
    }

    // "$$ = $1" of an alternative without an action.
    void add_default_action() {
        sa_text_ += "{sym_value";
        append_number(sa_text_, settings.version);
        sa_text_ += "[0] = sym_value";
        append_number(sa_text_, settings.version);
        sa_text_ += "[1];  }\n   break;\n";
    }

    // `before` is the number of symbols before a mid-rule action (-1 for the
    // final action): its "$i" are values below its own empty rule's. With -l
    // a directive names the grammar line of the "{" before it, and one back
    // to the output's own lines (numbered by the assembly) follows its "}".
    void add_action(const action_text& action, int before) {
        if (settings.direct_code && !settings.line_directives) keep_inline_action(action, before);
        int v = settings.version;
        std::string& out = sa_text_;
        if (settings.line_directives) out += line_directive(action.line, state.grammar_name);
        out += '{';
        for (const action_text::piece& p : action.pieces) {
            out += p.text;
            if (p.value < 0) continue;
            if (before < 0 || p.value == 0) {
                out += "sym_value";
                append_number(out, v);
                out += '[';
                append_number(out, p.value);
                out += "] ";
            } else {
                out += "ZELKO_VALUE_BELOW(";
                append_number(out, before - p.value + 1);
                out += ") ";
            }
        }
        if (!action.closed) return;
        out += '\n';
        if (settings.line_directives) out += output_line_marker;
        out += "   break;\n";
    }

    // The action of the case being written as the direct-coded parse function
    // carries it: its values are that function's pointers, not the array's.
    void keep_inline_action(const action_text& action, int before) {
        const auto number = static_cast<std::size_t>(state.case_number - 1);
        if (state.inline_actions.size() <= number) state.inline_actions.resize(number + 1);
        if (!action.closed) return;
        std::string text(1, '{');
        for (const action_text::piece& p : action.pieces) {
            text += p.text;
            if (p.value < 0) continue;
            if (before < 0 || p.value == 0)
                text += "zelko_v" + std::to_string(p.value) + " ";
            else
                text += "ZELKO_VALUE_BELOW(" + std::to_string(before - p.value + 1) + ") ";
        }
        state.inline_actions[number] = std::move(text);
    }

    // Reads one byte of an action; newlines count as lines of the grammar file.
    int get_byte() {
        int c = lexer_get_byte();
        if (c == '\n') ++state.line_number;
        return c;
    }

    // The C code after "{" up to its matching "}", kept byte for byte except
    // that "$$" and "$<digits>" become references to values. Braces inside
    // literals and comments do not count.
    action_text read_action(int symbols) {
        action_text out;
        out.line = state.line_number;
        int depth = 0;
        for (int c; (c = get_byte()) != EOF;) {
            switch (c) {
            case '"':
            case '\'':
                if (!copy_literal(out, c)) return out;
                break;
            case '/':
                out.put(c);
                if (lexer_peek_byte() == '/' || lexer_peek_byte() == '*') {
                    if (!copy_comment(out, get_byte())) return out;
                }
                break;
            case '{':
                out.put(c);
                ++depth;
                break;
            case '}':
                out.put(c);
                if (depth-- == 0) {
                    out.closed = true;
                    return out;
                }
                break;
            case '$':
                translate_value(out, symbols);
                break;
            default:
                out.put(c);
            }
        }
        return out;
    }

    // A string or character literal, backslash escapes included. A literal that
    // is still open at the end of its line ends there, so a stray quote cannot
    // swallow the rest of the file. False at end of input.
    bool copy_literal(action_text& out, int quote) {
        out.put(quote);
        for (;;) {
            int c = get_byte();
            if (c == EOF) return false;
            out.put(c);
            if (c == quote || c == '\n') return true;
            if (c == '\\') {
                c = get_byte();
                if (c == EOF) return false;
                out.put(c);
            }
        }
    }

    // The rest of a comment whose first "/" was copied and whose second
    // character is `kind` ("/" or "*"). False at end of input.
    bool copy_comment(action_text& out, int kind) {
        out.put(kind);
        if (kind == '/') {
            while (lexer_peek_byte() != '\n') {
                int c = get_byte();
                if (c == EOF) return false;
                out.put(c);
            }
            return true;
        }
        for (int previous = 0;;) {
            int c = get_byte();
            if (c == EOF) return false;
            out.put(c);
            if (previous == '*' && c == '/') return true;
            previous = c;
        }
    }

    // After a "$": "$$" is the rule's value, "$i" the value of symbol i.
    void translate_value(action_text& out, int symbols) {
        if (lexer_peek_byte() == '$') {
            get_byte();
            out.refer(0);
            return;
        }
        if (lexer_peek_byte() == '-' || lexer_peek_byte() == '<') {
            not_a_value_number(out, symbols);
            return;
        }
        std::string digits;
        while (lexer_peek_byte() >= '0' && lexer_peek_byte() <= '9') digits.push_back(static_cast<char>(get_byte()));
        if (digits.empty()) {
            out.put('$');
            return;
        }
        int number = value_number(digits);
        if (number == 0) syntax_error("RVALUE", digits, "Expecting a value number from 1 to " + std::to_string(symbols));
        if (number > symbols) syntax_error("RVALUE", digits, "Expecting a value number up to " + std::to_string(symbols));
        out.refer(number);
    }

    // "$-1" (a value below the rule) and "$<type>1" (a typed value) have no
    // meaning here; the report names what followed the "$" as the lexer reads it.
    void not_a_value_number(action_text& out, int symbols) {
        std::string found(1, static_cast<char>(get_byte()));
        const char* kind = "SYMBOL";
        if (found == "-" && lexer_peek_byte() >= '0' && lexer_peek_byte() <= '9') {
            kind = "NUMBER";
            while (lexer_peek_byte() >= '0' && lexer_peek_byte() <= '9') found.push_back(static_cast<char>(get_byte()));
        }
        syntax_error(kind, found, "Expecting a value number from 1 to " + std::to_string(symbols));
        out.put('$');
        out.put(found.c_str());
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
    std::string gram_text_, sa_text_;  // the text of the alternative being written
    std::optional<std::pair<token, std::string>> pending_;  // a token read ahead, with its text
    int mid_rule_count_ = 0;
    rule_annotations annotations_;
    std::set<std::string> quoted_;
};

}  // namespace

void syntax_error(const char* kind, const std::string& value, const std::string& expectation) {
    say("[ZELKO] Error in line %d for token '%s' and its value '%s'\n", state.line_number, kind ? kind : "(null)",
        value.c_str());
    say("        => %s\n", expectation.c_str());
    state.error_seen = true;
    if (settings.exit_on_error) zelko_exit(2);
}

rule_annotations read_rules(std::FILE* gram_tmp, std::FILE* sa_tmp) { return rules_reader(gram_tmp, sa_tmp).read_rules(); }

}  // namespace zelko

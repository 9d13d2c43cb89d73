/*
 * Turns a grammar file into the two texts the grammar build takes. The file is cut at lines that
 * start with "%%": the text before the first is dropped, the section after it is returned
 * unchanged as precedence text, and the next goes through a tokenizer and a small state machine
 * that writes one line per alternative. The rules section must be free of actions, as the
 * tokenizer has no notion of braces.
 */
#include "grammar_file_split.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "test_support.h"

namespace zelko::test {
namespace {

bool is_punctuation(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }
bool is_id_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Tokens of a rules section without actions: names, and ':' '|' ';' as themselves.
class rule_tokens {
public:
    explicit rule_tokens(std::string text) : text_(std::move(text)) {}

    // False at the end; `name` true when the token is a grammar symbol.
    bool next(std::string& token, bool& name) {
        skip_blanks_and_comments();
        if (at_ >= text_.size()) return false;
        char c = text_[at_];
        name = true;
        if (std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t begin = at_;
            while (at_ < text_.size() && is_id_char(text_[at_])) ++at_;
            token = text_.substr(begin, at_ - begin);
        } else if (c == '\'' && quoted(token)) {
        } else {
            // Also reached when quoted() fails. That leaves at_ on the quote, so the quote is
            // consumed here as a single character and the scan moves on.
            name = false;
            token = std::string(1, c);
            ++at_;
        }
        return true;
    }

private:
    void skip_blanks_and_comments() {
        while (at_ < text_.size()) {
            if (std::isspace(static_cast<unsigned char>(text_[at_]))) {
                ++at_;
            } else if (text_.compare(at_, 2, "//") == 0) {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else {
                return;
            }
        }
    }

    // A quoted letter run, control escape or punctuation run, longest match.
    bool quoted(std::string& token) {
        std::size_t inner = at_ + 1;
        // Compares the source spelling, a quote, a backslash, a letter and a quote, not the
        // control character itself.
        if (text_.compare(at_, 4, "'\\n'") == 0 || text_.compare(at_, 4, "'\\r'") == 0 ||
            text_.compare(at_, 4, "'\\t'") == 0) {
            char k = text_[at_ + 2];
            token = k == 'n' ? "_NEWLINE_" : k == 'r' ? "_CR_" : "_TAB_";
            at_ += 4;
            return true;
        }
        std::size_t end = inner;
        bool letters = inner < text_.size() && std::isalnum(static_cast<unsigned char>(text_[inner]));
        while (end < text_.size() && (letters ? std::isalnum(static_cast<unsigned char>(text_[end])) != 0
                                              : is_punctuation(text_[end])))
            ++end;
        // The quote is punctuation too, so a punctuation run swallows the closing one and the last
        // quote inside the run is looked up. For '+=' the run is +=' and the token +=; for ''' the
        // token is a single quote.
        std::size_t close = letters ? end : text_.rfind('\'', end - 1);
        // An empty pair of quotes gives close == inner and is refused, with at_ and token
        // untouched.
        if (close == std::string::npos || close <= inner || close >= text_.size() || text_[close] != '\'')
            return false;
        token = text_.substr(inner, close - inner);
        at_ = close + 1;
        return true;
    }

    std::string text_;
    std::size_t at_ = 0;
};

// For example, "e : e '+' t | t ;" becomes the lines "e e + t " and "e t ".
std::string rule_lines(const std::string& rules) {
    rule_tokens tokens(rules);
    std::string out, token, left;
    std::vector<std::string> alternative;
    bool name = false;
    enum { want_left, want_colon, in_rule } where = want_left;
    auto end_alternative = [&] {
        out += left + " ";
        // An alternative without symbols is spelled out as the empty symbol, directly followed by
        // the newline.
        if (alternative.empty()) out += "EpsiloN";
        for (const std::string& s : alternative) out += s + " ";
        out += "\n";
        alternative.clear();
    };
    while (tokens.next(token, name)) {
        if (where == want_left) {
            left = token;
            where = want_colon;
        } else if (where == want_colon) {
            where = in_rule;
        } else if (name) {
            // Other punctuation inside a rule matches no branch and is dropped.
            alternative.push_back(token);
        } else if (token == "|" || token == ";") {
            // An alternative is written only at '|' or ';', so the last rule needs its semicolon.
            // After '|' the state stays in_rule and the left side is reused.
            end_alternative();
            if (token == ";") where = want_left;
        }
    }
    return out;
}

}  // namespace

split_grammar split_grammar_file(const std::string& path) {
    std::istringstream in(read_file(path));
    std::string line, sections[3];
    int section = 0;
    // A third "%%" raises section to 3, and the loop ends before that index could reach past the
    // array.
    while (std::getline(in, line) && section < 3) {
        if (line.starts_with("%%")) {
            ++section;
            continue;
        }
        if (section > 0) sections[section] += line + "\n";
    }
    return {sections[1], rule_lines(sections[2])};
}

}  // namespace zelko::test

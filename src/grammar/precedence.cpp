#include <cstring>
#include <unordered_map>

#include "frontend/lexer.h"
#include "frontend/rules_reader.h"
#include "grammar/analysis.h"
#include "support/run.h"
#include "support/safe_file.h"
#include "support/text_file.h"

namespace zelko {
namespace {

// A line break in white space starts the next precedence level; a line that
// ends in blanks does not (the run then starts with the blank).
bool starts_new_line(const std::string& ws) {
    return ws.starts_with('\n') || ws.starts_with("\r\n");
}

// Reattaches the lexer's previous input when the declarations are read.
class lexer_attachment {
public:
    explicit lexer_attachment(std::FILE* in) : previous_(lexer.lexer_input) { attach_lexer(in); }
    ~lexer_attachment() { attach_lexer(previous_); }
    lexer_attachment(const lexer_attachment&) = delete;
    lexer_attachment& operator=(const lexer_attachment&) = delete;

private:
    std::FILE* previous_;
};

struct declared_precedence {
    int prec;
    int assoc;
};

class declaration_reader {
public:
    explicit declaration_reader(grammar& g) : g_(g) {
        for (symbol* s : g.symbols) by_name_.try_emplace(s->name, s);
    }

    // Every declared name, a symbol of the grammar or not ("%prec" may name either).
    const std::unordered_map<std::string, declared_precedence>& declared() const { return declared_; }

    // A character the lexer cannot read (it has reported it) is an error of
    // the run, as in the rules: the declarations after it would be lost.
    void read(std::FILE* in) {
        lexer_attachment attached(in);
        const char* kind;
        while ((kind = scan_token()) && *kind) take(kind);
        if (!kind) state.error_seen = true;
        if (expected_count_) declaration_error();  // "%expect" without its number
    }

private:
    void take(const char* kind) {
        if (!std::strcmp(kind, "COMMENT") || !std::strcmp(kind, "CCOMMENT")) return;
        if (!std::strcmp(kind, "WS")) {
            if (starts_new_line(lexer.token_text)) ++level_;
        } else if (expected_count_) {
            take_expected_count(kind);
        } else if (!std::strcmp(kind, "EXPECT") && lexer.token_text == "%expect") {
            expected_count_ = &g_.expected_shift_reduce;
        } else if (!std::strcmp(kind, "EXPECTRR")) {
            expected_count_ = &g_.expected_reduce_reduce;
        } else if (!std::strcmp(kind, "ASCNONASSOC")) {
            assoc_ = assoc_nonassoc;
        } else if (!std::strcmp(kind, "ASCLEFT")) {
            assoc_ = assoc_left;
        } else if (!std::strcmp(kind, "ASCRIGHT")) {
            assoc_ = assoc_right;
        } else if (!std::strcmp(kind, "ASCNONE")) {
            assoc_ = assoc_none;
        } else if (!std::strcmp(kind, "ID") || !std::strcmp(kind, "SYMBOLS") || !std::strcmp(kind, "ACONTROL")) {
            declare(lexer.token_text);
        } else {
            declaration_error();
        }
    }

    [[noreturn]] static void declaration_error() {
        say("[ZELKO] Error in precedence and associativity declaration.\n");
        zelko_exit(1);
    }

    // The number after "%expect" or "%expect-rr": digits only.
    void take_expected_count(const char* kind) {
        const std::string& digits = lexer.token_text;
        if (std::strcmp(kind, "NUMBER") || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            declaration_error();
        *expected_count_ = std::stoi(digits);
        expected_count_ = nullptr;
    }

    void declare(const std::string& name) {
        declared_[name] = {level_, assoc_};
        auto s = by_name_.find(name);
        if (s == by_name_.end()) return;
        s->second->prec = level_;
        s->second->assoc = assoc_;
    }

    grammar& g_;
    std::unordered_map<std::string, symbol*> by_name_;
    std::unordered_map<std::string, declared_precedence> declared_;
    int level_ = 1;
    int assoc_ = assoc_none;
    int* expected_count_ = nullptr;  // waiting for the number of "%expect" or "%expect-rr"
};

// A "%prec" must name a declared symbol: a syntax error of the rules at the
// line of the name. Ends the run with status 2 when one does not.
void check_prec_names(const std::vector<prec_annotation>& precs,
                      const std::unordered_map<std::string, declared_precedence>& declared) {
    int line = state.line_number;
    bool undeclared = false;
    for (const prec_annotation& p : precs) {
        if (declared.contains(p.name)) continue;
        state.line_number = p.line;
        undeclared = true;
        syntax_error(p.kind.c_str(), p.name, "Expecting a symbol declared in the precedence section");
    }
    state.line_number = line;
    if (undeclared) zelko_exit(2);
}

// A rule binds like the symbol its "%prec" names, otherwise like its last
// terminal; a rule with neither keeps none.
void give_rules_precedence(grammar& g, const std::vector<prec_annotation>& precs,
                           const std::unordered_map<std::string, declared_precedence>& declared) {
    std::unordered_map<int, const declared_precedence*> by_case;
    for (const prec_annotation& p : precs) by_case[p.case_number] = &declared.at(p.name);
    for (prod_rule* r : g.prod_rules) {
        if (auto p = by_case.find(r->case_number); p != by_case.end()) {
            r->prec = p->second->prec;
            r->assoc = p->second->assoc;
            continue;
        }
        for (auto x = r->rhs.rbegin(); x != r->rhs.rend(); ++x)
            if ((*x)->kind == terminal) {
                r->prec = (*x)->prec;
                r->assoc = (*x)->assoc;
                break;
            }
    }
}

}  // namespace

bool read_precedence(grammar& g, const char* prec_file_name, const std::vector<prec_annotation>& precs) {
    file_ptr in = open_own_file(prec_file_name, "r");
    if (!in) {
        say("[ZELKO] Error: open %s file failed.\n", prec_file_name);
        return false;
    }
    declaration_reader reader(g);
    reader.read(in.get());
    in.reset();
    if (state.error_seen) zelko_exit(2);
    check_prec_names(precs, reader.declared());
    give_rules_precedence(g, precs, reader.declared());
    return true;
}

}  // namespace zelko

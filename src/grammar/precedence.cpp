#include <cstring>
#include <unordered_map>

#include "frontend/lexer.h"
#include "grammar/analysis.h"
#include "support/run.h"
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

class declaration_reader {
public:
    explicit declaration_reader(grammar& g) {
        for (symbol* s : g.symbols) by_name_.try_emplace(s->name, s);
    }

    void read(std::FILE* in) {
        lexer_attachment attached(in);
        while (const char* kind = scan_token()) {
            if (!*kind) return;
            take(kind);
        }
    }

private:
    void take(const char* kind) {
        if (!std::strcmp(kind, "COMMENT")) return;
        if (!std::strcmp(kind, "WS")) {
            if (starts_new_line(lexer.token_text)) ++level_;
        } else if (!std::strcmp(kind, "ASCLEFT")) {
            assoc_ = assoc_left;
        } else if (!std::strcmp(kind, "ASCRIGHT")) {
            assoc_ = assoc_right;
        } else if (!std::strcmp(kind, "ASCNONE")) {
            assoc_ = assoc_none;
        } else if (!std::strcmp(kind, "ID") || !std::strcmp(kind, "SYMBOLS") || !std::strcmp(kind, "ACONTROL")) {
            declare(lexer.token_text);
        } else {
            say("[ZELKO] Error in precedence and associativity declaration.\n");
            zelko_exit(1);
        }
    }

    // Names that are not symbols of the grammar are ignored.
    void declare(const std::string& name) {
        auto s = by_name_.find(name);
        if (s == by_name_.end()) return;
        s->second->prec = level_;
        s->second->assoc = assoc_;
    }

    std::unordered_map<std::string, symbol*> by_name_;
    int level_ = 1;
    int assoc_ = assoc_none;
};

// A rule binds like its last terminal; a rule without terminals keeps none.
void give_rules_precedence(grammar& g) {
    for (prod_rule* r : g.prod_rules)
        for (auto x = r->rhs.rbegin(); x != r->rhs.rend(); ++x)
            if ((*x)->kind == terminal) {
                r->prec = (*x)->prec;
                r->assoc = (*x)->assoc;
                break;
            }
}

}  // namespace

bool read_precedence(grammar& g, const char* prec_file_name) {
    file_ptr in = open_file(prec_file_name, "r");
    if (!in) {
        say("[ZELKO] Error: open %s file failed.\n", prec_file_name);
        return false;
    }
    declaration_reader(g).read(in.get());
    in.reset();
    give_rules_precedence(g);
    return true;
}

}  // namespace zelko

// The analysed grammar: numbered symbols and production rules with nullability,
// FIRST, FOLLOW, empty-rule pairs and precedence.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/rules_reader.h"
#include "support/ordered_set.h"

namespace zelko {

struct symbol;
struct prod_rule;

enum symbol_kind : int { terminal = 1, non_terminal = 2 };
// assoc_nonassoc ("%nonassoc") turns a conflict at equal precedence into an error entry.
enum associativity : int { assoc_none = 0, assoc_left = 1, assoc_right = 2, assoc_nonassoc = 3 };

// Sets of symbols are sets by name: every distinct name has one `name_id`.
struct name_key {
    std::size_t operator()(const symbol* s) const;
};
using symbol_set = ordered_set<const symbol*, name_key>;

// A non-terminal with an empty rule that can stand first in a derivation, and the
// look-ahead symbols under which that empty rule may be reduced (shared list).
struct epsilon_pair {
    const symbol* key;
    const symbol_set* nu;
};

struct symbol {
    std::string name;
    int name_id = 0;            // equal names, equal ids
    int number = 0;             // position in grammar::symbols after renumbering
    int kind = terminal;
    int epsilon_rule = -1;      // -1 not nullable, >0 own empty rule, 0 nullable through others
    std::vector<epsilon_pair> epsilon_symbols;
    int prec = 0;
    int assoc = assoc_none;
    std::vector<prod_rule*> prod_rules;  // rules with this left side, in rule order
    symbol_set first;
    symbol_set follow;
    bool in_list = false;       // still in grammar::symbols ("error" and the old "EpsiloN" are not)
    int terminal_index = -1;    // dense index among the terminals of the list, for bitsets
    bool quoted = false;        // written quoted somewhere in the rules
};

inline std::size_t name_key::operator()(const symbol* s) const { return static_cast<std::size_t>(s->name_id); }

struct prod_rule {
    int prec = 0;
    int assoc = assoc_none;
    symbol* lhs = nullptr;
    std::vector<symbol*> rhs;   // an empty alternative holds the one symbol "EpsiloN"
    int number = 0;
    int case_number = 0;        // semantic-action case of its gram.tmp line (-1 for rule 0)
    int line = 0;               // grammar-file line of the alternative (0: not known)
    std::vector<int> rhs_lines; // grammar-file line of each right-hand symbol (empty: not known)
    bool is_empty_rule() const;  // its left side's own epsilon rule
};

struct grammar {
    std::string epsilon_name = "EpsiloN";
    std::string error_name = "error";
    symbol* end_marker = nullptr;         // "I_REM"
    symbol* epsilon = nullptr;            // the empty symbol at the end of the list
    symbol* old_epsilon = nullptr;        // the empty symbol the rules refer to (out of the list), or null
    symbol* error_symbol = nullptr;       // "error" (out of the list), or null when no rule uses it
    std::vector<symbol*> symbols;         // numbering order: Start, left sides, terminals, I_REM, EpsiloN
    std::vector<prod_rule*> prod_rules;   // rule 0 is Start -> first left side
    bool dropped_duplicate = false;       // a duplicate rule was ignored: rule numbers differ from case numbers
    int terminal_count = 0;               // terminals in `symbols` (those with a terminal_index)
    int expected_shift_reduce = -1;       // "%expect N", -1 without one
    int expected_reduce_reduce = -1;      // "%expect-rr N", -1 without one

    std::vector<std::unique_ptr<symbol>> symbol_store;
    std::vector<std::unique_ptr<prod_rule>> rule_store;
    std::vector<std::string> names;       // name_id -> name
};

// Parts of the grammar that take part in no parse, and likely misspellings.
struct useless_parts {
    struct misspelling {
        const symbol* terminal;  // an unquoted name without a rule
        const symbol* meant;     // the non-terminal whose name is closest
        int line;                // first use of the terminal
    };
    std::vector<const symbol*> no_sentence;         // non-terminals that derive no sentence, in list order
    std::vector<const symbol*> unreachable;         // non-terminals the start symbol cannot reach, in list order
    std::vector<misspelling> misspellings;          // in list order of the terminals
    std::vector<bool> rule_useful;                  // by rule number: reachable and deriving a sentence
};

// The user's start symbol: the right side of rule 0.
const symbol* start_symbol(const grammar& g);

// Misspellings are looked for by walking all pairs of terminal and left-side
// names, or, when there are more than `walked_pairs` pairs, by looking up the
// left sides that share a string of two deletions with the terminal (the same
// answers).
useless_parts find_useless_parts(const grammar& g, std::size_t walked_pairs = std::size_t{1} << 22);

// A mid-rule action's non-terminal ("$@k"), which the user never wrote.
bool is_mid_rule_symbol(const symbol& s);

// Either empty symbol: the one in the list or the one the rules refer to.
inline bool is_epsilon(const grammar& g, const symbol* s) { return s == g.epsilon || s == g.old_epsilon; }

// Builds the grammar from the rule lines of `gram_file_name`, the precedence
// declarations of `prec_file_name` and the "%prec" of the rules. Fatal errors
// end the run through zelko_exit.
std::unique_ptr<grammar> build_grammar(const char* gram_file_name, const char* prec_file_name,
                                       const rule_annotations& annotations = {});

}  // namespace zelko

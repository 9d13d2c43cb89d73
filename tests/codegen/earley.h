// An Earley recogniser for the language tests: decides membership straight
// from the grammar's rules, independently of the generated tables.
#pragma once

#include <string>
#include <vector>

namespace zelko::test {

struct cfg_rule {
    std::string lhs;
    std::vector<std::string> rhs;  // empty for an empty alternative
};

struct cfg {
    std::vector<cfg_rule> rules;  // the first rule's left side is the start symbol
    bool is_nonterminal(const std::string& name) const;
    std::vector<std::string> terminals() const;  // in order of first use
};

// Reads rules written as in a grammar file's rules section, without actions:
// "s : a b | ; b : 'x' ;" (a quoted character stands for itself).
cfg parse_cfg(const std::string& rules_text);

bool earley_accepts(const cfg& grammar, const std::vector<std::string>& tokens);

}  // namespace zelko::test

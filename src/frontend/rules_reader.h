// Reader of the translation rules: one gram.tmp line and one sa.tmp case per alternative.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zelko {

// A "%prec" in an alternative: the alternative (by its semantic-action case,
// which is also its gram.tmp line) takes the precedence of `name`, which the
// precedence declarations must name.
struct prec_annotation {
    int case_number;
    std::string kind;  // the token kind `name` was written as
    std::string name;
    int line;          // grammar-file line of `name`
};

// Where one alternative (one gram.tmp line) stands in the grammar file.
struct alternative_lines {
    int line = 0;                   // its first token ("|" or ";" when it is empty)
    std::vector<int> symbol_lines;  // per right-hand name of its gram.tmp line
};

// What the rules say beyond the rule lines and the actions.
struct rule_annotations {
    std::vector<prec_annotation> precedences;
    std::vector<alternative_lines> lines;  // per gram.tmp line
    std::vector<std::string> quoted_names; // names written quoted somewhere, sorted, once each
};

// Reads rules from the attached lexer until "%%" or end of input.
//
// An action followed by more symbols or actions of its alternative (a
// mid-rule action) becomes the action of a fresh non-terminal "$@k" (k counts
// from 1 over the section) with one empty alternative. "$@k" stands where the
// action stood; its rule line and case come right after those of the
// alternative that holds it, in the order of the actions.
rule_annotations read_rules(std::FILE* gram_tmp, std::FILE* sa_tmp);

// Writes the syntax error report for a token of `kind` (null at end of input)
// and `value`; ends the run with status 2 under -e.
void syntax_error(const char* kind, const std::string& value, const std::string& expectation);

}  // namespace zelko

/*
 * Turns rules text into a list of rules and decides whether a token sequence belongs to their
 * language. A symbol counts as a nonterminal when it stands on the left side of some rule, so
 * nothing is declared apart from the rules. The recogniser first finds the nullable symbols, then
 * fills one item set per token position from left to right; each set grows while it is being
 * walked, and the last one holds the answer.
 */
#include "earley.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace zelko::test {

bool cfg::is_nonterminal(const std::string& name) const {
    return std::any_of(rules.begin(), rules.end(), [&](const cfg_rule& r) { return r.lhs == name; });
}

std::vector<std::string> cfg::terminals() const {
    std::vector<std::string> found;
    for (const auto& r : rules)
        for (const auto& s : r.rhs)
            if (!is_nonterminal(s) && std::find(found.begin(), found.end(), s) == found.end())
                found.push_back(s);
    return found;
}

namespace {

// A quoted character names the symbol of that character; the three quoted
// escapes name the symbols that the grammar-file lexer makes of them.
std::string unquoted(const std::string& word) {
    // An empty pair of quotes is too short and stays as it is; 'x' becomes x, so the quoted and
    // the bare form are one symbol.
    if (word.size() < 3 || word.front() != '\'' || word.back() != '\'') return word;
    std::string inner = word.substr(1, word.size() - 2);
    if (inner == "\\n") return "_NEWLINE_";
    if (inner == "\\r") return "_CR_";
    if (inner == "\\t") return "_TAB_";
    return inner;
}

}  // namespace

cfg parse_cfg(const std::string& text) {
    cfg g;
    std::istringstream in(text);
    std::string word, lhs;
    enum { want_lhs, want_colon, in_rhs } at = want_lhs;
    cfg_rule current;
    while (in >> word) {
        if (at == want_lhs) {
            lhs = word;
            at = want_colon;
        } else if (at == want_colon) {
            if (word != ":") throw std::runtime_error("expected ':' after " + lhs);
            current = {lhs, {}};
            at = in_rhs;
        } else if (word == "|" || word == ";") {
            // The alternative is stored even when no symbol was read, so "s : a | ;" gives two
            // rules for s, the second with an empty right side.
            g.rules.push_back(current);
            current = {lhs, {}};
            if (word == ";") at = want_lhs;
        } else {
            current.rhs.push_back(unquoted(word));
        }
    }
    if (at != want_lhs) throw std::runtime_error("rules text ends inside a rule");
    return g;
}

namespace {

// The rule's index, how many of its right-side symbols are matched, and the set where the match
// began: after the first token, rule 0 "s : a b" is {0, 1, 0} in set 1.
struct earley_item {
    std::size_t rule;
    std::size_t dot;
    std::size_t origin;
    bool operator<(const earley_item& o) const {
        return std::tie(rule, dot, origin) < std::tie(o.rule, o.dot, o.origin);
    }
};

std::set<std::string> nullable_symbols(const cfg& g) {
    std::set<std::string> nullable;
    // Passes repeat until one adds nothing, because a rule may need a symbol that only a later
    // rule makes nullable. An empty right side passes all_of at once, which starts the set off.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& r : g.rules)
            if (!nullable.count(r.lhs) &&
                std::all_of(r.rhs.begin(), r.rhs.end(), [&](const std::string& s) { return nullable.count(s) > 0; }))
                changed = nullable.insert(r.lhs).second || changed;
    }
    return nullable;
}

// One Earley set with its work list; items are added once.
struct earley_set {
    std::set<earley_item> seen;
    std::vector<earley_item> items;
    void add(const earley_item& item) {
        // Dropping repeats is what lets a left-recursive rule such as "s : s a" finish, since it
        // predicts itself in the same set.
        if (seen.insert(item).second) items.push_back(item);
    }
};

}  // namespace

bool earley_accepts(const cfg& g, const std::vector<std::string>& tokens) {
    if (g.rules.empty()) return false;
    const std::string& start = g.rules[0].lhs;
    const auto nullable = nullable_symbols(g);
    std::vector<earley_set> sets(tokens.size() + 1);
    for (std::size_t r = 0; r < g.rules.size(); ++r)
        if (g.rules[r].lhs == start) sets[0].add({r, 0, 0});
    for (std::size_t k = 0; k <= tokens.size(); ++k) {
        for (std::size_t i = 0; i < sets[k].items.size(); ++i) {
            // Copied, because add may move the vector's items while this one is still in use.
            earley_item item = sets[k].items[i];
            const cfg_rule& rule = g.rules[item.rule];
            if (item.dot == rule.rhs.size()) {  // complete: advance the items waiting for its left side
                for (std::size_t j = 0; j < sets[item.origin].items.size(); ++j) {
                    earley_item waiting = sets[item.origin].items[j];
                    const auto& wr = g.rules[waiting.rule].rhs;
                    if (waiting.dot < wr.size() && wr[waiting.dot] == rule.lhs)
                        sets[k].add({waiting.rule, waiting.dot + 1, waiting.origin});
                }
                continue;
            }
            const std::string& next = rule.rhs[item.dot];
            if (g.is_nonterminal(next)) {
                for (std::size_t r = 0; r < g.rules.size(); ++r)
                    if (g.rules[r].lhs == next) sets[k].add({r, 0, k});
                // A nullable symbol may be skipped at once (its empty completion
                // happened in this very set and would be missed otherwise).
                if (nullable.count(next)) sets[k].add({item.rule, item.dot + 1, item.origin});
            } else if (k < tokens.size() && tokens[k] == next) {
                sets[k + 1].add({item.rule, item.dot + 1, item.origin});
            }
        }
    }
    // With no tokens this is set 0, so the empty sequence passes only when the start symbol is
    // nullable.
    for (const auto& item : sets[tokens.size()].items)
        if (item.origin == 0 && g.rules[item.rule].lhs == start && item.dot == g.rules[item.rule].rhs.size())
            return true;
    return false;
}

}  // namespace zelko::test

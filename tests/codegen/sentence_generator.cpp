/*
 * Derives a random sentence by expanding the start symbol recursively. The height of each
 * non-terminal's lowest tree is computed first, and rules are then drawn at random while the depth
 * lasts. After that the rule of least height is taken, which brings every branch to its end.
 */
#include "sentence_generator.h"

#include <algorithm>
#include <climits>
#include <map>
#include <stdexcept>

namespace zelko::test {
namespace {

bool uses_any(const cfg_rule& rule, const std::vector<std::string>& avoid) {
    return std::any_of(rule.rhs.begin(), rule.rhs.end(),
                       [&](const std::string& s) { return std::find(avoid.begin(), avoid.end(), s) != avoid.end(); });
}

// Height of a rule's lowest derivation tree, from the heights of its symbols
// (terminals 0); LONG_MAX while a symbol derives no terminal string yet.
long rule_height(const cfg_rule& r, const std::map<std::string, long>& heights) {
    // An empty rule or one of terminals only has height 1; e : e '+' e has 2 once e has 1.
    long height = 1;
    for (const auto& s : r.rhs) {
        auto found = heights.find(s);
        long part = found == heights.end() ? 0 : found->second;
        if (part == LONG_MAX) return LONG_MAX;
        height = std::max(height, part + 1);
    }
    return height;
}

// Height of the lowest derivation tree of each non-terminal: taking the
// alternative of least height always ends, unlike the shortest alternative.
std::map<std::string, long> lowest_heights(const cfg& g, const std::vector<std::string>& avoid) {
    std::map<std::string, long> best;
    // Every left side gets an entry before the passes start, so a symbol that is not in the map is
    // a terminal.
    for (const auto& r : g.rules) best[r.lhs] = LONG_MAX;
    // Repeats until a pass lowers nothing. With line : e '\n' listed before e : x, the first pass
    // sets e to 1, the second sets line to 2, and the third changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& r : g.rules) {
            if (uses_any(r, avoid)) continue;
            long h = rule_height(r, best);
            if (h < best[r.lhs]) best[r.lhs] = h, changed = true;
        }
    }
    return best;
}

class sentence_builder {
public:
    sentence_builder(const cfg& g, std::mt19937& random, const std::vector<std::string>& avoid)
        : g_(g), random_(random), avoid_(avoid), heights_(lowest_heights(g, avoid)) {}

    // The depth falls along each branch and is not shared between the symbols of a rule, so a
    // sentence can grow much longer than the depth.
    void expand(const std::string& sym, int depth, std::vector<std::string>& out) {
        if (!heights_.count(sym)) {
            out.push_back(sym);
            return;
        }
        const cfg_rule& rule = depth > 0 ? any_rule(sym) : lowest_rule(sym);
        for (const auto& s : rule.rhs) expand(s, depth - 1, out);
    }

private:
    long cost(const cfg_rule& r) const { return rule_height(r, heights_); }
    std::vector<const cfg_rule*> choices(const std::string& sym) {
        std::vector<const cfg_rule*> allowed;
        for (const auto& r : g_.rules)
            if (r.lhs == sym && !uses_any(r, avoid_) && cost(r) != LONG_MAX) allowed.push_back(&r);
        // Reached when each rule of the symbol uses an avoided symbol or cannot end.
        if (allowed.empty()) throw std::runtime_error(sym + " derives no sentence without the avoided symbols");
        return allowed;
    }
    const cfg_rule& any_rule(const std::string& sym) {
        auto c = choices(sym);
        return *c[std::uniform_int_distribution<std::size_t>(0, c.size() - 1)(random_)];
    }
    const cfg_rule& lowest_rule(const std::string& sym) {
        auto c = choices(sym);
        // Each non-terminal in the chosen rule has a smaller height than this one, so the
        // recursion ends. On a tie the earlier rule wins.
        return **std::min_element(c.begin(), c.end(), [&](auto* a, auto* b) { return cost(*a) < cost(*b); });
    }

    // The grammar, the engine and the avoided symbols are references and must outlive the builder;
    // drawing advances the caller's engine.
    const cfg& g_;
    std::mt19937& random_;
    const std::vector<std::string>& avoid_;
    std::map<std::string, long> heights_;
};

}  // namespace

std::vector<std::string> random_sentence(const cfg& g, std::mt19937& random, int depth,
                                         const std::vector<std::string>& avoid) {
    std::vector<std::string> out;
    // The left side of the first rule is the start symbol; a grammar without rules gives an empty
    // sentence.
    if (!g.rules.empty()) sentence_builder(g, random, avoid).expand(g.rules[0].lhs, depth, out);
    return out;
}

}  // namespace zelko::test

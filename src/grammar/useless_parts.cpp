// Non-terminals that derive no sentence, parts the start symbol cannot reach,
// and terminals whose names look like a misspelt non-terminal.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

#include "grammar/grammar.h"

namespace zelko {
namespace {

// "error" and the empty symbol of the rules are out of the list: they derive
// themselves, like terminals.
bool is_terminal_like(const symbol& s) { return s.kind == terminal || !s.in_list; }

std::vector<bool> symbols_with_sentence(const grammar& g) {
    std::vector<bool> derives(g.symbol_store.size() + 1, false);
    auto derives_rhs = [&](const prod_rule& r) {
        return std::all_of(r.rhs.begin(), r.rhs.end(),
                           [&](const symbol* x) { return is_terminal_like(*x) || derives[static_cast<std::size_t>(x->number)]; });
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (const prod_rule* r : g.prod_rules) {
            std::size_t a = static_cast<std::size_t>(r->lhs->number);
            if (!r->lhs->in_list || derives[a] || !derives_rhs(*r)) continue;
            derives[a] = true;
            changed = true;
        }
    }
    return derives;
}

std::vector<bool> reachable_symbols(const grammar& g) {
    std::vector<bool> reached(g.symbols.size(), false);
    const symbol* start = start_symbol(g);
    if (!start) return reached;
    std::vector<const symbol*> work{start};
    reached[static_cast<std::size_t>(start->number)] = true;
    while (!work.empty()) {
        const symbol* a = work.back();
        work.pop_back();
        for (const prod_rule* r : a->prod_rules)
            for (const symbol* x : r->rhs) {
                if (!x->in_list || reached[static_cast<std::size_t>(x->number)]) continue;
                reached[static_cast<std::size_t>(x->number)] = true;
                work.push_back(x);
            }
    }
    return reached;
}

// Edit distance (insertions, deletions, substitutions, swaps of neighbours),
// or limit + 1 when it is greater than limit. Keeps its three rows between calls.
class edit_distance {
public:
    int operator()(std::string_view a, std::string_view b, int limit) {
        std::size_t la = a.size(), lb = b.size();
        if (la > lb + static_cast<std::size_t>(limit) || lb > la + static_cast<std::size_t>(limit)) return limit + 1;
        for (auto* row : {&two_up_, &up_, &here_}) row->assign(lb + 1, 0);
        for (std::size_t j = 0; j <= lb; ++j) up_[j] = static_cast<int>(j);
        for (std::size_t i = 1; i <= la; ++i) {
            here_[0] = static_cast<int>(i);
            int row_best = here_[0];
            for (std::size_t j = 1; j <= lb; ++j) {
                int v = std::min({up_[j] + 1, here_[j - 1] + 1, up_[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, two_up_[j - 2] + 1);
                here_[j] = v;
                row_best = std::min(row_best, v);
            }
            if (row_best > limit) return limit + 1;
            std::swap(two_up_, up_);
            std::swap(up_, here_);
        }
        return std::min(up_[lb], limit + 1);
    }

private:
    std::vector<int> two_up_, up_, here_;
};

bool is_identifier(const std::string& name) {
    return !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

constexpr std::size_t shortest_checked_name = 4;
constexpr int misspelling_distance = 2;

// The grammar line of each symbol's first use on a right side (0: unused or not known).
std::vector<int> first_use_lines(const grammar& g) {
    std::vector<int> lines(g.symbols.size(), 0);
    for (const prod_rule* r : g.prod_rules)
        for (std::size_t k = 0; k < r->rhs.size(); ++k) {
            const symbol* x = r->rhs[k];
            if (!x->in_list || lines[static_cast<std::size_t>(x->number)] != 0) continue;
            lines[static_cast<std::size_t>(x->number)] = k < r->rhs_lines.size() ? r->rhs_lines[k] : r->line;
        }
    return lines;
}

// The characters of a name as a set of 64 (folded) bits. One edit flips at
// most two bits, so names whose sets differ in more than 2 * limit bits are
// farther apart than limit: most pairs are ruled out without the distance.
std::uint64_t character_set(const std::string& name) {
    std::uint64_t set = 0;
    for (unsigned char c : name) set |= std::uint64_t{1} << (c & 63u);
    return set;
}

std::vector<useless_parts::misspelling> find_misspellings(const grammar& g) {
    struct left_side {
        const symbol* s;
        std::uint64_t characters;
    };
    std::vector<left_side> left_sides;
    for (const symbol* s : g.symbols)
        if (s->kind == non_terminal && s != g.symbols.front() && !is_mid_rule_symbol(*s) &&
            s->name.size() >= shortest_checked_name)
            left_sides.push_back({s, character_set(s->name)});
    std::vector<useless_parts::misspelling> out;
    std::vector<int> lines;
    edit_distance distance;
    for (const symbol* t : g.symbols) {
        if (t->kind != terminal || t == g.end_marker || t == g.epsilon || t->quoted || !is_identifier(t->name) ||
            t->name.size() < shortest_checked_name)
            continue;
        const symbol* best = nullptr;
        int best_distance = misspelling_distance + 1;
        std::uint64_t characters = character_set(t->name);
        for (const left_side& a : left_sides) {
            if (std::popcount(characters ^ a.characters) > 2 * misspelling_distance) continue;
            int d = distance(t->name, a.s->name, misspelling_distance);
            if (d < best_distance) {
                best = a.s;
                best_distance = d;
            }
        }
        if (!best) continue;
        if (lines.empty()) lines = first_use_lines(g);
        out.push_back({t, best, lines[static_cast<std::size_t>(t->number)]});
    }
    return out;
}

}  // namespace

const symbol* start_symbol(const grammar& g) {
    if (g.prod_rules.empty() || g.prod_rules[0]->rhs.empty()) return nullptr;
    return g.prod_rules[0]->rhs[0];
}

bool is_mid_rule_symbol(const symbol& s) { return s.name.starts_with("$@"); }

useless_parts find_useless_parts(const grammar& g) {
    useless_parts out;
    std::vector<bool> derives = symbols_with_sentence(g);
    std::vector<bool> reached = reachable_symbols(g);
    for (const symbol* s : g.symbols) {
        if (s->kind != non_terminal || s == g.symbols.front()) continue;
        std::size_t n = static_cast<std::size_t>(s->number);
        if (!derives[n]) out.no_sentence.push_back(s);
        if (!reached[n] && !is_mid_rule_symbol(*s)) out.unreachable.push_back(s);
    }
    out.rule_useful.assign(g.prod_rules.size(), false);
    for (const prod_rule* r : g.prod_rules) {
        if (!r->lhs->in_list) continue;
        bool lhs_reached = r->number == 0 || reached[static_cast<std::size_t>(r->lhs->number)];
        if (!lhs_reached) continue;
        out.rule_useful[static_cast<std::size_t>(r->number)] =
            std::all_of(r->rhs.begin(), r->rhs.end(), [&](const symbol* x) {
                return is_terminal_like(*x) || derives[static_cast<std::size_t>(x->number)];
            });
    }
    out.misspellings = find_misspellings(g);
    return out;
}

}  // namespace zelko

// Non-terminals that derive no sentence, parts the start symbol cannot reach,
// and terminals whose names look like a misspelt non-terminal.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "grammar/grammar.h"

namespace zelko {
namespace {

// "error" and the empty symbol of the rules are out of the list: they derive
// themselves, like terminals.
bool is_terminal_like(const symbol& s) { return s.kind == terminal || !s.in_list; }

// The least set closed under "a rule of A has only terminals and members on
// its right side", found in any order: each rule counts the symbols on its
// right side not yet known to derive a sentence.
std::vector<bool> symbols_with_sentence(const grammar& g) {
    std::vector<bool> derives(g.symbol_store.size() + 1, false);
    std::vector<std::vector<std::uint32_t>> used_by(derives.size());  // per symbol: rules that wait for it
    std::vector<std::uint32_t> waiting(g.prod_rules.size(), 0);
    std::vector<const symbol*> found;
    auto derive = [&](const symbol& a) {
        std::size_t n = static_cast<std::size_t>(a.number);
        if (!a.in_list || derives[n]) return;
        derives[n] = true;
        found.push_back(&a);
    };
    for (std::size_t r = 0; r < g.prod_rules.size(); ++r) {
        for (const symbol* x : g.prod_rules[r]->rhs)
            if (!is_terminal_like(*x)) {
                used_by[static_cast<std::size_t>(x->number)].push_back(static_cast<std::uint32_t>(r));
                ++waiting[r];
            }
        if (waiting[r] == 0) derive(*g.prod_rules[r]->lhs);
    }
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::uint32_t r : used_by[static_cast<std::size_t>(found[i]->number)])
            if (--waiting[r] == 0) derive(*g.prod_rules[r]->lhs);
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
constexpr std::size_t indexed_length = 32;  // longest name whose deletion variants are indexed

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

// Every string made from `name` by deleting at most `deletions` (one or two)
// of its characters, `name` itself included. Two names within the edit
// distance d (swaps of neighbours included) always share one made with d
// deletions: a substitution or a swap deletes one character of each name, an
// insertion one of the longer.
std::vector<std::string> deletion_variants(const std::string& name, int deletions) {
    std::vector<std::string> out{name};
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::string one = name;
        one.erase(i, 1);
        for (std::size_t j = i; deletions > 1 && j < one.size(); ++j) {
            std::string two = one;
            two.erase(j, 1);
            out.push_back(std::move(two));
        }
        out.push_back(std::move(one));
    }
    return out;
}

struct left_side {
    const symbol* s;
    std::uint64_t characters;
};

// The left sides by the strings that `deletions` deletions make of their
// names, made when first asked.
class variant_index {
public:
    variant_index(const std::vector<left_side>& left_sides, int deletions)
        : left_sides_(left_sides), deletions_(deletions) {}

    // Appends the left sides that share a variant with `name`.
    void gather(const std::string& name, std::vector<std::uint32_t>& candidates) {
        if (!built_) build();
        for (const std::string& v : deletion_variants(name, deletions_)) {
            auto sharing = by_variant_.find(v);
            if (sharing != by_variant_.end())
                candidates.insert(candidates.end(), sharing->second.begin(), sharing->second.end());
        }
    }

private:
    void build() {
        built_ = true;
        for (std::size_t i = 0; i < left_sides_.size(); ++i) {
            if (left_sides_[i].s->name.size() > indexed_length) continue;
            for (std::string& v : deletion_variants(left_sides_[i].s->name, deletions_)) {
                std::vector<std::uint32_t>& sharing = by_variant_[std::move(v)];
                if (sharing.empty() || sharing.back() != i) sharing.push_back(static_cast<std::uint32_t>(i));
            }
        }
    }

    const std::vector<left_side>& left_sides_;
    int deletions_;
    bool built_ = false;
    std::unordered_map<std::string, std::vector<std::uint32_t>> by_variant_;
};

// The closest of the candidates to `name` within the distance (the first in
// list order among equally close ones), and its distance.
struct closest {
    const symbol* best = nullptr;
    int distance = misspelling_distance + 1;
};

// `in_order`: the candidates are in list order without repeats already.
closest closest_of(const std::string& name, std::vector<std::uint32_t>& candidates,
                   const std::vector<left_side>& left_sides, edit_distance& distance, bool in_order) {
    if (!in_order) {
        std::sort(candidates.begin(), candidates.end());  // in list order: the first closest wins, as before
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
    std::uint64_t characters = character_set(name);
    closest out;
    for (std::uint32_t c : candidates) {
        const left_side& a = left_sides[c];
        std::size_t shorter = std::min(name.size(), a.s->name.size()), longer = std::max(name.size(), a.s->name.size());
        if (longer - shorter > static_cast<std::size_t>(misspelling_distance)) continue;
        if (std::popcount(characters ^ a.characters) > 2 * misspelling_distance) continue;
        int d = distance(name, a.s->name, misspelling_distance);
        if (d < out.distance) {
            out.best = a.s;
            out.distance = d;
        }
    }
    return out;
}

std::vector<useless_parts::misspelling> find_misspellings(const grammar& g, std::size_t walked_pairs) {
    std::vector<left_side> left_sides;
    for (const symbol* s : g.symbols)
        if (s->kind == non_terminal && s != g.symbols.front() && !is_mid_rule_symbol(*s) &&
            s->name.size() >= shortest_checked_name)
            left_sides.push_back({s, character_set(s->name)});
    auto checked = [&](const symbol* t) {
        return t->kind == terminal && t != g.end_marker && t != g.epsilon && !t->quoted && is_identifier(t->name) &&
               t->name.size() >= shortest_checked_name;
    };
    // The left sides that share a deletion variant with a name are the only
    // ones that can be within the distance: looked up, not walked, when the
    // pairs are many. Those at distance 1 share a variant of one deletion, so
    // the variants of two deletions (many more, and shared by many more
    // names) are looked up only for a name with none at distance 1. Long
    // names have too many variants: a long terminal walks all left sides, and
    // only a left side that long can be close to it.
    std::size_t terminals = static_cast<std::size_t>(std::count_if(g.symbols.begin(), g.symbols.end(), checked));
    const bool indexed = terminals * left_sides.size() > walked_pairs;
    variant_index one_deletion(left_sides, 1), two_deletions(left_sides, 2);
    std::vector<useless_parts::misspelling> out;
    std::vector<int> lines;
    std::vector<std::uint32_t> candidates;
    edit_distance distance;
    for (const symbol* t : g.symbols) {
        if (!checked(t)) continue;
        candidates.clear();
        closest found;
        if (!indexed || t->name.size() + misspelling_distance > indexed_length) {
            for (std::size_t i = 0; i < left_sides.size(); ++i) candidates.push_back(static_cast<std::uint32_t>(i));
            found = closest_of(t->name, candidates, left_sides, distance, true);
        } else {
            one_deletion.gather(t->name, candidates);
            found = closest_of(t->name, candidates, left_sides, distance, false);
            if (found.distance > 1) {
                candidates.clear();
                two_deletions.gather(t->name, candidates);
                found = closest_of(t->name, candidates, left_sides, distance, false);
            }
        }
        if (!found.best) continue;
        if (lines.empty()) lines = first_use_lines(g);
        out.push_back({t, found.best, lines[static_cast<std::size_t>(t->number)]});
    }
    return out;
}

}  // namespace

const symbol* start_symbol(const grammar& g) {
    if (g.prod_rules.empty() || g.prod_rules[0]->rhs.empty()) return nullptr;
    return g.prod_rules[0]->rhs[0];
}

bool is_mid_rule_symbol(const symbol& s) { return s.name.starts_with("$@"); }

useless_parts find_useless_parts(const grammar& g, std::size_t walked_pairs) {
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
    out.misspellings = find_misspellings(g, walked_pairs);
    return out;
}

}  // namespace zelko

// Shift/reduce conflicts are settled by precedence and associativity: the rule's
// precedence against the look-ahead's; equal precedence reduces only for a
// left-associative rule.
#include "lalr/automaton.h"

namespace zelko {

bool resolve_shift_reduce(const item_set& state, const prod_rule& rule, std::vector<int>& shift_counts,
                          const symbol& sym, std::FILE* dump) {
    int& remaining = shift_counts[sym.number];
    if (remaining == 0) return true;
    if (dump) std::fprintf(dump, "[ZELKO] Warning: Shift/Reduce conflit at %d for: %s", state.number, sym.name.c_str());
    bool shift_wins = rule.prec < sym.prec || (rule.prec == sym.prec && rule.assoc != assoc_left);
    if (shift_wins) {
        if (dump) std::fputs(" => SHIFT\n", dump);
        return false;
    }
    --remaining;  // the reduction takes the first transition on this symbol away
    if (dump) std::fputs(" => REDUCE\n", dump);
    return true;
}

}  // namespace zelko

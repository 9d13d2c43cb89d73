#include "lalr/automaton.h"

namespace zelko {
struct lr_automaton { std::unique_ptr<grammar> g; };
std::unique_ptr<lr_automaton> make_automaton(const char* gram, const char* prec) {
    auto a = std::make_unique<lr_automaton>();
    a->g = build_grammar(gram, prec);
    return a;
}
}  // namespace zelko

#include "grammar/grammar.h"
#include "support/run.h"

namespace zelko {
// Placeholder until grammar construction lands.
std::size_t name_key::operator()(const symbol* s) const { return static_cast<std::size_t>(s->name_id); }
bool prod_rule::is_empty_rule() const { return lhs && lhs->epsilon_rule == number && number > 0; }
std::unique_ptr<grammar> build_grammar(const char*, const char*) { return std::make_unique<grammar>(); }
}  // namespace zelko

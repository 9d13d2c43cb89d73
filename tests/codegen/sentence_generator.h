// Random sentences of a grammar, for runs of the generated tables on real
// grammars where enumerating every short string is out of reach.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "earley.h"

namespace zelko::test {

// A random derivation from the start symbol; past `depth` every non-terminal
// takes the alternative of its lowest derivation tree, so the sentence stays
// finite. Alternatives that use a symbol in `avoid` are never taken.
std::vector<std::string> random_sentence(const cfg& grammar, std::mt19937& random, int depth,
                                         const std::vector<std::string>& avoid = {});

}  // namespace zelko::test

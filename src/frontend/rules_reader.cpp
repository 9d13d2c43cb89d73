#include "frontend/rules_reader.h"

namespace zelko {
void read_rules(std::FILE*, std::FILE*) {}
}  // namespace zelko

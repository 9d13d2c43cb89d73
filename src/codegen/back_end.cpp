#include "codegen/back_end.h"

namespace zelko {
void run_back_end(bool, lr_automaton&) {}
}  // namespace zelko

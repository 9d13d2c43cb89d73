#include "driver/zelko.h"
#include "support/run.h"

namespace zelko {
int run_zelko(int, const char* const*) { return 0; }
}  // namespace zelko

// The whole program as one library call: returns the exit status.
#pragma once

namespace zelko {

int run_zelko(int argc, const char* const* argv);

}  // namespace zelko

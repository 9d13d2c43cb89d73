// The whole program as one library call: returns the exit status.
#pragma once

namespace zelko {

// What becomes of a successful run's grammar and automaton when it returns:
// freed (a caller that goes on, or runs again), or left to the system when
// the process ends right after (freeing them piece by piece costs a large
// grammar several percent of its run).
enum class run_memory { freed, left_to_the_system };

int run_zelko(int argc, const char* const* argv, run_memory memory = run_memory::freed);

}  // namespace zelko

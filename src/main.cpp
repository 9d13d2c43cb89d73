#include "driver/zelko.h"

// A build that checks for leaks frees everything.
#ifdef ZELKO_FREE_AT_EXIT
constexpr auto memory_at_exit = zelko::run_memory::freed;
#else
constexpr auto memory_at_exit = zelko::run_memory::left_to_the_system;
#endif

int main(int argc, char** argv) { return zelko::run_zelko(argc, argv, memory_at_exit); }

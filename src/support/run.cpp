#include "support/run.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace zelko {

run_settings settings;
run_state state;

void note_temp_created(const std::string& name) {
    if (std::find(state.created_temps.begin(), state.created_temps.end(), name) ==
        state.created_temps.end())
        state.created_temps.push_back(name);
}

void remove_temp_files() {
    static const char* const order[] = {"sa.tmp", "gram.tmp", "lrp.tab", "prec.tmp",
                                        "suport.tmp"};
    for (const char* name : order) {
        auto& made = state.created_temps;
        auto it = std::find(made.begin(), made.end(), name);
        if (it == made.end()) continue;  // never touch a file this run did not create
        std::remove(name);
        made.erase(it);
    }
}

void zelko_exit(int code) {
    if (!settings.keep_temps) remove_temp_files();
    throw exit_request{code};
}

void reset_run() {
    settings = run_settings{};
    state = run_state{};
}

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
}

}  // namespace zelko

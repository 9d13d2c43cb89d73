// Run settings, run state and the exit path shared by every stage of one run.
#pragma once

#include <string>
#include <vector>

namespace zelko {

// Set by the option handlers; all off when a run starts.
struct run_settings {
    bool no_main = false;        // -n
    bool verbose = false;        // -m
    bool exit_on_error = false;  // -e
    bool dump_items = false;     // -d
    int version = 0;             // -sN
    bool table_file = false;     // -h
    bool keep_temps = false;     // -k
};

// State that several stages read and advance during one run.
struct run_state {
    int line_number = 1;   // next grammar-file line to be read
    bool error_seen = false;
    int case_number = 0;   // next semantic-action case
    std::vector<std::string> created_temps;  // temporary files this run created
};

extern run_settings settings;
extern run_state state;

// Thrown by zelko_exit; the library entry point catches it and returns `code`.
struct exit_request {
    int code;
};

// Ends the run with `code`: removes the temporary files unless -k, then unwinds
// to the entry point.
[[noreturn]] void zelko_exit(int code);

// Removes the temporary files this run created, in the fixed order
// sa.tmp, gram.tmp, lrp.tab, prec.tmp, suport.tmp.
void remove_temp_files();

// Records that this run created temporary file `name` (so clean-up may remove it).
void note_temp_created(const std::string& name);

// Resets settings and state for a fresh run (the library may run many times in one process).
void reset_run();

// printf to standard output; every message of the program goes through here.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zelko

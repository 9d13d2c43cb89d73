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
    bool line_directives = false;  // -l: #line directives to the grammar file
    bool explain_conflicts = false;  // -c: an example of each counted conflict
};

// State that several stages read and advance during one run.
struct run_state {
    int line_number = 1;   // next grammar-file line to be read
    bool error_seen = false;
    int case_number = 0;   // next semantic-action case
    std::vector<std::string> created_temps;  // temporary files this run created
    std::string grammar_name;  // as given on the command line
    long output_lines = 0;     // with -l: the lines the split wrote to the output file
    // Pieces of sections 1 and 2 that continue a line longer than a piece:
    // line_number counts them as lines, a #line directive must not.
    int long_line_pieces = 0;

    // The true line of the grammar file that line_number stands for.
    int grammar_line() const { return line_number - long_line_pieces; }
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

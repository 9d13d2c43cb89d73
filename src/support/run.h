// Run settings, run state and the exit path shared by every stage of one run.
#pragma once

#include <signal.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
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
    bool packed_tables = false;  // -p: the generator packs the run-time tables
    bool direct_code = false;    // -f: the states become code (implies -p)
    long direct_states = -1;     // -fN: at most N states become code, the rest run the table loop
};

// An output written under a new name `path` until the run succeeds and it is
// renamed over `real` (the file that a link of that name leads to).
struct staged_output {
    std::string name;  // as the run names it (in messages, on the command line)
    std::string real;
    std::string path;
};

// A temporary file held in memory instead of on disk: the text a stream made
// by open_memstream wrote (`data` and `size` are set when it is flushed or
// closed, so a record must outlive its stream).
struct held_temp {
    explicit held_temp(std::string file_name) : name(std::move(file_name)) {}
    ~held_temp() { std::free(data); }
    held_temp(const held_temp&) = delete;
    held_temp& operator=(const held_temp&) = delete;
    std::string name;
    char* data = nullptr;
    std::size_t size = 0;
};

// State that several stages read and advance during one run.
struct run_state {
    int line_number = 1;   // next grammar-file line to be read
    bool error_seen = false;
    int case_number = 0;   // next semantic-action case
    std::vector<char> bare_cases;  // per case: 1 when its alternative has no action of its own
    // With -f (and no -l): per case, its action from "{" to "}" with "$$" and
    // "$i" written as zelko_v0 and zelko_vI, for the parse function to carry;
    // empty for a case without an action.
    std::vector<std::string> inline_actions;
    std::vector<std::string> created_temps;  // temporary files this run created
    std::vector<staged_output> outputs;      // outputs being written under new names
    std::vector<std::unique_ptr<held_temp>> held_temps;  // temporary files kept in memory (without -k)
    std::string grammar_name;  // as given on the command line
    long output_lines = 0;     // with -l: the lines the split wrote to the output file
    std::vector<std::string> skeleton_dirs;  // the folders searched for skeletons, found once
    std::string direct_parser;  // with -f: the direct-coded parse function, for the runtime's place
    bool gathering_diagnostics = false;  // diagnose() appends to `gathered_diagnostics`
    std::string gathered_diagnostics;     // standard error's text not written yet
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

// The clean-up of a run that fails: the temporary files unless -k, and the
// outputs that were not renamed over their real names yet.
void clean_up_failed_run();

// The files a signal removes: the one place of state outside the settings and
// the run state, a fixed array that a signal handler may read. watch_file
// adds `name` (an absolute name or one relative to the working directory),
// unwatch_file takes it out again.
void watch_file(const std::string& name);
void unwatch_file(const std::string& name);

// While alive, SIGINT, SIGTERM and SIGHUP (unless ignored) remove the watched
// files and then end the process as the signal does by default.
class signal_clean_up {
public:
    signal_clean_up();
    ~signal_clean_up();
    signal_clean_up(const signal_clean_up&) = delete;
    signal_clean_up& operator=(const signal_clean_up&) = delete;

private:
    struct sigaction previous_[3];
    bool installed_[3] = {false, false, false};
};

// Resets settings and state for a fresh run (the library may run many times in one process).
void reset_run();

// printf to standard output; every message of the program goes through here.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf to standard error, for the warnings about the grammar (GNU form).
void diagnose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While alive, the text of diagnose() is gathered and written to standard
// error in one piece when it ends, or before anything more is said on standard
// output (so the two streams keep their order): many warnings then cost one
// write, not one each.
class gathered_diagnostics {
public:
    gathered_diagnostics();
    ~gathered_diagnostics();
    gathered_diagnostics(const gathered_diagnostics&) = delete;
    gathered_diagnostics& operator=(const gathered_diagnostics&) = delete;
};

}  // namespace zelko

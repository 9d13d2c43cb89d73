#include "driver/zelko.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <string>

#include "codegen/back_end.h"
#include "driver/command_line.h"
#include "driver/output_assembly.h"
#include "driver/section_split.h"
#include "frontend/lexer.h"
#include "lalr/automaton.h"
#include "support/run.h"
#include "support/safe_file.h"

namespace zelko {
namespace {

// What the memory-exhaustion handler throws: a new-handler may only throw
// kinds of bad_alloc.
struct out_of_store_error : std::bad_alloc {
    const char* what() const noexcept override { return "out of store"; }
};

void report_out_of_store() {
    say("[ZELKO] Operator new failed: out of store!\n");
    clean_up_failed_run();
}

void out_of_store() {
    report_out_of_store();
    throw out_of_store_error();
}

// Puts back the caller's memory-exhaustion handler when the run returns.
class new_handler_restorer {
public:
    new_handler_restorer() : previous_(std::get_new_handler()) {}
    ~new_handler_restorer() { std::set_new_handler(previous_); }
    new_handler_restorer(const new_handler_restorer&) = delete;
    new_handler_restorer& operator=(const new_handler_restorer&) = delete;

private:
    std::new_handler previous_;
};

// Without -k, and while nothing is called "lrp.tab", the table text is
// written once, straight into the output (a name in the way is dealt with as
// before: a link refused, a file overwritten and removed).
bool streams_table_text() {
    struct stat st;
    return !settings.keep_temps && lstat("lrp.tab", &st) != 0 && errno == ENOENT;
}

// Frees the temporary texts held in memory once every stream of the run is
// closed (a stream writes its last text into its record when it closes).
struct held_temps_release {
    ~held_temps_release() { state.held_temps.clear(); }
};

void run_sequence(int argc, const char* const* argv, run_memory memory) {
    if (answer_help_or_version(argc, argv)) return;
    if (argc < 2) usage_error();
    std::string grammar_name = argv[1];
    state.grammar_name = grammar_name;
    file_ptr grammar = open_grammar_file(grammar_name);
    int first_option = first_option_index(argc, argv);
    std::string out_name = first_option == 3 ? argv[2] : "lrparser.c";
    apply_options(argc, argv, first_option);
    check_file_names(grammar.get(), grammar_name, out_name);
    std::set_new_handler(out_of_store);
    working_directory_lock lock;
    file_ptr out;
    rule_annotations annotations = split_grammar_file(std::move(grammar), out_name, &out);
    if (state.error_seen) zelko_exit(2);
    auto automaton = make_automaton("gram.tmp", "prec.tmp", annotations);
    output_assembly assembly(out_name, std::move(out));
    run_back_end(settings.dump_items, *automaton, streams_table_text() ? assembly.table_text_stream() : nullptr);
    assembly.finish();
    commit_outputs();
    if (!settings.keep_temps) remove_temp_files();
    if (memory == run_memory::left_to_the_system) (void)automaton.release();  // the process ends now
}

}  // namespace

int run_zelko(int argc, const char* const* argv, run_memory memory) {
    reset_run();
    reset_lexer();
    new_handler_restorer restorer;
    held_temps_release release;
    signal_clean_up on_signal;
    try {
        run_sequence(argc, argv, memory);
        return 0;
    } catch (const exit_request& request) {
        return request.code;
    } catch (const out_of_store_error&) {
        return 2;
    } catch (const std::bad_alloc&) {
        report_out_of_store();  // an allocation that failed without asking the handler
        return 2;
    }
}

}  // namespace zelko

#include "codegen/back_end.h"

#include <algorithm>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "codegen/dump.h"
#include "codegen/tables.h"
#include "codegen/warnings.h"
#include "lalr/counterexamples.h"
#include "support/run.h"
#include "support/safe_file.h"
#include "support/text_file.h"

namespace zelko {
namespace {

// Whether one kind of conflict came out as "%expect" says; reports it when not.
bool as_expected(const char* kind, int found, int expected) {
    if (found == expected) return true;
    std::fprintf(stderr, "%s: error: %s conflicts: %d found, %d expected\n", state.grammar_name.c_str(), kind, found,
                 expected);
    return false;
}

// With "%expect N" the shift/reduce conflicts must be N and the reduce/reduce
// conflicts the number of "%expect-rr" (0 without it); "%expect-rr N" alone
// checks only the reduce/reduce conflicts. A difference ends the run with
// status 1 before the tables are written; the failed run leaves no output.
void check_expected_conflicts(const grammar& g, const action_table& table) {
    if (g.expected_shift_reduce < 0 && g.expected_reduce_reduce < 0) return;
    bool fine = g.expected_shift_reduce < 0 ||
                as_expected("shift/reduce", table.shift_reduce_count, g.expected_shift_reduce);
    fine &= as_expected("reduce/reduce", table.reduce_reduce_count, std::max(g.expected_reduce_reduce, 0));
    if (!fine) zelko_exit(1);
}

// Once the look-aheads are complete the tables read only the lists; the
// FIRST sets and fast membership serve the conflict explanations (and the
// dump shows the FIRST sets).
void let_go_of_propagation_data(bool dump_items, lr_automaton& automaton) {
    if (settings.explain_conflicts) return;
    automaton.look_aheads.release_bits();
    if (!dump_items)
        for (symbol* s : automaton.g->symbols) s->first = symbol_set();
#if defined(__GLIBC__)
    malloc_trim(0);  // the pages freed amid the heap go back before the tables are written
#endif
}

}  // namespace

void run_back_end(bool dump_items, lr_automaton& automaton, std::FILE* table_text) {
    build_collection(automaton);
    file_ptr dump(open_dump(dump_items));
    compute_look_aheads(automaton);
    let_go_of_propagation_data(dump_items, automaton);
    // A wrong number of conflicts stops the run before any table is written:
    // the conflicts are counted in a walk of their own, without the entries.
    if (automaton.g->expected_shift_reduce >= 0 || automaton.g->expected_reduce_reduce >= 0)
        check_expected_conflicts(*automaton.g, resolve_actions(automaton, [](int, std::span<const table_entry>) {}));
    action_table table = resolve_and_write_parser_tables(automaton, table_text);
    {
        gathered_diagnostics one_write;
        write_grammar_warnings(automaton, table);
    }
    if (settings.explain_conflicts) explain_conflicts(state.grammar_name, automaton, table);
    if (dump) write_dump(dump.get(), automaton, table);
    close_checked(dump, dump_name);
}

}  // namespace zelko

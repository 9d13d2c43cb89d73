#include "codegen/back_end.h"

#include "codegen/dump.h"
#include "codegen/tables.h"
#include "codegen/warnings.h"
#include "lalr/counterexamples.h"
#include "support/run.h"
#include "support/safe_file.h"
#include "support/text_file.h"

namespace zelko {

void run_back_end(bool dump_items, lr_automaton& automaton) {
    build_collection(automaton);
    file_ptr dump(open_dump(dump_items));
    compute_look_aheads(automaton);
    action_table table = resolve_actions(automaton);
    write_parser_tables(automaton, table);
    write_grammar_warnings(automaton, table);
    if (settings.explain_conflicts) explain_conflicts(state.grammar_name, automaton, table);
    if (dump) write_dump(dump.get(), automaton, table);
    close_checked(dump, dump_name);
}

}  // namespace zelko

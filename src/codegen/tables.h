// "lrp.tab": the macros, rule arrays, symbol names, parsing table, state index
// and error tables of the generated parser.
#pragma once

#include <string>

#include "lalr/action_table.h"

namespace zelko {

// Writes "lrp.tab" (through "lrp.tmp") from the resolved table; with -h the
// parsing table goes to the table file instead.
void write_parser_tables(lr_automaton& automaton, const action_table& table);

// The table file's name for version `version`: "lalr" N ".tbl".
std::string table_file_name(int version);

// `name` as the body of a C string literal.
std::string c_string_body(const std::string& name);

}  // namespace zelko

// "lrp.tab": the macros, rule arrays, symbol names, parsing table, state index
// and error tables of the generated parser.
#pragma once

#include <cstdio>
#include <string>

#include "lalr/automaton.h"

namespace zelko {

// Writes "lrp.tab" (through "lrp.tmp"); with -h the parsing table goes to the
// table file instead. Conflicts are reported into `dump` when it is open.
void write_parser_tables(lr_automaton& automaton, std::FILE* dump);

// The table file's name for version `version`: "lalr" N ".tbl".
std::string table_file_name(int version);

// `name` as the body of a C string literal.
std::string c_string_body(const std::string& name);

}  // namespace zelko

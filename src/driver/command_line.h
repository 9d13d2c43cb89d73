// The command line "ZELKO in-file [out-file] [options]": usage text, the option
// table and the checks that keep a run from overwriting its own input.
#pragma once

#include <string>
#include <vector>

#include "support/text_file.h"

namespace zelko {

// When argv[1] is exactly "--help" or "--version", prints the option list or
// "zelko X.Y.Z" and answers true: the run then ends with status 0.
bool answer_help_or_version(int argc, const char* const* argv);

// The name of every option the command line handles ("-n", "-s", ...).
std::vector<std::string> handled_option_names();

// Prints the usage text and ends the run with status 1.
[[noreturn]] void usage_error();

// Opens the grammar file for reading; a file that cannot be opened or read
// (a directory, say) ends the run with status 2.
file_ptr open_grammar_file(const std::string& name);

// The index in argv of the first option: 3 when argv[2] is the out-file
// (it does not begin with "-"), else 2.
int first_option_index(int argc, const char* const* argv);

// Applies the options argv[first .. argc); an unknown one ends the run with status 1.
void apply_options(int argc, const char* const* argv, int first);

// Ends the run with status 1 when an output (the out-file, "zelko.out" with -d,
// the table file with -h) is the grammar file itself, or when the grammar file
// or an output leads to a temporary file of the current directory (links resolved).
void check_file_names(std::FILE* grammar, const std::string& grammar_name, const std::string& out_name);

}  // namespace zelko

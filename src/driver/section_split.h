// The split of the grammar file into its four sections: declarations to the
// output file, precedence declarations to "prec.tmp", the translation rules
// through the rules reader to "gram.tmp" and "sa.tmp", the supporting
// functions to "suport.tmp".
#pragma once

#include <string>

#include "frontend/rules_reader.h"
#include "support/text_file.h"

namespace zelko {

// Splits `grammar` (open, at its start; the split owns it). Creates the five files; ends the run
// with status 2 when one cannot be created. Closes `grammar` and the files
// before it returns, grammar file first. Answers what the rules say beyond
// the rule lines ("%prec"). With `out` the output file is flushed (its writes
// checked) in its turn instead of closed, and handed over there open, so the
// assembly goes on in the same stream (a pipe is opened once).
rule_annotations split_grammar_file(file_ptr grammar, const std::string& out_name, file_ptr* out = nullptr);

}  // namespace zelko

// Where the scrambled skeleton files are found: the current directory first (so
// a user can override them), then beside the running zelko, then in the
// installed data directory.
#pragma once

#include <string>
#include <vector>

#include "support/text_file.h"

namespace zelko {

// The directories searched, in order; "" is the current directory.
std::vector<std::string> skeleton_dirs();

// The directory of the running executable, or "" when it cannot be told.
std::string executable_dir();

// Opens `name` for reading from the first of `dirs` that has it; null when none does.
file_ptr open_first(const std::string& name, const std::vector<std::string>& dirs);

// Opens the skeleton file `name` from the first of skeleton_dirs() that has it
// (the other folders are found only when the current directory has none, and
// once a run).
file_ptr open_skeleton(const std::string& name);

}  // namespace zelko

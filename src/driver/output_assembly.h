// Completes the generated C file after the back end has written "lrp.tab".
#pragma once

#include <string>

namespace zelko {

void assemble_output(const std::string& out_file_name);

}  // namespace zelko

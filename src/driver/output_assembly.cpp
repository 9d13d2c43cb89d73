#include "driver/output_assembly.h"

namespace zelko {
void assemble_output(const std::string&) {}
}  // namespace zelko

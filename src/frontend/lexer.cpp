#include "frontend/lexer.h"

namespace zelko {
lexer_state lexer;
const char* scan_token() { return ""; }
}  // namespace zelko

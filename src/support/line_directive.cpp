#include "support/line_directive.h"

#include <algorithm>
#include <cstdio>

namespace zelko {
namespace {

// Quotes and backslashes escaped, other bytes that are no printable ASCII as
// octal escapes, and "?" escaped so that no trigraph can form.
std::string c_string_literal(const std::string& text) {
    std::string literal = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '?') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            literal += octal;
        } else {
            literal += static_cast<char>(c);
        }
    }
    return literal + "\"";
}

}  // namespace

std::string line_directive(long line, const std::string& file_name) {
    return "#line " + std::to_string(line) + " " + c_string_literal(file_name) + "\n";
}

void line_counter::count(std::string_view text) {
    if (text.empty()) return;
    lines_ += std::count(text.begin(), text.end(), '\n');
    at_line_start_ = text.back() == '\n';
}

}  // namespace zelko

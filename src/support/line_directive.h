// #line directives (option -l): compiler messages about the user's code name
// the grammar file's lines, and after that code a directive leads back to the
// output file's own lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelko {

// "#line N \"name\"\n", the name written as a C string literal.
std::string line_directive(long line, const std::string& file_name);

// The line the rules reader writes to sa.tmp where a directive back to the
// output's own lines belongs; only the assembly knows that line number and
// puts the directive in its place.
inline constexpr std::string_view output_line_marker = "#line zelko-output-line\n";

// Counts the lines of the text that passes, to number the output's lines.
class line_counter {
public:
    explicit line_counter(long lines = 0) : lines_(lines) {}
    void count(std::string_view text);
    long lines() const { return lines_; }           // line feeds so far
    bool at_line_start() const { return at_line_start_; }

private:
    long lines_;
    bool at_line_start_ = true;
};

}  // namespace zelko

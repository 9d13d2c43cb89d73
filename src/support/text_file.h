// Files as the program uses them: stdio streams closed by ownership (so an
// unwinding zelko_exit never leaks one), read in pieces of at most 127 characters.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace zelko {

struct file_closer {
    void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

inline file_ptr open_file(const std::string& name, const char* mode) {
    return file_ptr(std::fopen(name.c_str(), mode));
}

// The longest piece a read takes: a line, or its first 127 characters.
constexpr int piece_limit = 127;

// Reads the next piece into `piece` (NUL bytes kept); false at end of file.
bool read_piece(std::FILE* in, std::string& piece, int limit = piece_limit);

// Reads a whole line of any length with its line feed (NUL bytes kept); false at end of file.
bool read_line(std::FILE* in, std::string& line);

// Reads a whole line of any length, without its line feed; false at end of file.
bool read_whole_line(std::FILE* in, std::string& line);

// Appends the rest of `in` to `out` unchanged. Copying piece by piece writes
// the same bytes; blocks are simply faster for the large table text.
void copy_stream(std::FILE* in, std::FILE* out);

// Writes `text` unchanged.
inline void write_text(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace zelko

// The scrambled form of the parser skeleton files: every byte of the plain
// text rotated on its own, followed by the rotated byte sum of the text.
#pragma once

#include <cstdio>
#include <string>

namespace zelko {

// One reader per scrambled file, fresh for each file.
struct skeleton_reader {
    unsigned char look_ahead = 0;  // the next scrambled byte, already read
    bool look_ahead_read = false;  // whether `look_ahead` holds a byte yet
    int sum = 0;                   // byte sum of the plain text delivered so far, 0-255
};

unsigned char scramble_byte(unsigned char plain);
unsigned char unscramble_byte(unsigned char scrambled);

// Stores the next line (or its first `limit` characters) of plain text in
// `buffer`, which holds at least limit + 1 characters, and terminates it.
// Returns the number of characters stored; 0 at the end when the checksum
// matches; -1 for an empty file, or at the end after reporting a checksum
// mismatch. Text after the last line end is never delivered.
int read_skeleton_line(std::FILE* in, char* buffer, int limit, skeleton_reader& reader);

// Gives in `text` exactly what read_skeleton_line with `limit` delivers, piece
// after piece, until its result is not positive, but decodes the file whole.
// Returns that last result: 0 when the checksum matches, -1 for an empty file
// or after reporting a mismatch. With `report` the report is appended there
// instead of printed (for a caller that reads a skeleton before its turn).
int read_skeleton_text(std::FILE* in, int limit, std::string& text, std::string* report = nullptr);

// Writes the scrambled form of the whole plain stream `in` to `out`.
void encode_skeleton(std::FILE* in, std::FILE* out);

// Writes the plain text of the scrambled stream `in` to `out`; false when the
// checksum does not match (after reporting it).
bool decode_skeleton(std::FILE* in, std::FILE* out);

}  // namespace zelko

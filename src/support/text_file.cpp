/*
 * Reads text from stdio streams into strings the caller reuses, and copies the rest of a stream in
 * blocks.
 */
#include "support/text_file.h"

namespace zelko {

bool read_piece(std::FILE* in, std::string& piece, int limit) {
    piece.clear();
    int c;
    // The size is tested first, so a full piece leaves the next character unread.
    while (static_cast<int>(piece.size()) < limit && (c = getc_unlocked(in)) != EOF) {
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

void copy_stream(std::FILE* in, std::FILE* out) {
    char block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) std::fwrite(block, 1, n, out);
}

bool read_line(std::FILE* in, std::string& line) {
    line.clear();
    int c;
    while ((c = getc_unlocked(in)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

bool read_whole_line(std::FILE* in, std::string& line) {
    if (!read_line(in, line)) return false;
    // A blank line thus gives true with an empty string.
    if (line.back() == '\n') line.pop_back();
    return true;
}

}  // namespace zelko

#include "support/text_file.h"

namespace zelko {

bool read_piece(std::FILE* in, std::string& piece, int limit) {
    piece.clear();
    int c;
    while (static_cast<int>(piece.size()) < limit && (c = std::getc(in)) != EOF) {
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

bool read_whole_line(std::FILE* in, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    return any;
}

}  // namespace zelko

#include "frontend/skeleton_codec.h"

#include "support/run.h"

namespace zelko {

namespace {

// Scrambling rotates a byte left by three bits; unscrambling rotates it right
// by three. Every shipped skeleton file is made with this choice.
constexpr unsigned rotation = 3;

int add_to_sum(int sum, unsigned char c) { return (sum + c) % 256; }

void report_checksum_mismatch(int stored, int calculated) {
    say("Error in checksum => stored: %d\n", stored);
    say("                 calculated: %d\n", calculated);
}

// Reads the next scrambled byte into `reader.look_ahead`; false at end of file.
bool read_look_ahead(std::FILE* in, skeleton_reader& reader) {
    int b = std::getc(in);
    if (b == EOF) return false;
    reader.look_ahead = static_cast<unsigned char>(b);
    reader.look_ahead_read = true;
    return true;
}

}  // namespace

unsigned char scramble_byte(unsigned char plain) {
    return static_cast<unsigned char>((plain << rotation) | (plain >> (8 - rotation)));
}

unsigned char unscramble_byte(unsigned char scrambled) {
    return static_cast<unsigned char>((scrambled >> rotation) | (scrambled << (8 - rotation)));
}

// The reader keeps a separate "byte read" mark rather than taking a zero
// look-ahead for "nothing read": a checksum of 0 right after a line end is then
// still checked, and a NUL byte at the start of a line is still delivered.
int read_skeleton_line(std::FILE* in, char* buffer, int limit, skeleton_reader& reader) {
    if (!reader.look_ahead_read && !read_look_ahead(in, reader)) return -1;
    int count = 0;
    while (true) {
        if (count >= limit) {
            buffer[count] = '\0';
            return count;
        }
        unsigned char c = unscramble_byte(reader.look_ahead);
        if (!read_look_ahead(in, reader)) {
            // c was the stored checksum; what this call stored is not delivered.
            if (c == reader.sum) return 0;
            report_checksum_mismatch(c, reader.sum);
            return -1;
        }
        reader.sum = add_to_sum(reader.sum, c);
        buffer[count++] = static_cast<char>(c);
        if (c == '\n' || c == '\r') {
            buffer[count] = '\0';
            return count;
        }
    }
}

void encode_skeleton(std::FILE* in, std::FILE* out) {
    int sum = 0;
    int b;
    while ((b = std::getc(in)) != EOF) {
        sum = add_to_sum(sum, static_cast<unsigned char>(b));
        std::putc(scramble_byte(static_cast<unsigned char>(b)), out);
    }
    std::putc(scramble_byte(static_cast<unsigned char>(sum)), out);
}

bool decode_skeleton(std::FILE* in, std::FILE* out) {
    int before = std::getc(in);
    if (before == EOF) return true;
    int sum = 0;
    int b;
    while ((b = std::getc(in)) != EOF) {
        unsigned char c = unscramble_byte(static_cast<unsigned char>(before));
        sum = add_to_sum(sum, c);
        std::putc(c, out);
        before = b;
    }
    int stored = unscramble_byte(static_cast<unsigned char>(before));
    if (stored == sum) return true;
    report_checksum_mismatch(stored, sum);
    return false;
}

}  // namespace zelko

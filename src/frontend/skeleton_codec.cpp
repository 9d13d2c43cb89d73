#include "frontend/skeleton_codec.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define ZELKO_SIXTEEN_AT_A_TIME 1
#endif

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

void report_checksum_mismatch(int stored, int calculated, std::string* report) {
    if (!report) return report_checksum_mismatch(stored, calculated);
    *report += "Error in checksum => stored: " + std::to_string(stored) + "\n";
    *report += "                 calculated: " + std::to_string(calculated) + "\n";
}

// Reads the next scrambled byte into `reader.look_ahead`; false at end of file.
bool read_look_ahead(std::FILE* in, skeleton_reader& reader) {
    int b = std::getc(in);
    if (b == EOF) return false;
    reader.look_ahead = static_cast<unsigned char>(b);
    reader.look_ahead_read = true;
    return true;
}

// Unscrambles `n` bytes in place, sixteen (with SSE2) or eight at a time, and
// answers the sum of the plain bytes (modulo 2^32: only its low byte is
// compared). Each 16-bit lane of `lanes` adds two bytes a step, so 128 steps
// cannot overflow it.
unsigned unscramble_in_place(char* p, std::size_t n) {
    constexpr std::uint64_t low_bits = 0x1F1F1F1F1F1F1F1FULL;  // a byte's top five bits, moved down by three
    constexpr std::uint64_t byte_pairs = 0x00FF00FF00FF00FFULL;
    static_assert(rotation == 3);
    unsigned sum = 0;
    std::size_t i = 0;
#ifdef ZELKO_SIXTEEN_AT_A_TIME
    // Sixteen bytes a step; the byte sums of each half are added up in 64 bits.
    {
        const __m128i low = _mm_set1_epi8(0x1F), zero = _mm_setzero_si128();
        __m128i sums = zero;
        for (; i + 16 <= n; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            x = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(x, 3), low), _mm_andnot_si128(low, _mm_slli_epi16(x, 5)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), x);
            sums = _mm_add_epi64(sums, _mm_sad_epu8(x, zero));
        }
        sum += static_cast<unsigned>(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    const std::size_t words_end = n - n % 8;
    while (i < words_end) {
        std::uint64_t lanes = 0;
        const std::size_t end = std::min(words_end, i + 8 * 128);
        for (; i < end; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, p + i, 8);
            x = ((x >> 3) & low_bits) | ((x << 5) & ~low_bits);
            std::memcpy(p + i, &x, 8);
            lanes += (x & byte_pairs) + ((x >> 8) & byte_pairs);
        }
        for (int lane = 0; lane < 4; ++lane) sum += static_cast<unsigned>((lanes >> (16 * lane)) & 0xFFFF);
    }
    for (; i < n; ++i) {
        p[i] = static_cast<char>(unscramble_byte(static_cast<unsigned char>(p[i])));
        sum += static_cast<unsigned char>(p[i]);
    }
    return sum;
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

// The line reader delivers every piece that ends in a line end or fills the
// limit; only a shorter remainder after the last line end stays behind (with the
// stored checksum, the file's last byte). So the whole file is decoded at once
// and written up to the last point where a piece ended.
int read_skeleton_text(std::FILE* in, int limit, std::string& text, std::string* report) {
    std::string& plain = text;
    // Room for the whole file at once where its size is known (a caller that
    // reuses `text` keeps its room): the file is then read without growing,
    // copying or clearing the text again. A short read is the end of the file.
    struct stat st;
    bool sized = fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode);
    std::size_t step = sized ? static_cast<std::size_t>(st.st_size) + 1 : std::size_t{1} << 16;
    std::size_t size = 0;
    for (;;) {
        if (plain.size() < size + step) plain.resize(size + step);
        std::size_t asked = plain.size() - size;
        std::size_t n = std::fread(plain.data() + size, 1, asked, in);
        size += n;
        if (n < asked) break;
        step = std::size_t{1} << 16;
    }
    plain.resize(size);
    if (plain.empty()) return -1;
    unsigned sum = unscramble_in_place(plain.data(), plain.size());
    int stored = static_cast<unsigned char>(plain.back());
    plain.pop_back();
    if (limit <= 0) {  // the reader's first piece is empty
        plain.clear();
        return 0;
    }
    sum = (sum - static_cast<unsigned>(stored)) % 256;
    std::size_t lines_end = plain.size();
    while (lines_end > 0 && plain[lines_end - 1] != '\n' && plain[lines_end - 1] != '\r') --lines_end;
    std::size_t tail = plain.size() - lines_end;
    plain.resize(lines_end + tail - tail % static_cast<std::size_t>(limit));
    if (static_cast<unsigned>(stored) == sum) return 0;
    report_checksum_mismatch(stored, static_cast<int>(sum), report);
    return -1;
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

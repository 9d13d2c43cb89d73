/*
 * Checks the skeleton codec from both directions. Texts are encoded into temporary files, then
 * read back line by line, as a whole text, or by decoding one file into another. An encoded file
 * holds the scrambled bytes followed by one more scrambled byte, the sum of the plain bytes modulo
 * 256. The reading helpers capture stdout along with the result, because a checksum mismatch is
 * reported there. Damage is simulated by overwriting single bytes of an encoded string before it
 * is read.
 */
#include "frontend/skeleton_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/text_file.h"

namespace zelko {
namespace {

// An anonymous file holding `text`, positioned at its start.
file_ptr file_holding(const std::string& text) {
    file_ptr f(std::tmpfile());
    write_text(f.get(), text);
    std::rewind(f.get());
    return f;
}

// Rewinds first because whoever wrote the stream left it at its end; the repositioning is also
// what permits reading after writing on an update stream.
std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string text;
    // An int keeps EOF apart from the byte 0xFF, which occurs in the texts that hold every byte
    // value.
    int c;
    while ((c = std::getc(f)) != EOF) text.push_back(static_cast<char>(c));
    return text;
}

std::string encoded(const std::string& plain) {
    file_ptr in = file_holding(plain);
    file_ptr out(std::tmpfile());
    encode_skeleton(in.get(), out.get());
    return contents(out.get());
}

// Builds the expected bytes with scramble_byte alone, without a checksum, so a test has to append
// the scrambled sum itself.
std::string scrambled(const std::string& plain) {
    std::string s;
    for (char c : plain) s.push_back(static_cast<char>(scramble_byte(static_cast<unsigned char>(c))));
    return s;
}

struct decode_result {
    std::string text;
    bool intact;
    std::string printed;
};

decode_result decoded(const std::string& file) {
    file_ptr in = file_holding(file);
    file_ptr out(std::tmpfile());
    testing::internal::CaptureStdout();
    bool intact = decode_skeleton(in.get(), out.get());
    // Output still in the stdio buffer must reach the captured stream before the capture ends.
    std::fflush(stdout);
    std::string printed = testing::internal::GetCapturedStdout();
    // The text is collected whether or not the file was intact, so tests can see what a damaged
    // file still delivers.
    return {contents(out.get()), intact, printed};
}

struct lines_result {
    std::vector<std::string> pieces;
    int last;  // the first result that was not positive
    std::string printed;
};

// Calls the line reader until it stops, checking that every piece is terminated.
lines_result read_lines(const std::string& file, int limit = 128) {
    file_ptr in = file_holding(file);
    skeleton_reader reader;
    // One byte more than the limit leaves room for the terminator after a full piece. The 'X' fill
    // keeps a missing terminator from passing as a zero that was there from the start.
    std::vector<char> buffer(static_cast<std::size_t>(limit) + 1, 'X');
    lines_result r;
    testing::internal::CaptureStdout();
    int n;
    while ((n = read_skeleton_line(in.get(), buffer.data(), limit, reader)) > 0) {
        EXPECT_LE(n, limit);
        EXPECT_EQ(buffer[static_cast<std::size_t>(n)], '\0');
        // The length is passed explicitly, since a piece may contain NUL bytes that would
        // otherwise cut it short.
        r.pieces.emplace_back(buffer.data(), static_cast<std::size_t>(n));
    }
    r.last = n;
    std::fflush(stdout);
    r.printed = testing::internal::GetCapturedStdout();
    return r;
}

// The exact text of the mismatch report, with the sum read from the file first and the sum of the
// delivered bytes second.
std::string checksum_report(int stored, int calculated) {
    return "Error in checksum => stored: " + std::to_string(stored) +
           "\n                 calculated: " + std::to_string(calculated) + "\n";
}

TEST(SkeletonCodec, ScramblesEachByteAloneAndAppendsTheScrambledByteSum) {
    EXPECT_EQ(scramble_byte(0x01), 0x08);  // a rotation by three bits to the left
    EXPECT_EQ(scramble_byte(0xE1), 0x0F);
    // Covers the whole byte range, so no two values may scramble to the same byte.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(unscramble_byte(scramble_byte(static_cast<unsigned char>(b))), b);
    // 'a' + 'b' + '\n' = 205; 200 * 3 = 600 = 88 modulo 256.
    EXPECT_EQ(encoded("ab\n"), scrambled("ab\n") + scrambled("\xCD"));
    EXPECT_EQ(encoded(std::string(3, '\xC8')), scrambled(std::string(3, '\xC8') + "\x58"));
    // Even an empty text gives a file of one byte: the sum is 0, and a rotated 0 stays 0.
    EXPECT_EQ(encoded(""), std::string(1, '\0'));
}

struct line_case {
    const char* name;
    std::string text;
    // Counts text bytes only; the terminator comes on top.
    int limit;
    std::vector<std::string> pieces;
};

// A piece ends after '\n' or '\r', or once it is as long as the limit: "abcde\n" with limit 2
// gives "ab", "cd", "e\n". A short tail without a line end is not delivered, so "a\nlast" yields
// just "a\n" and still ends with 0.
TEST(SkeletonCodec, LineReaderDeliversTheTextLineByLineAndEndsWithZero) {
    const std::string x128(128, 'x');
    const std::string sum_zero(256, '\n');  // 2560 = 0 modulo 256, and a checksum byte of 0
    const std::vector<line_case> cases = {
        {"empty text", "", 128, {}},
        {"lines", "int a;\n\nint b;\n", 128, {"int a;\n", "\n", "int b;\n"}},
        {"line of the limit", x128 + "\n", 128, {x128, "\n"}},
        {"line of two limits and more", std::string(300, 'y') + "\n", 128,
         {std::string(128, 'y'), std::string(128, 'y'), std::string(44, 'y') + "\n"}},
        {"small limit", "abcde\n", 2, {"ab", "cd", "e\n"}},
        {"last line without newline", "a\nlast", 128, {"a\n"}},
        {"carriage returns end lines", "a\r\nb\rc\n", 128, {"a\r", "\n", "b\r", "c\n"}},
        {"checksum of zero after a line end", sum_zero, 128,
         std::vector<std::string>(256, "\n")},
        {"NUL bytes", std::string("a\n\0b\n", 5), 128, {"a\n", std::string("\0b\n", 3)}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        lines_result r = read_lines(encoded(c.text), c.limit);
        EXPECT_EQ(r.pieces, c.pieces);
        EXPECT_EQ(r.last, 0);
        EXPECT_EQ(r.printed, "");
    }
}

// A file of no bytes lacks even the checksum byte, unlike an encoded empty text, which ends with
// 0. The same -1 also stands for a mismatch, so only the printed report tells the two apart.
TEST(SkeletonCodec, LineReaderAnswersMinusOneForAnEmptyFileSilently) {
    lines_result r = read_lines("");
    EXPECT_TRUE(r.pieces.empty());
    EXPECT_EQ(r.last, -1);
    EXPECT_EQ(r.printed, "");
}

TEST(SkeletonCodec, DamagedByteDeliversEveryLineThenReportsTheChecksums) {
    // "ab\ncd\n" sums to 414 = 158; the 'b' becomes 'c', or the checksum byte becomes 157.
    struct damage {
        // Index into the encoded file; 6 is the checksum byte behind the six text bytes.
        std::size_t at;
        // Given unscrambled, and scrambled before it replaces the byte.
        char plain;
        std::vector<std::string> pieces;
        int stored, calculated;
    };
    const std::vector<damage> cases = {
        {1, 'c', {"ac\n", "cd\n"}, 158, 159},
        {6, '\x9D', {"ab\n", "cd\n"}, 157, 158},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(d.at);
        std::string file = encoded("ab\ncd\n");
        file[d.at] = static_cast<char>(scramble_byte(static_cast<unsigned char>(d.plain)));
        lines_result r = read_lines(file);
        EXPECT_EQ(r.pieces, d.pieces);
        EXPECT_EQ(r.last, -1);
        EXPECT_EQ(r.printed, checksum_report(d.stored, d.calculated));
    }
}

// Here a last line without a newline survives, although the line reader leaves such a tail out.
TEST(SkeletonCodec, DecodingAnEncodedTextGivesItBack) {
    std::string every_byte;
    for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
    for (const std::string& text : {std::string(), std::string("one line\n"),
                                    std::string("no newline"), every_byte}) {
        decode_result r = decoded(encoded(text));
        EXPECT_EQ(r.text, text);
        EXPECT_TRUE(r.intact);
        EXPECT_EQ(r.printed, "");
    }
}

TEST(SkeletonCodec, DecodingReportsADamagedFileAfterWritingItsText) {
    std::string file = encoded("ab\n");
    // Turning 'a' into 'b' raises the sum from 205 to 206, while the stored byte stays 205.
    file[0] = static_cast<char>(scramble_byte('b'));
    decode_result r = decoded(file);
    EXPECT_EQ(r.text, "bb\n");
    EXPECT_FALSE(r.intact);
    EXPECT_EQ(r.printed, checksum_report(205, 206));

    decode_result empty = decoded("");
    EXPECT_EQ(empty.text, "");
    EXPECT_EQ(empty.printed, "");
}

// The whole-file decoder gives what the line reader's pieces add up to, with
// the same final result and report, whatever the lines, the limit or the damage.
TEST(SkeletonCodec, WholeFileDecoderGivesExactlyWhatTheLineReaderDelivers) {
    struct copy_case {
        const char* name;
        std::string file;
        int limit;
    };
    std::string damaged = encoded("ab\ncd\n");
    damaged[1] = static_cast<char>(scramble_byte('c'));
    std::string long_tail = "a\n" + std::string(300, 't');
    std::string every_byte;
    // As 7 is odd, each run of 256 steps meets every byte value once, and i / 256 shifts the next
    // run by one. The length 1037 is four runs and 13 bytes.
    for (int i = 0; i < 1037; ++i) every_byte += static_cast<char>((i * 7 + i / 256) % 256);
    const std::vector<copy_case> cases = {
        {"empty file", "", 128},
        {"empty text", encoded(""), 128},
        {"lines", encoded("int a;\n\nint b;\n"), 128},
        {"last line without newline", encoded("a\nlast"), 128},
        {"tail of two limits and more", encoded(long_tail), 128},
        {"tail of exactly the limit", encoded("a\n" + std::string(128, 't')), 128},
        {"small limit", encoded("abcde\nfg"), 2},
        {"no limit", encoded("abc\n"), 0},
        {"carriage returns", encoded("a\r\nb\rc"), 128},
        {"damaged byte", damaged, 128},
        {"large text", encoded(std::string(70000, 'z') + "\n" + long_tail), 128},
        {"every byte value, odd length", encoded(every_byte), 128},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line reader needs room for at least one byte. For limit 0 its outcome is thrown away
        // on the next line and replaced by the expected one: no text, result 0, no report.
        lines_result lines = read_lines(c.file, std::max(c.limit, 1));
        if (c.limit <= 0) lines = {{}, 0, ""};
        std::string by_lines;
        for (const std::string& piece : lines.pieces) by_lines += piece;
        file_ptr in = file_holding(c.file);
        // Old content shows whether the decoder replaces the string instead of appending to it,
        // also when there is nothing to deliver.
        std::string text = "left over";
        testing::internal::CaptureStdout();
        int result = read_skeleton_text(in.get(), c.limit, text);
        std::fflush(stdout);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(text, by_lines);
        EXPECT_EQ(result, lines.last);
        EXPECT_EQ(printed, lines.printed);
    }
}

}  // namespace
}  // namespace zelko

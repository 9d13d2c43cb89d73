/*
 * Checks how a run ends, how diagnostics are ordered, and how text is read in pieces. An exit
 * shows up as a thrown exit_request, so the tests can look at the files left behind. Each test
 * works in its own scratch directory, and those that touch the state of a run call reset_run
 * first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "support/run.h"
#include "support/text_file.h"
#include "test_support.h"

using namespace zelko;

TEST(RunExit, RemovesOnlyTemporaryFilesThisRunCreated) {
    test::scratch_dir dir;
    reset_run();
    // Present but never noted as created, so the exit has to leave it alone.
    test::write_file("gram.tmp", "old");
    test::write_file("sa.tmp", "made");
    note_temp_created("sa.tmp");
    EXPECT_THROW(zelko_exit(2), exit_request);
    EXPECT_FALSE(test::file_exists("sa.tmp"));
    EXPECT_TRUE(test::file_exists("gram.tmp"));
}

TEST(RunExit, KeepTempsLeavesFiles) {
    test::scratch_dir dir;
    reset_run();
    settings.keep_temps = true;
    test::write_file("sa.tmp", "made");
    note_temp_created("sa.tmp");
    try {
        zelko_exit(1);
    } catch (const exit_request& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_TRUE(test::file_exists("sa.tmp"));
}

// Both streams go to one file, standard output unbuffered: the file shows the
// order in which the text reached them. Gathered diagnostics come out at the
// end of the gathering, or before the next text on standard output.
TEST(Diagnostics, GatheredTextKeepsItsOrderWithStandardOutput) {
    test::scratch_dir dir;
    reset_run();
    std::fflush(stdout);
    std::fflush(stderr);
    std::FILE* both = std::fopen("both", "w");
    ASSERT_NE(both, nullptr);
    // Copies of the real streams, put back before the expectations below, whose messages would
    // otherwise go into the file.
    int saved_out = dup(1), saved_err = dup(2);
    dup2(fileno(both), 1);
    dup2(fileno(both), 2);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string long_line(600, 'x');
    std::string before_say;
    diagnose("one\n");
    {
        gathered_diagnostics gathering;
        diagnose("%s:%d: two\n", "g.zy", 2);
        diagnose("%s\n", long_line.c_str());
        // Read while the gathering is still open: only "one" may have arrived by now.
        before_say = test::read_file("both");
        say("three\n");
        diagnose("four\n");
    }
    diagnose("five\n");
    std::fflush(stdout);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    std::fclose(both);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    EXPECT_EQ(before_say, "one\n");
    EXPECT_EQ(test::read_file("both"), "one\ng.zy:2: two\n" + long_line + "\nthree\nfour\nfive\n");
}

TEST(TextFile, PiecesEndAtNewlineOrAtTheLimit) {
    test::scratch_dir dir;
    // The 130 x's come out as 127 and then 3 with their newline. The last piece has no newline and
    // holds a zero byte, so its length of 3 must not be measured as that of a C string.
    test::write_file("in", std::string(130, 'x') + "\nab\n" + std::string("c\0d", 3));
    file_ptr f = open_file("in", "r");
    std::string piece;
    ASSERT_TRUE(read_piece(f.get(), piece));
    EXPECT_EQ(piece.size(), 127u);
    ASSERT_TRUE(read_piece(f.get(), piece));
    EXPECT_EQ(piece, "xxx\n");
    ASSERT_TRUE(read_piece(f.get(), piece));
    EXPECT_EQ(piece, "ab\n");
    ASSERT_TRUE(read_piece(f.get(), piece));
    EXPECT_EQ(piece, std::string("c\0d", 3));
    EXPECT_FALSE(read_piece(f.get(), piece));
}

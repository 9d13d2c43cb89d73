#include <gtest/gtest.h>

#include "support/run.h"
#include "support/text_file.h"
#include "test_support.h"

using namespace zelko;

TEST(RunExit, RemovesOnlyTemporaryFilesThisRunCreated) {
    test::scratch_dir dir;
    reset_run();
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

TEST(TextFile, PiecesEndAtNewlineOrAtTheLimit) {
    test::scratch_dir dir;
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

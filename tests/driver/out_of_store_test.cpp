/*
 * Checks what happens when operator new finds no memory. One test starts the zelko program under a
 * limit on its address space and looks at its message, its status and its temporary files, with
 * and without -k. The other runs zelko inside the test process, where the new-handler is shared by
 * everything, and checks that the earlier handler is installed again afterwards.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "test_support.h"

using namespace zelko::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
// GCC defines the macro tested above, while Clang answers through __has_feature.
constexpr bool sanitized = __has_feature(address_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// The zelko program under a small address-space limit, reading a rule whose
// 16 MB name the scanner must hold: the memory-exhaustion handler ends the run.
int run_short_of_memory(const std::string& options, std::string* out) {
    write_file("big.y", "%%\n%%\n" + std::string(16'000'000, 'a') + " : b ;\n");
    std::string zelko = std::string(ZELKO_BINARY_DIR) + "/zelko";
    // The limit counts in units of 1024 bytes, so the whole process gets about 24.6 million bytes,
    // too few for two copies of the name. It is set in the shell that run_command starts and
    // leaves the test process alone.
    return run_command("ulimit -v 24000 && '" + zelko + "' big.y out.c " + options, out);
}

TEST(OutOfStore, ReportsAndRemovesTheTemporaryFiles) {
    if (sanitized) GTEST_SKIP() << "the sanitizer runtime needs more address space than the limit";
    scratch_dir dir;
    std::string out;
    EXPECT_EQ(run_short_of_memory("", &out), 2);
    EXPECT_EQ(out, "[ZELKO] Operator new failed: out of store!\n");
    for (const char* t : {"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp"}) EXPECT_FALSE(file_exists(t)) << t;

    EXPECT_EQ(run_short_of_memory("-k", &out), 2);
    for (const char* t : {"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp"}) EXPECT_TRUE(file_exists(t)) << t;
}

void callers_handler() { throw std::bad_alloc(); }

TEST(OutOfStore, TheCallersHandlerIsBackAfterTheRun) {
    scratch_dir dir;
    write_file("g.y", "%%\n%%\na b ;\n");
    // The previous handler is kept, because set_new_handler changes the whole process and later
    // tests must not inherit this one.
    std::new_handler before = std::set_new_handler(callers_handler);
    EXPECT_EQ(run_zelko_captured({"g.y"}), 2);
    EXPECT_EQ(std::get_new_handler(), &callers_handler);
    std::set_new_handler(before);
}

}  // namespace

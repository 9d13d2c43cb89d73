// libFuzzer target: each input is written as a grammar file and run through the
// whole program with two sets of options. A crash, a hang or a temporary file
// left behind is a finding.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/zelko.h"

namespace {

std::string work_dir;

void remove_work_dir() {
    std::error_code ec;
    std::filesystem::current_path(work_dir + "/..", ec);
    std::filesystem::remove_all(work_dir, ec);
}

bool exists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0;
}

void run(const char* const* argv, int argc) {
    int status = zelko::run_zelko(argc, argv);
    if (status < 0 || status > 2) __builtin_trap();
    for (const char* temp : {"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp", "lrp.tab", "lrp.tmp"})
        if (exists(temp)) __builtin_trap();  // clean-up missed a temporary file
}

}  // namespace

// Works in a fresh directory below the current one, removed at exit, and sends
// the program's messages to /dev/null.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char name[] = "zelko-fuzz-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    work_dir = std::filesystem::absolute(name).string();
    std::filesystem::current_path(work_dir);
    std::atexit(remove_work_dir);
    int null = open("/dev/null", O_WRONLY);
    if (null < 0) std::abort();
    dup2(null, 1);
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* grammar = std::fopen("g.y", "wb");
    if (!grammar) std::abort();
    std::fwrite(data, 1, size, grammar);
    std::fclose(grammar);
    const char* const plain[] = {"zelko", "g.y", "out.c", "-d", "-h", nullptr};
    const char* const strict[] = {"zelko", "g.y", "out.c", "-e", "-s3", "-n", nullptr};
    run(plain, 5);
    run(strict, 6);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec)) std::filesystem::remove_all(entry.path(), ec);
    return 0;
}

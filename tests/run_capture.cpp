#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver/zelko.h"
#include "test_support.h"

namespace zelko::test {

int run_zelko_captured(const std::vector<std::string>& args, std::string* output) {
    std::vector<const char*> argv{"zelko"};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::fflush(stdout);
    char name[] = "/tmp/zelko-out-XXXXXX";
    int capture = mkstemp(name);
    int saved = dup(1);
    dup2(capture, 1);
    int status = run_zelko(static_cast<int>(argv.size()) - 1, argv.data());
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(capture);
    if (output) *output = read_file(name);
    std::remove(name);
    return status;
}

}  // namespace zelko::test

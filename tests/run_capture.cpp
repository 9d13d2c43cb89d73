/*
 * Runs the program inside the test process and returns what it wrote to descriptors 1 and 2. Each
 * captured descriptor is pointed at a temporary file, and put back when its text is read or the
 * object is destroyed. The stdio buffers are flushed before and after the run, so buffered text
 * lands on the right side of each switch.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/zelko.h"
#include "test_support.h"

namespace zelko::test {

namespace {

// Sends file descriptor `fd` into a temporary file until `text` is called.
class fd_capture {
public:
    explicit fd_capture(int fd) : fd_(fd), file_(mkstemp(name_)), saved_(dup(fd)) { dup2(file_, fd_); }
    ~fd_capture() {
        restore();
        std::remove(name_);
    }
    fd_capture(const fd_capture&) = delete;
    fd_capture& operator=(const fd_capture&) = delete;

    std::string text() {
        restore();
        return read_file(name_);
    }

private:
    int fd_;
    // Stands before file_ because members are initialised in declaration order and mkstemp fills
    // in this array.
    char name_[32] = "/tmp/zelko-out-XXXXXX";
    int file_;
    int saved_;
    bool restored_ = false;

    void restore() {
        if (restored_) return;
        restored_ = true;
        dup2(saved_, fd_);
        close(saved_);
        close(file_);
    }
};

}  // namespace

int run_zelko_captured(const std::vector<std::string>& args, std::string* output, std::string* errors) {
    std::vector<const char*> argv{"zelko"};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    fd_capture out(1);
    std::optional<fd_capture> err;
    if (errors) err.emplace(2);
    // The closing null pointer is not counted: one argument gives size 3 and a count of 2.
    int status = run_zelko(static_cast<int>(argv.size()) - 1, argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    std::string out_text = out.text();
    if (output) *output = out_text;
    if (errors) *errors = err->text();
    return status;
}

}  // namespace zelko::test

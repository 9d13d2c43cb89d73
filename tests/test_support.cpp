/*
 * Gives the tests a throwaway working directory, whole-file reading and writing, shell commands
 * with captured output, and access to skeletons and corpus grammars. Relative names resolve in the
 * current directory, so a scratch_dir must exist before files are written or skeletons copied.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run.h"

namespace zelko::test {

scratch_dir::scratch_dir() {
    // A writable array, because mkdtemp replaces the X's in place.
    char templ[] = "/tmp/zelko-test-XXXXXX";
    char* made = mkdtemp(templ);
    if (!made) std::abort();
    path_ = made;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

scratch_dir::~scratch_dir() {
    // The error_code forms do not throw, which a destructor must not do. The directory is left
    // before it is removed.
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

// A file that can not be opened reads as an empty string.
std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

bool file_exists(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

int run_command(const std::string& command, std::string* output) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    // Reads to the end of the output before pclose waits for the command.
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int status = pclose(p);
    if (output) *output = text;
    // A command ended by a signal has no exit status and gives -1, as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void copy_skeletons() {
    for (const char* name : {"parser1.gen", "parser2.gen", "zelkolex.gen"})
        std::filesystem::copy_file(std::string(ZELKO_BINARY_DIR) + "/" + name, name,
                                   std::filesystem::copy_options::overwrite_existing);
}

std::string corpus_grammar(const std::string& name) {
    for (const std::string& dir : {std::string(ZELKO_TEST_DATA) + "/corpus", std::string(ZELKO_CORPUS)}) {
        std::string path = dir + "/" + name;
        if (file_exists(path)) return path;
    }
    return std::string();
}

std::string test_name(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

// Cuts at the first dot, so "a.b.zy" gives "a"; a name without a dot is kept whole.
std::string grammar_file_test_name(const std::string& file) { return test_name(file.substr(0, file.find('.'))); }

}  // namespace zelko::test

// Helpers shared by the test suites.
#pragma once

#include <string>
#include <vector>

namespace zelko::test {

// Creates a fresh empty directory and makes it the working directory for the
// lifetime of the object (every run writes its temporary files there).
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

std::string read_file(const std::string& name);
void write_file(const std::string& name, const std::string& text);
bool file_exists(const std::string& name);

// Runs the program in-process; returns the exit status and fills `output` with
// what it printed on standard output (and `errors` with standard error).
int run_zelko_captured(const std::vector<std::string>& args, std::string* output = nullptr,
                       std::string* errors = nullptr);

// Runs a shell command; returns its exit status, and its standard output in `output`.
int run_command(const std::string& command, std::string* output = nullptr);

// Copies the built skeleton files (parser1.gen, parser2.gen, zelkolex.gen) into
// the working directory, so an in-process run finds them there.
void copy_skeletons();

// Path of a corpus grammar: the copy in the test data, else the one in the
// shared corpus folder, or "" when neither has it.
std::string corpus_grammar(const std::string& name);

// A test name made of `text`: every character that is no letter or digit
// becomes '_' ("pcc-c" gives "pcc_c").
std::string test_name(std::string text);

// The test name of a grammar file's name without its extension ("pcc-c.zy" gives "pcc_c").
std::string grammar_file_test_name(const std::string& file);

}  // namespace zelko::test

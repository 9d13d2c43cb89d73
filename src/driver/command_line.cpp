#include "driver/command_line.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "support/run.h"

namespace zelko {
namespace {

struct option_row {
    const char* name;
    void (*handler)(const char* argument);
    const char* help;
};

void set_version(const char* argument) {
    if (!argument[2]) return;  // "-s" alone keeps the version
    long n = std::strtol(argument + 2, nullptr, 10);
    if (n < 0) {
        say("[ZELKO] Error: version number must not be negative: %s\n", argument);
        zelko_exit(1);
    }
    settings.version = n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// All eight rows are matched; the usage text lists only the first seven.
const option_row option_table[] = {
    {"-n", [](const char*) { settings.no_main = true; }, "-n...No main function is generated"},
    {"-m", [](const char*) { settings.verbose = true; }, "-m...Messages from the MORV"},
    {"-e", [](const char*) { settings.exit_on_error = true; }, "-e...zelko_exit on error"},
    {"-d", [](const char*) { settings.dump_items = true; }, "-d...Create 'zelko.out' that has items info."},
    {"-v", [](const char*) {}, "-vN..Only valid for virtual memory: N is size in k-bytes >= 8"},
    {"-s", set_version, "-sN..Set parser version number: N is an integer"},
    {"-h", [](const char*) { settings.table_file = true; }, "-h...Generate parsing table file"},
    {"-k", [](const char*) { settings.keep_temps = true; }, "-k...Keep the tempory file"},
};
constexpr int listed_options = 7;

void apply_option(const char* argument) {
    for (const option_row& row : option_table)
        if (std::strncmp(argument, row.name, 2) == 0) {
            row.handler(argument);
            return;
        }
    say("[ZELKO] Error: Unknown switch %s\n", argument);
    zelko_exit(1);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Does `name` lead to one of the run's temporary files in the current directory?
bool names_temporary_file(const std::string& name) {
    static const char* const temporaries[] = {"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp", "lrp.tab", "lrp.tmp"};
    std::size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    bool temporary_name = false;
    for (const char* t : temporaries) temporary_name = temporary_name || base == t;
    struct stat here, there;
    return temporary_name && stat(".", &here) == 0 && stat(dir.c_str(), &there) == 0 && same_file(here, there);
}

}  // namespace

void usage_error() {
    say("What?!  Please use \"ZELKO in-file [out-file] [options]\".\n");
    say("The [options] are: \n");
    for (int i = 0; i < listed_options; ++i) say("%s\n", option_table[i].help);
    zelko_exit(1);
}

file_ptr open_grammar_file(const std::string& name) {
    file_ptr in = open_file(name, "r");
    struct stat st;
    if (!in || fstat(fileno(in.get()), &st) != 0 || S_ISDIR(st.st_mode)) {
        say("[ZELKO] Open file %s error.\n", name.c_str());
        zelko_exit(2);
    }
    return in;
}

int first_option_index(int argc, const char* const* argv) { return argc >= 3 && argv[2][0] != '-' ? 3 : 2; }

void apply_options(int argc, const char* const* argv, int first) {
    for (int i = first; i < argc; ++i) apply_option(argv[i]);
}

void check_file_names(std::FILE* grammar, const std::string& grammar_name, const std::string& out_name) {
    struct stat in, out;
    if (fstat(fileno(grammar), &in) == 0 && stat(out_name.c_str(), &out) == 0 && same_file(in, out)) {
        say("[ZELKO] Error: output file %s is the grammar file.\n", out_name.c_str());
        zelko_exit(1);
    }
    for (const std::string* name : {&grammar_name, &out_name})
        if (names_temporary_file(*name)) {
            say("[ZELKO] Error: %s is the name of a temporary file.\n", name->c_str());
            zelko_exit(1);
        }
}

}  // namespace zelko

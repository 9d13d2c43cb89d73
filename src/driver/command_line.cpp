#include "driver/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "codegen/dump.h"
#include "codegen/tables.h"
#include "support/run.h"
#include "support/safe_file.h"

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

// All rows are matched; the usage text lists only the first seven. The rows
// after -k are options of our own, documented in doc/options.txt (--help).
const option_row option_table[] = {
    {"-n", [](const char*) { settings.no_main = true; }, "-n...No main function is generated"},
    {"-m", [](const char*) { settings.verbose = true; }, "-m...Messages from the MORV"},
    {"-e", [](const char*) { settings.exit_on_error = true; }, "-e...zelko_exit on error"},
    {"-d", [](const char*) { settings.dump_items = true; }, "-d...Create 'zelko.out' that has items info."},
    {"-v", [](const char*) {}, "-vN..Only valid for virtual memory: N is size in k-bytes >= 8"},
    {"-s", set_version, "-sN..Set parser version number: N is an integer"},
    {"-h", [](const char*) { settings.table_file = true; }, "-h...Generate parsing table file"},
    {"-k", [](const char*) { settings.keep_temps = true; }, "-k...Keep the tempory file"},
    {"-l", [](const char*) { settings.line_directives = true; }, nullptr},
    {"-c", [](const char*) { settings.explain_conflicts = true; }, nullptr},
    {"-p", [](const char*) { settings.packed_tables = true; }, nullptr},
    {"-f",
     [](const char* argument) {
         settings.direct_code = true;
         settings.packed_tables = true;  // the direct code falls back on the packed tables
         if (std::isdigit(static_cast<unsigned char>(argument[2]))) {
             const long n = std::strtol(argument + 2, nullptr, 10);
             settings.direct_states = n > INT_MAX ? INT_MAX : n;
         }
     },
     nullptr},
};
constexpr int listed_options = 7;

// What --help lists: every option with its text, from doc/options.txt.
struct option_doc {
    const char* option;
    const char* text;
};
const option_doc option_docs[] = {
#include "driver/option_docs.inc"
};

#ifndef ZELKO_VERSION
#define ZELKO_VERSION "0.0.0"
#endif

// Prints `text` in lines of at most 79 columns, each but the first indented
// by `indent`; a word longer than a line stands on its own.
void say_wrapped(const std::string& text, std::size_t indent) {
    constexpr std::size_t width = 79;
    std::size_t column = indent;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        if (column > indent && column + 1 + word.size() > width) {
            say("\n%*s", static_cast<int>(indent), "");
            column = indent;
        } else if (column > indent) {
            say(" ");
            ++column;
        }
        say("%s", word.c_str());
        column += word.size();
        start = end + 1;
    }
    say("\n");
}

void print_help() {
    say("Usage: zelko in-file [out-file] [options]\n");
    say("       zelko --help | --version\n\n");
    say_wrapped("Writes an LALR(1) parser in C for the grammar in in-file, to out-file or lrparser.c. Options "
                "follow the file names and are recognised by their first two characters.", 0);
    say("\nOptions:\n");
    std::size_t column = 0;
    for (const option_doc& row : option_docs) column = std::max(column, std::strlen(row.option));
    for (const option_doc& row : option_docs) {
        say("  %-*s  ", static_cast<int>(column), row.option);
        say_wrapped(row.text, column + 4);
    }
    say("\n");
    say_wrapped("Exit status: 0 success; 1 a usage error, an unreadable file or a bad precedence declaration; 2 an "
                "unreadable grammar file, syntax errors in the rules, or memory exhaustion.", 0);
}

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

// The run's temporary files in the current directory, looked up once for all
// the names that are checked against them.
struct temporary_files {
    static constexpr const char* names[] = {"gram.tmp", "sa.tmp", "prec.tmp", "suport.tmp", "lrp.tab", "lrp.tmp"};
    std::vector<struct stat> existing;  // those that exist now (a hard link may lead to one)

    void find() {
        for (const char* t : names) {
            struct stat st;
            if (lstat(t, &st) == 0) existing.push_back(st);
        }
    }

    // The current directory, resolved when first needed; false when it
    // cannot be (nothing is then reported).
    bool located() {
        if (!tried_) {
            tried_ = true;
            std::error_code ec;
            std::filesystem::path here = std::filesystem::canonical(".", ec);
            found_ = !ec;
            if (found_)
                for (const char* t : names) paths_.push_back(here / t);
        }
        return found_;
    }

    // Does `name` lead to one of them? Compared after resolving links, and by
    // identity where both exist (a hard link). A plain name in the current
    // directory that is no link is one of them when it is one of their names.
    // Answers "no" without deciding when the directory cannot be resolved.
    bool named_by(const std::string& name) {
        if (names_here_without_link(name)) {
            bool same_name = std::find(std::begin(names), std::end(names), name) != std::end(names);
            return (same_name || hard_link_to_one(name)) && located();
        }
        if (!located()) return false;
        std::error_code ec;
        std::filesystem::path resolved =
            std::filesystem::weakly_canonical(std::filesystem::absolute(link_target(name)), ec);
        if (ec) return false;
        for (const auto& p : paths_)
            if (resolved == p) return true;
        return hard_link_to_one(name);
    }

private:
    std::vector<std::filesystem::path> paths_;
    bool tried_ = false, found_ = false;

    static bool names_here_without_link(const std::string& name) {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
        struct stat st;
        return lstat(name.c_str(), &st) != 0 ? errno == ENOENT : !S_ISLNK(st.st_mode);
    }

    bool hard_link_to_one(const std::string& name) const {
        struct stat named;
        if (existing.empty() || stat(name.c_str(), &named) != 0) return false;
        for (const struct stat& t : existing)
            if (same_file(named, t)) return true;
        return false;
    }
};

// The files the run writes besides the temporary ones: the out-file, and the
// dump and the table file when they are asked for.
std::vector<std::string> output_names(const std::string& out_name) {
    std::vector<std::string> names{out_name};
    if (settings.dump_items) names.push_back(dump_name);
    if (settings.table_file) names.push_back(table_file_name(settings.version));
    return names;
}

}  // namespace

bool answer_help_or_version(int argc, const char* const* argv) {
    if (argc < 2) return false;
    std::string_view first = argv[1];
    if (first == "--help")
        print_help();
    else if (first == "--version")
        say("zelko %s\n", ZELKO_VERSION);
    else
        return false;
    return true;
}

std::vector<std::string> handled_option_names() {
    std::vector<std::string> names;
    for (const option_row& row : option_table) names.push_back(row.name);
    return names;
}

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
    std::vector<std::string> outputs = output_names(out_name);
    struct stat in, out;
    bool grammar_known = fstat(fileno(grammar), &in) == 0;
    for (const std::string& name : outputs)
        if (grammar_known && stat(name.c_str(), &out) == 0 && same_file(in, out)) {
            say("[ZELKO] Error: output file %s is the grammar file.\n", name.c_str());
            zelko_exit(1);
        }
    outputs.insert(outputs.begin(), grammar_name);
    temporary_files temporaries;
    temporaries.find();
    for (const std::string& name : outputs) {
        if (temporaries.named_by(name)) {
            say("[ZELKO] Error: %s is the name of a temporary file.\n", name.c_str());
            zelko_exit(1);
        }
    }
}

}  // namespace zelko

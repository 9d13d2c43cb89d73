// The options are documented once (doc/options.txt); --help, the man page and
// the README's option table must show every option the command line handles.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "test_support.h"

using namespace zelko::test;

namespace {

// One line of doc/options.txt: the option as it is shown, with a placeholder such as N where it
// takes a value, and its description.
struct doc_row {
    std::string option, text;
};

std::vector<doc_row> documented_options() {
    std::istringstream in(read_file(std::string(ZELKO_SOURCE_DIR) + "/doc/options.txt"));
    std::vector<doc_row> rows;
    for (std::string line; std::getline(in, line);) {
        // Empty lines and lines starting with # are not rows.
        if (line.empty() || line[0] == '#') continue;
        std::size_t tab = line.find('\t');
        // The first tab divides the row. Without one, substr(0, npos) takes the whole line as the
        // option and the text stays empty.
        rows.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
    }
    return rows;
}

std::vector<std::string> every_option_name() {
    std::vector<std::string> names = zelko::handled_option_names();
    // The two long options are added by hand, as they are answered only as the first argument and
    // are not in the handled list.
    names.insert(names.end(), {"--help", "--version"});
    return names;
}

std::string roff_hyphens(const std::string& text) {
    std::string out;
    // A roff source writes a literal minus sign as "\-", so -s has to be looked up as "\-s".
    for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// Runs of blanks and line breaks as one blank, without backquotes.
std::string flowed(const std::string& text) {
    // For example "  Set `N`\n   now" becomes "Set N now". Blanks at the start vanish, and a run
    // at the end leaves one blank.
    std::string out;
    for (char c : text) {
        if (c == '`') continue;
        bool blank = c == ' ' || c == '\n';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}

std::string help_text() {
    scratch_dir dir;
    std::string help;
    EXPECT_EQ(run_zelko_captured({"--help"}, &help), 0);
    return help;
}

std::string man_page() { return read_file(std::string(ZELKO_BINARY_DIR) + "/zelko.1"); }
std::string readme() { return read_file(std::string(ZELKO_SOURCE_DIR) + "/README.md"); }

TEST(OptionDocs, EveryHandledOptionIsInHelpManPageAndReadme) {
    const std::string help = help_text(), man = man_page(), read_me = readme();
    for (const std::string& name : every_option_name()) {
        // These searches match only the beginning of an entry, so the name -s also finds a row
        // that shows it with a value, such as -sN.
        EXPECT_NE(help.find("\n  " + name), std::string::npos) << name << " is missing from --help";
        EXPECT_NE(man.find("\n.B " + roff_hyphens(name)), std::string::npos) << name << " is missing from zelko.1";
        EXPECT_NE(read_me.find("| `" + name), std::string::npos) << name << " is missing from README.md";
    }
}

// The README's table is a copy of the list, row by row; every row documents an
// option that exists.
TEST(OptionDocs, EveryDocumentedRowIsAnOptionAndInEveryPlace) {
    const std::string help = flowed(help_text()), read_me = readme();
    const std::vector<std::string> names = every_option_name();
    std::vector<doc_row> rows = documented_options();
    ASSERT_FALSE(rows.empty());
    for (const doc_row& row : rows) {
        // A two-character name also covers a documented form with a value, as -s covers -sN.
        // Longer names must match exactly, so a misspelled --help row would not pass.
        bool handled = false;
        for (const std::string& name : names)
            handled = handled || row.option == name || (name.size() == 2 && row.option.starts_with(name));
        EXPECT_TRUE(handled) << row.option << " is documented but not handled";
        std::string table_row = "| `" + row.option + "` | " + row.text + " |\n";
        EXPECT_NE(read_me.find(table_row), std::string::npos) << "README.md lacks the row\n" << table_row;
        // The help text is wrapped and aligned in columns, so both sides are flowed before they
        // are compared. The README row above is compared unchanged.
        EXPECT_NE(help.find(row.option + " " + flowed(row.text)), std::string::npos) << row.option;
    }
}

TEST(OptionDocs, ManPageNamesTheVersionAndIsCleanRoff) {
    EXPECT_NE(man_page().find("\"zelko " ZELKO_VERSION "\""), std::string::npos);
    if (run_command("command -v groff >/dev/null") != 0) GTEST_SKIP() << "groff is not installed";
    std::string warnings;
    // The option -ww turns on all warnings and -z suppresses the formatted page. What arrives in
    // the string is therefore only complaints, and it must be empty.
    run_command("groff -man -ww -z " + std::string(ZELKO_BINARY_DIR) + "/zelko.1 2>&1", &warnings);
    EXPECT_EQ(warnings, "");
}

}  // namespace

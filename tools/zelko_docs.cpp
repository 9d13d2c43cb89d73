// zelko-docs OPTIONS MAN_TEMPLATE VERSION INC_OUT MAN_OUT: turns the one list of
// options (doc/options.txt: the option, a tab, its text) into the rows that
// `zelko --help` prints and into the OPTIONS section of the man page.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the list. The text still holds its backquotes: the help drops them, the man page
// turns them into bold.
struct option_doc {
    std::string option, text;
};

// Fails both when the file can not be opened and at the first malformed row; rows read before that
// stay in `rows`.
bool read_options(const std::string& name, std::vector<option_doc>& rows) {
    std::ifstream in(name);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Only the first tab separates, so later ones belong to the text. A tab at position 0
        // would mean an empty option.
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) {
            std::fprintf(stderr, "%s: a row needs an option, a tab and a text: %s\n", name.c_str(), line.c_str());
            return false;
        }
        rows.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return true;
}

std::string without_backquotes(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != '`') plain += c;
    return plain;
}

// Escapes just backslash and double quote. Line feeds need no care, since each text comes from a
// single getline.
std::string cxx_literal(const std::string& text) {
    std::string literal = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

// Text for roff: backslashes and hyphens escaped, `names` in bold, and a
// leading dot or quote kept from being read as a request.
std::string roff_text(const std::string& text) {
    // The \& is an empty character to roff: it prints nothing but moves the dot or quote away from
    // the start of the line.
    std::string out = text.starts_with(".") || text.starts_with("'") ? "\\&" : "";
    bool bold = false;
    for (char c : text) {
        if (c == '`')
            out += (bold = !bold) ? "\\fB" : "\\fR";
        else if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // An unpaired backquote would leave the font bold for what follows, so it is closed here.
    return bold ? out + "\\fR" : out;
}

// Each row becomes a braced pair of string literals with a trailing comma, ready to be included
// inside an array initialiser.
std::string help_rows(const std::vector<option_doc>& rows) {
    std::string inc = "// Generated from doc/options.txt by zelko-docs.\n";
    for (const option_doc& row : rows) {
        // Appends only: gcc 12 at -O3 warns falsely on "literal" + std::string.
        inc += "{";
        inc += cxx_literal(row.option);
        inc += ", ";
        inc += cxx_literal(without_backquotes(row.text));
        inc += "},\n";
    }
    return inc;
}

std::string man_options(const std::vector<option_doc>& rows) {
    std::string section;
    for (const option_doc& row : rows)
        section += ".TP\n.B " + roff_text(row.option) + "\n" + roff_text(row.text) + "\n";
    // Drops the final line feed; the test is needed because pop_back on an empty string is
    // undefined.
    if (!section.empty()) section.pop_back();
    return section;
}

bool read_all(const std::string& name, std::string& text) {
    std::ifstream in(name);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty, as an empty string is found at every position.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

bool write_all(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
    // Closing first flushes the buffer, so a write that fails only then is still seen by the test
    // below.
    out.close();
    if (!out) std::fprintf(stderr, "zelko-docs: can not write %s\n", name.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: zelko-docs OPTIONS MAN_TEMPLATE VERSION INC_OUT MAN_OUT\n");
        return 1;
    }
    std::vector<option_doc> rows;
    std::string man;
    if (!read_options(argv[1], rows) || !read_all(argv[2], man)) {
        std::fprintf(stderr, "zelko-docs: can not read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    // The version goes in before the options, so a "@VERSION@" within an option's text stays as
    // written.
    replace_all(man, "@VERSION@", argv[3]);
    replace_all(man, "@OPTIONS@", man_options(rows));
    // The man page is written only if the rows were, and the status is 0 only if both succeed.
    return write_all(argv[4], help_rows(rows)) && write_all(argv[5], man) ? 0 : 1;
}

/*
 * Assembles grammar text, extracts the rules from such text, and runs the program on it in the
 * current directory, gathering the results.
 */
#include "run_grammar.h"

#include "test_support.h"

namespace zelko::test {

std::string grammar_file(const std::string& precedence, const std::string& rules) {
    // The newline before each "%%" puts it at a line start, where rules_section looks, even when a
    // part lacks its final newline.
    return "\n%%\n" + precedence + "\n%%\n" + rules + "\n%%\n";
}

std::string rules_section(const std::string& file_text) {
    std::string section;
    int separators = 0;
    std::size_t at = 0;
    while (at < file_text.size() && separators < 3) {
        std::size_t end = file_text.find('\n', at);
        // Keeps the newline with its line; an unterminated last line ends at the text's size,
        // which ends the loop.
        end = end == std::string::npos ? file_text.size() : end + 1;
        std::string line = file_text.substr(at, end - at);
        if (line.rfind("%%", 0) == 0)
            ++separators;
        else if (separators == 2)
            section += line;
        at = end;
    }
    return section;
}

generated_run generate(const std::string& file_text, const std::vector<std::string>& options) {
    write_file("g.zy", file_text);
    copy_skeletons();  // the outputs stay only when the whole run succeeds
    std::vector<std::string> args{"g.zy", "-k"};
    args.insert(args.end(), options.begin(), options.end());
    generated_run run;
    // A failing status is only recorded, so callers can check failures too.
    run.status = run_zelko_captured(args, &run.console);
    if (file_exists("lrp.tab")) run.lrp_tab = read_file("lrp.tab");
    return run;
}

}  // namespace zelko::test

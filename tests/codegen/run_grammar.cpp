#include "run_grammar.h"

#include "test_support.h"

namespace zelko::test {

std::string grammar_file(const std::string& precedence, const std::string& rules) {
    return "\n%%\n" + precedence + "\n%%\n" + rules + "\n%%\n";
}

generated_run generate(const std::string& file_text, const std::vector<std::string>& options) {
    write_file("g.zy", file_text);
    std::vector<std::string> args{"g.zy", "-k"};
    args.insert(args.end(), options.begin(), options.end());
    generated_run run;
    run.status = run_zelko_captured(args, &run.console);
    if (file_exists("lrp.tab")) run.lrp_tab = read_file("lrp.tab");
    return run;
}

bool run_split_the_grammar() { return file_exists("gram.tmp"); }

}  // namespace zelko::test

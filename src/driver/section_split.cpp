#include "driver/section_split.h"

#include "frontend/lexer.h"
#include "frontend/rules_reader.h"
#include "support/line_directive.h"
#include "support/run.h"
#include "support/safe_file.h"
#include "support/text_file.h"

namespace zelko {
namespace {

struct split_files {
    file_ptr gram, sa, out, prec, suport;
};

// The output file is written under a new name until the run succeeds.
file_ptr create_file(const std::string& name, bool temporary) {
    if (temporary) return create_temp_file(name, "w+");
    file_ptr f = create_output(name, "w+");
    if (!f) {
        say("[ZELKO] Open file %s error.\n", name.c_str());
        zelko_exit(2);
    }
    return f;
}

split_files create_split_files(const std::string& out_name) {
    split_files f;
    f.gram = create_file("gram.tmp", true);
    f.sa = create_file("sa.tmp", true);
    f.out = create_file(out_name, false);
    f.prec = create_file("prec.tmp", true);
    f.suport = create_file("suport.tmp", true);
    return f;
}

void close_split_files(split_files& f, const std::string& out_name, bool keep_out_open) {
    close_checked(f.gram, "gram.tmp");
    close_checked(f.sa, "sa.tmp");
    if (keep_out_open)
        check_written(f.out.get(), out_name);
    else
        close_checked(f.out, out_name);
    close_checked(f.prec, "prec.tmp");
    close_checked(f.suport, "suport.tmp");
}

void write_action_function_head(std::FILE* sa) {
    std::fprintf(sa, "\n");
    std::fprintf(sa, "void semantic_action%d (int sa) \n", settings.version);
    std::fprintf(sa, "   { \n");
    std::fprintf(sa, "   switch ( sa ) \n");
    std::fprintf(sa, "      { \n");
}

void write_action_function_tail(std::FILE* sa) {
    std::fprintf(sa, "      default:\n");
    std::fprintf(sa, "         printf ( \"Parsing Error: Unknown semantic action.\\n\" ); \n");
    std::fprintf(sa, "      };\n");
    std::fprintf(sa, "   };\n");
}

// Copies lines up to one that begins with "%%" (not copied) or end of file.
// Lines are whole lines of any length, so a "%%" far into a long line is text.
void copy_section(std::FILE* grammar, std::FILE* to, line_counter* lines = nullptr) {
    std::string line;
    while (read_line(grammar, line)) {
        ++state.line_number;
        if (line.starts_with("%%")) return;
        write_text(to, line);
        if (lines) lines->count(line);
    }
}

void write_counted(std::FILE* to, const std::string& text, line_counter& lines) {
    write_text(to, text);
    lines.count(text);
}

// With -l the copy of the declarations is framed by #line directives: the
// grammar's line 1 before it, the output's own next line after it.
void copy_declarations(std::FILE* grammar, std::FILE* out, const std::string& out_name) {
    if (!settings.line_directives) return copy_section(grammar, out);
    line_counter lines;
    write_counted(out, line_directive(1, state.grammar_name), lines);
    copy_section(grammar, out, &lines);
    if (!lines.at_line_start()) write_counted(out, "\n", lines);
    write_counted(out, line_directive(lines.lines() + 2, out_name), lines);
    state.output_lines = lines.lines();
}

}  // namespace

rule_annotations split_grammar_file(file_ptr grammar_file, const std::string& out_name, file_ptr* out) {
    std::FILE* grammar = grammar_file.get();
    split_files f = create_split_files(out_name);
    write_action_function_head(f.sa.get());
    if (settings.verbose) say("[ZELKO] processing declarations...\n");
    state.line_number = 1;
    state.error_seen = false;
    copy_declarations(grammar, f.out.get(), out_name);
    copy_section(grammar, f.prec.get());
    state.case_number = 0;
    attach_lexer(grammar);
    if (settings.verbose) say("[ZELKO] parsing translation rules...\n");
    rule_annotations annotations = read_rules(f.gram.get(), f.sa.get());
    write_action_function_tail(f.sa.get());
    if (settings.verbose) say("[ZELKO] processing supporting functions...\n");
    // They begin on the line of the "%%" that ended the rules.
    if (settings.line_directives) write_text(f.suport.get(), line_directive(state.line_number, state.grammar_name));
    copy_stream(grammar, f.suport.get());  // lines are neither counted nor tested here
    attach_lexer(nullptr);
    grammar_file.reset();
    close_split_files(f, out_name, out != nullptr);
    if (out) *out = std::move(f.out);
    return annotations;
}

}  // namespace zelko

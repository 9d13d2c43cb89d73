#include "driver/output_assembly.h"

#include "driver/skeleton_lookup.h"
#include "frontend/skeleton_codec.h"
#include "support/line_directive.h"
#include "support/run.h"
#include "support/safe_file.h"
#include "support/text_file.h"

namespace zelko {

namespace {

// The line reader's limit: a longer line comes out in pieces of this size.
constexpr int skeleton_piece_limit = 128;

[[noreturn]] void cannot_read(const std::string& name) {
    say("[ZELKO] Error: can not open file %s to read.\n", name.c_str());
    zelko_exit(1);
}

// Lets the user's declarations define INIT_LRPARSER and LRPARSER themselves.
void write_macro_guards(std::FILE* out, int version) {
    std::fprintf(out, "#ifndef INIT_LRPARSER \n");
    std::fprintf(out, "   #define INIT_LRPARSER init_lrparser%d\n", version);
    std::fprintf(out, "#endif \n");
    std::fprintf(out, "#ifndef LRPARSER \n");
    std::fprintf(out, "   #define LRPARSER lrparser%d\n", version);
    std::fprintf(out, "#endif \n");
}
constexpr int macro_guard_lines = 6;

// A hosted C program's main returns int; the parser's result is the exit status.
void write_main(std::FILE* out) {
    std::fprintf(out, "int main(void)\n");
    std::fprintf(out, "   {\n");
    std::fprintf(out, "   INIT_LRPARSER();\n");
    std::fprintf(out, "   return LRPARSER();\n");
    std::fprintf(out, "   }\n");
}

// With -l the output's lines are counted as they are appended (`lines`, null
// without -l), and each marker line that the rules reader left after an action
// becomes a directive back to the output's own next line.
void copy_file(std::FILE* out, const std::string& file_name, line_counter* lines, const std::string& out_name) {
    const held_temp* held = held_temp_file(file_name);
    if (held && !lines) {
        std::string_view text = held_text(*held);
        std::fwrite(text.data(), 1, text.size(), out);
        return;
    }
    file_ptr in = open_own_file(file_name, "r");
    if (!in) cannot_read(file_name);
    if (!lines) return copy_stream(in.get(), out);
    for (std::string piece; read_piece(in.get(), piece);) {
        if (lines->at_line_start() && piece == output_line_marker) piece = line_directive(lines->lines() + 2, out_name);
        write_text(out, piece);
        lines->count(piece);
    }
}

// A parser built from a missing, empty, truncated or damaged skeleton would be
// incomplete: the run fails instead (the reader has reported a wrong checksum).
// `text` is room for the decoded text, kept from one skeleton to the next.
void copy_decoded_file(std::FILE* out, const std::string& file_name, line_counter* lines, std::string& text) {
    file_ptr in = open_skeleton(file_name);
    if (!in) {
        say("[ZELKO] Error: can not open file %s to read.\n", file_name.c_str());
        zelko_exit(2);
    }
    int result = read_skeleton_text(in.get(), skeleton_piece_limit, text);
    write_text(out, text);
    if (lines) lines->count(text);
    if (result < 0) {
        say("[ZELKO] Error: the skeleton file %s is damaged.\n", file_name.c_str());
        zelko_exit(2);
    }
}

// With -l, after the supporting functions (which begin with a directive to the
// grammar), a directive back to the output's own next line.
void end_user_code(std::FILE* out, line_counter* lines, const std::string& out_name) {
    if (!lines) return;
    std::string text = lines->at_line_start() ? "" : "\n";
    text += line_directive(lines->lines() + text.size() + 2, out_name);
    write_text(out, text);
    lines->count(text);
}

}  // namespace

void assemble_output(const std::string& out_file_name) {
    file_ptr out = open_file(output_path(out_file_name), "a");
    if (!out) cannot_read(out_file_name);
    line_counter counter(state.output_lines + macro_guard_lines);
    line_counter* lines = settings.line_directives ? &counter : nullptr;
    write_macro_guards(out.get(), settings.version);
    std::string skeleton;
    copy_decoded_file(out.get(), "parser1.gen", lines, skeleton);
    copy_file(out.get(), "lrp.tab", lines, out_file_name);
    copy_file(out.get(), "sa.tmp", lines, out_file_name);
    copy_decoded_file(out.get(), "zelkolex.gen", lines, skeleton);
    copy_decoded_file(out.get(), "parser2.gen", lines, skeleton);
    copy_file(out.get(), "suport.tmp", lines, out_file_name);
    end_user_code(out.get(), lines, out_file_name);
    if (!settings.no_main) write_main(out.get());
    close_checked(out, out_file_name);
}

}  // namespace zelko

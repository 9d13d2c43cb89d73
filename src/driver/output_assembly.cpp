#include "driver/output_assembly.h"

#include "driver/skeleton_lookup.h"
#include "frontend/skeleton_codec.h"
#include "support/run.h"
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

// A hosted C program's main returns int; the parser's result is the exit status.
void write_main(std::FILE* out) {
    std::fprintf(out, "int main()\n");
    std::fprintf(out, "   {\n");
    std::fprintf(out, "   INIT_LRPARSER();\n");
    std::fprintf(out, "   return LRPARSER();\n");
    std::fprintf(out, "   }\n");
}

void copy_file(std::FILE* out, const std::string& file_name) {
    file_ptr in = open_file(file_name, "r");
    if (!in) cannot_read(file_name);
    copy_stream(in.get(), out);
}

// Stops at the end of the text; a damaged file has been appended whole and
// reported by the reader by then.
void copy_decoded_file(std::FILE* out, const std::string& file_name) {
    file_ptr in = open_skeleton(file_name);
    if (!in) cannot_read(file_name);
    skeleton_reader reader;
    char piece[skeleton_piece_limit + 1];
    int length;
    while ((length = read_skeleton_line(in.get(), piece, skeleton_piece_limit, reader)) > 0)
        std::fwrite(piece, 1, static_cast<std::size_t>(length), out);
}

}  // namespace

void assemble_output(const std::string& out_file_name) {
    file_ptr out = open_file(out_file_name, "a");
    if (!out) cannot_read(out_file_name);
    write_macro_guards(out.get(), settings.version);
    copy_decoded_file(out.get(), "parser1.gen");
    copy_file(out.get(), "lrp.tab");
    copy_file(out.get(), "sa.tmp");
    copy_decoded_file(out.get(), "zelkolex.gen");
    copy_decoded_file(out.get(), "parser2.gen");
    copy_file(out.get(), "suport.tmp");
    if (!settings.no_main) write_main(out.get());
}

}  // namespace zelko

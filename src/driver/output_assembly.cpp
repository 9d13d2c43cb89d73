#include "driver/output_assembly.h"

#include <new>
#include <string_view>
#include <string_view>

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

[[noreturn]] void skeleton_missing(const std::string& file_name) {
    say("[ZELKO] Error: can not open file %s to read.\n", file_name.c_str());
    zelko_exit(2);
}

[[noreturn]] void skeleton_damaged(const std::string& file_name) {
    say("[ZELKO] Error: the skeleton file %s is damaged.\n", file_name.c_str());
    zelko_exit(2);
}

// The runtime's place for the direct-coded parser: the lines from the begin
// marker to the end marker are its helpers, and the place marker among them
// stands for the generated function. Without the function (no -f, or a
// grammar too big for it) the whole span goes; with it the marker lines go
// and the function takes the place marker's line.
constexpr std::string_view direct_begin = "/* @direct-code-begin */\n";
constexpr std::string_view direct_place = "/* @direct-code */\n";
constexpr std::string_view direct_end = "/* @direct-code-end */\n";

void fill_direct_place(std::string& text, const std::string& file_name) {
    const std::size_t begin = text.find(direct_begin), end = text.find(direct_end);
    const std::size_t place = text.find(direct_place);
    const bool marked = begin != std::string::npos && end != std::string::npos && place != std::string::npos &&
                        begin < place && place < end;
    if (!settings.direct_code || state.direct_parser.empty()) {
        if (marked) text.erase(begin, end + direct_end.size() - begin);
        return;
    }
    if (!marked) {
        say("[ZELKO] Error: the skeleton file %s has no place for the direct-coded parser.\n", file_name.c_str());
        zelko_exit(2);
    }
    text.erase(end, direct_end.size());
    text.replace(place, direct_place.size(), state.direct_parser);
    text.erase(begin, direct_begin.size());
}

// With -l the table text passes through this stream into the output, which
// counts its lines on the way.
struct counted_output {
    std::FILE* out;
    line_counter* lines;
};

ssize_t write_counted(void* cookie, const char* data, std::size_t size) {
    auto* c = static_cast<counted_output*>(cookie);
    c->lines->count(std::string_view(data, size));
    return static_cast<ssize_t>(std::fwrite(data, 1, size, c->out));
}

int close_counted(void* cookie) {
    delete static_cast<counted_output*>(cookie);
    return 0;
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

output_assembly::output_assembly(const std::string& out_file_name, file_ptr out)
    : out_name_(out_file_name),
      out_(out ? std::move(out) : open_file(output_path(out_file_name), "a")),
      counter_(state.output_lines + macro_guard_lines),
      lines_(settings.line_directives ? &counter_ : nullptr) {
    if (!out_) cannot_read(out_file_name);
}

output_assembly::~output_assembly() = default;

// A parser built from a missing, empty, truncated or damaged skeleton would be
// incomplete: the run fails instead (`report` null: at once, after the
// reader's report of a wrong checksum; else later, by finish()).
void output_assembly::copy_decoded(const char* file_name, std::string* report, bool holds_direct_place) {
    file_ptr in = open_skeleton(file_name);
    if (!in) {
        if (!report) skeleton_missing(file_name);
        head_failed_ = head_missing_ = true;
        return;
    }
    int result = read_skeleton_text(in.get(), skeleton_piece_limit, skeleton_, report);
    if (holds_direct_place && result >= 0) fill_direct_place(skeleton_, file_name);
    write_text(out_.get(), skeleton_);
    if (lines_) lines_->count(skeleton_);
    if (result < 0) {
        if (!report) skeleton_damaged(file_name);
        head_failed_ = true;
    }
}

void output_assembly::write_head() {
    write_macro_guards(out_.get(), settings.version);
    copy_decoded("parser1.gen", tables_streamed_ ? &head_report_ : nullptr);
    head_written_ = true;
}

std::FILE* output_assembly::table_text_stream() {
    tables_streamed_ = true;
    write_head();
    if (!lines_) return out_.get();
    auto* cookie = new counted_output{out_.get(), lines_};
    counting_.reset(fopencookie(cookie, "w", {nullptr, write_counted, nullptr, close_counted}));
    if (!counting_) {
        delete cookie;
        throw std::bad_alloc();
    }
    return counting_.get();
}

void output_assembly::finish() {
    if (!head_written_) write_head();
    if (head_failed_) {
        say("%s", head_report_.c_str());
        if (head_missing_) skeleton_missing("parser1.gen");
        skeleton_damaged("parser1.gen");
    }
    std::FILE* out = out_.get();
    if (counting_) close_checked(counting_, out_name_);
    if (!tables_streamed_) copy_file(out, "lrp.tab", lines_, out_name_);
    copy_file(out, "sa.tmp", lines_, out_name_);
    copy_decoded("zelkolex.gen", nullptr);
    copy_decoded("parser2.gen", nullptr, true);
    copy_file(out, "suport.tmp", lines_, out_name_);
    end_user_code(out, lines_, out_name_);
    if (!settings.no_main) write_main(out);
    close_checked(out_, out_name_);
}

void assemble_output(const std::string& out_file_name) { output_assembly(out_file_name).finish(); }

}  // namespace zelko

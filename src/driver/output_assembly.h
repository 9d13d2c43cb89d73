// Completes the generated C file after the back end has written the tables.
#pragma once

#include <cstdio>
#include <string>

#include "support/line_directive.h"
#include "support/text_file.h"

namespace zelko {

// The assembly of one output file, after the split.
// The pieces before the tables (the macro guards and the first skeleton) may
// be written before the back end runs, so that the table text goes straight
// into the output instead of through "lrp.tab"; what would be reported about
// the first skeleton is reported in its turn, as if it were read there.
class output_assembly {
public:
    // `out`: the output as the split left it open, else it is reopened for appending.
    explicit output_assembly(const std::string& out_file_name, file_ptr out = nullptr);
    ~output_assembly();
    output_assembly(const output_assembly&) = delete;
    output_assembly& operator=(const output_assembly&) = delete;

    // Writes the pieces before the tables and answers the stream that takes
    // the table text (in place of "lrp.tab").
    std::FILE* table_text_stream();

    // Appends the rest (from "lrp.tab" unless the table text was streamed)
    // and closes the output.
    void finish();

private:
    void write_head();
    // `holds_direct_place`: the runtime, whose place for the direct-coded
    // parser is filled with -f and removed without.
    void copy_decoded(const char* file_name, std::string* report, bool holds_direct_place = false);

    std::string out_name_;
    file_ptr out_;
    line_counter counter_;
    line_counter* lines_;    // null without -l
    std::string skeleton_;   // room for a decoded skeleton, kept from one to the next
    bool head_written_ = false;
    bool tables_streamed_ = false;
    bool head_failed_ = false;     // the first skeleton is missing or damaged
    bool head_missing_ = false;
    std::string head_report_;      // its checksum report, printed in its turn
    file_ptr counting_;            // with -l: the table text's stream, counting lines
};

// The whole assembly after the back end has written "lrp.tab".
void assemble_output(const std::string& out_file_name);

}  // namespace zelko

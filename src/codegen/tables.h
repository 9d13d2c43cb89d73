// "lrp.tab": the macros, rule arrays, symbol names, parsing table, state index
// and error tables of the generated parser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "lalr/action_table.h"

namespace zelko {

// Writes "lrp.tab" (through "lrp.tmp"; with -h the parsing table goes to the
// table file instead) in one walk: resolves the conflicts and writes each
// state's entries as soon as they are settled, so the generator never holds
// the whole table. Returns the resolved table without its entries. With
// `destination` the text of "lrp.tab" is written there instead (the stream
// stays open).
action_table resolve_and_write_parser_tables(lr_automaton& automaton, std::FILE* destination = nullptr);

// The table file's name for version `version`: "lalr" N ".tbl".
std::string table_file_name(int version);

// The fingerprint of the table file's numbers, in the order they are written:
// FNV-1a over each number's four bytes, low byte first. The parser computes
// the same over the file it reads and refuses a file of another table.
class table_fingerprint {
public:
    void add(int number) {
        auto bits = static_cast<std::uint32_t>(number);
        for (int i = 0; i < 4; ++i) hash_ = (hash_ ^ ((bits >> (8 * i)) & 0xffu)) * 16777619u;
    }
    std::uint32_t value() const { return hash_; }

private:
    std::uint32_t hash_ = 2166136261u;
};

// `name` as the body of a C string literal.
std::string c_string_body(const std::string& name);

}  // namespace zelko

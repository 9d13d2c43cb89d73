// A small LR driver for the tests: reads the arrays of a generated "lrp.tab"
// back from their C text and runs token strings through them the way the
// parser skeleton does.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zelko::test {

struct lr_tables {
    int acc = 0;
    int table_error = 0;
    int goto_base = 0;
    int input_rem = 0;
    std::vector<int> right_size;               // by rule number - 1
    std::vector<int> left;                     // by rule number - 1
    std::map<std::string, int> symbols;        // exported name -> number
    std::vector<std::pair<int, int>> entries;  // (symbol, action), all states
    std::vector<std::pair<int, int>> states;   // (first entry, entry count)

    // The entries of one state, in table order.
    std::vector<std::pair<int, int>> state_entries(int state) const;
    int symbol(const std::string& name) const;  // -1 when not exported
};

// Parses the text of "lrp.tab". With `table_file_text` (the content of the
// "-h" table file) the entries come from there instead of `parsing_table`N.
// Throws std::runtime_error when a piece is missing or malformed.
lr_tables read_lr_tables(const std::string& lrp_tab, const std::string* table_file_text = nullptr);

enum class parse_result { accepted, rejected, broken };

// Runs the token numbers (without the end marker, which the driver appends).
// `broken` means the tables misbehaved: a goto that is missing or not a goto,
// a state out of range, a stack underflow or a run that does not end.
parse_result run_lr(const lr_tables& tables, const std::vector<int>& tokens);

// The parse tree of the token names (without the end marker) as text:
// "(left child ...)" for each reduction, the token's name for each leaf, an
// empty rule as "(left)". "rejected" or "broken" when the run ends so.
std::string parse_tree(const lr_tables& tables, const std::vector<std::string>& names);

// Token names to numbers through the symbols rows (throws for unknown names).
std::vector<int> token_numbers(const lr_tables& tables, const std::vector<std::string>& names);

}  // namespace zelko::test

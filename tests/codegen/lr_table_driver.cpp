/*
 * Turns the text of an lrp.tab back into tables and parses token strings with them, keeping states
 * but no semantic values. read_lr_tables collects the macros first, because they give the names
 * under which the scalars and arrays stand in the text, and ends by checking that each state's row
 * lies inside the entries, which state_entries relies on. One loop, run_lr_observed, serves both
 * run_lr and parse_tree, which differ in the observer they hand it. Text that can't be read
 * throws, while tables that lead the run astray give parse_result::broken, kept apart from a plain
 * rejection.
 */
#include "lr_table_driver.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace zelko::test {
namespace {

[[noreturn]] void malformed(const std::string& what) {
    throw std::runtime_error("lrp.tab: " + what);
}

// "#define NAME VALUE" lines: NAME -> VALUE.
std::map<std::string, std::string> read_defines(const std::string& text) {
    std::map<std::string, std::string> defines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string hash, name, value;
        // The value is the rest of the line after the blanks, inner blanks included. A define
        // without a value is left out, and a repeated name keeps its last value.
        if (words >> hash >> name && hash == "#define" && std::getline(words >> std::ws, value))
            defines[name] = value;
    }
    return defines;
}

std::string macro(const std::map<std::string, std::string>& defines, const std::string& name) {
    auto found = defines.find(name);
    if (found == defines.end()) malformed("no macro " + name);
    return found->second;
}

int scalar(const std::string& text, const std::string& name) {
    std::string head = "static int " + name + " = ";
    auto at = text.find(head);
    if (at == std::string::npos) malformed("no value " + name);
    return std::stoi(text.substr(at + head.size()));
}

// Reads the C initialiser that follows "name[" up to its closing "0 };".
class initialiser_reader {
public:
    initialiser_reader(const std::string& text, const std::string& name) : text_(text) {
        auto at = text.find(name + "[");
        if (at == std::string::npos) malformed("no array " + name);
        at = text.find("= {", at);
        // Searching for "= {" from the name on steps over the dimensions, as in "[][2]"; pos_ then
        // stands just behind the outer brace.
        if (at == std::string::npos) malformed("no initialiser for " + name);
        pos_ = at + 3;
    }

    // Flat int elements before the terminator.
    std::vector<int> ints() {
        std::vector<int> values;
        while (true) {
            int v = next_int();
            skip_blanks();
            // The last element has "}" behind it instead of a comma, and its value is dropped: "3,
            // 1, 0 }" gives {3, 1}. A 0 further forward is followed by a comma and kept.
            if (peek() == '}') break;  // the terminator element
            expect(',');
            values.push_back(v);
        }
        return values;
    }

    // Rows "{a, b, ...}," of `width` ints before the terminator.
    std::vector<std::vector<int>> rows(std::size_t width) {
        std::vector<std::vector<int>> result;
        while (skip_separators(), peek() == '{') {
            ++pos_;
            std::vector<int> row;
            for (std::size_t i = 0; i < width; ++i) {
                if (i) expect(',');
                row.push_back(next_int());
            }
            skip_blanks();
            expect('}');
            result.push_back(row);
        }
        // No brace opens here, so the closing 0 must come next: "{1, 2}, {3, 4}, 0 }" gives two
        // rows.
        if (next_int() != 0) malformed("bad terminator");
        return result;
    }

    // Rows {"name", "number"}, before the terminator.
    std::vector<std::pair<std::string, std::string>> string_pairs() {
        std::vector<std::pair<std::string, std::string>> result;
        while (skip_separators(), peek() == '{') {
            ++pos_;
            std::string name = next_string();
            skip_blanks();
            expect(',');
            std::string number = next_string();
            skip_blanks();
            expect('}');
            result.emplace_back(name, number);
        }
        if (next_int() != 0) malformed("bad terminator");
        return result;
    }

private:
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void skip_blanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    void skip_separators() {
        while (pos_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == ','))
            ++pos_;
    }
    void expect(char c) {
        skip_blanks();
        if (peek() != c) malformed(std::string("expected '") + c + "' at offset " + std::to_string(pos_));
        ++pos_;
    }
    int next_int() {
        skip_blanks();
        std::size_t used = 0;
        int v = 0;
        try {
            // The copy is cut to 24 characters so that the rest of a long table isn't copied for
            // each number; blanks are already skipped, so an int with its sign fits. Non-numbers
            // and values out of range both throw and end as malformed.
            v = std::stoi(text_.substr(pos_, 24), &used);
        } catch (const std::exception&) {
            malformed("expected a number at offset " + std::to_string(pos_));
        }
        pos_ += used;
        return v;
    }
    std::string next_string() {
        expect('"');
        std::string s;
        while (peek() != '"') {
            if (pos_ >= text_.size()) malformed("unterminated string");
            char c = text_[pos_++];
            if (c == '\\') c = text_[pos_++];  // \" \\ \? stand for the character itself
            s += c;
        }
        ++pos_;
        return s;
    }

    // A reference, so the text must outlive the reader; read_lr_tables uses each reader within a
    // single expression.
    const std::string& text_;
    std::size_t pos_ = 0;
};

std::vector<std::pair<int, int>> as_pairs(const std::vector<std::vector<int>>& rows) {
    std::vector<std::pair<int, int>> pairs;
    for (const auto& r : rows) pairs.emplace_back(r[0], r[1]);
    return pairs;
}

// Expects plain number pairs divided by blanks, with no braces and no closing 0. Reading ends at
// the first thing that is no number, and a symbol without an action is dropped.
std::vector<std::pair<int, int>> read_table_file(const std::string& text) {
    std::vector<std::pair<int, int>> pairs;
    std::istringstream in(text);
    int symbol, action;
    while (in >> symbol >> action) pairs.emplace_back(symbol, action);
    return pairs;
}

}  // namespace

std::vector<std::pair<int, int>> lr_tables::state_entries(int state) const {
    // A row is {first, count}: {3, 2} gives entries 3 and 4. at throws for a state outside the
    // table, a negative one included, as the cast makes it huge.
    auto [first, count] = states.at(static_cast<std::size_t>(state));
    return {entries.begin() + first, entries.begin() + first + count};
}

int lr_tables::symbol(const std::string& name) const {
    auto found = symbols.find(name);
    return found == symbols.end() ? -1 : found->second;
}

lr_tables read_lr_tables(const std::string& text, const std::string* table_file_text) {
    auto defines = read_defines(text);
    lr_tables t;
    // Two steps: the macro ACC yields a variable's name, and scalar reads that variable's value.
    t.acc = scalar(text, macro(defines, "ACC"));
    t.table_error = scalar(text, macro(defines, "TABLE_ERROR"));
    t.goto_base = scalar(text, macro(defines, "GOTO_BASE"));
    t.input_rem = scalar(text, macro(defines, "INPUT_REM_NUM"));
    t.right_size = initialiser_reader(text, macro(defines, "PROD_RULE_RIGHT_SIZE")).ints();
    t.left = initialiser_reader(text, macro(defines, "PROD_RULE_LEFT")).ints();
    for (const auto& [name, number] : initialiser_reader(text, macro(defines, "SYMBOLS")).string_pairs())
        t.symbols[name] = std::stoi(number);
    // With a separate table file, the PARSING_TABLE macro and its array are not looked up.
    if (table_file_text)
        t.entries = read_table_file(*table_file_text);
    else
        t.entries = as_pairs(initialiser_reader(text, macro(defines, "PARSING_TABLE")).rows(2));
    t.states = as_pairs(initialiser_reader(text, macro(defines, "STATE")).rows(2));
    for (auto [first, count] : t.states)
        if (first < 0 || count < 0 || static_cast<std::size_t>(first + count) > t.entries.size())
            malformed("state row outside the parsing table");
    return t;
}

namespace {

// The action of `state` on `symbol`, or TABLE_ERROR for a missing row.
int lookup(const lr_tables& t, int state, int symbol) {
    for (auto [s, action] : t.state_entries(state))
        if (s == symbol) return action;
    return t.table_error;
}

// What the LR run tells an observer: each shift of token index `next` and
// each reduction by a rule.
struct lr_observer {
    virtual void shifted(std::size_t /*next*/) {}
    virtual void reduced(std::size_t /*rule*/, std::size_t /*pop*/) {}
    virtual ~lr_observer() = default;
};

// The stack holds states alone, with start state 0 at the bottom. An action from 0 up to goto_base
// - 1 shifts to that state, and a negative one reduces by a rule counted from 1, so -3 means rule
// 3 with its length in right_size[2]. acc and table_error are compared first, so that neither is
// taken for a state or a rule.
parse_result run_lr_observed(const lr_tables& t, const std::vector<int>& tokens, lr_observer& observer) {
    const int state_count = static_cast<int>(t.states.size());
    std::vector<int> stack{0};
    std::size_t next = 0;
    // Faulty tables can keep reducing without using up input; the limit turns such a run into
    // broken instead of a hang.
    for (long steps = 0; steps < 100000; ++steps) {
        int token = next < tokens.size() ? tokens[next] : t.input_rem;
        int action = lookup(t, stack.back(), token);
        if (action == t.acc) return token == t.input_rem ? parse_result::accepted : parse_result::broken;
        if (action == t.table_error) return parse_result::rejected;
        if (action >= t.goto_base) return parse_result::broken;  // a goto on a terminal
        if (action >= 0) {
            if (action >= state_count) return parse_result::broken;
            stack.push_back(action);
            observer.shifted(next++);
            continue;
        }
        std::size_t rule = static_cast<std::size_t>(-action);
        if (rule < 1 || rule > t.right_size.size()) return parse_result::broken;
        std::size_t pop = static_cast<std::size_t>(t.right_size[rule - 1]);
        // State 0 must stay for the goto lookup: a stack of 0 5 7 allows a pop of 2 but not of 3.
        if (pop >= stack.size()) return parse_result::broken;
        stack.resize(stack.size() - pop);
        int go = lookup(t, stack.back(), t.left[rule - 1]);
        if (go < t.goto_base || go - t.goto_base >= state_count) return parse_result::broken;
        stack.push_back(go - t.goto_base);
        observer.reduced(rule, pop);
    }
    return parse_result::broken;
}

}  // namespace

parse_result run_lr(const lr_tables& t, const std::vector<int>& tokens) {
    lr_observer nobody;
    return run_lr_observed(t, tokens, nobody);
}

// Builds a bracketed tree bottom-up: for S -> a, the token a yields "(S a)", and an empty rule for
// A yields "(A)". A run that fails gives "rejected" or "broken" in its place.
std::string parse_tree(const lr_tables& t, const std::vector<std::string>& names) {
    struct tree_builder : lr_observer {
        const lr_tables& t;
        const std::vector<std::string>& names;
        std::map<int, std::string> name_of;
        std::vector<std::string> trees;
        tree_builder(const lr_tables& tables, const std::vector<std::string>& tokens) : t(tables), names(tokens) {
            for (const auto& [name, number] : t.symbols) name_of[number] = name;
        }
        void shifted(std::size_t next) override { trees.push_back(names[next]); }
        // trees holds one entry for each state above the start state, since both stacks grow by
        // one on a shift and swap pop entries for one on a reduction. The loop checks pop against
        // its own stack before this call, so the subtraction can't go below zero.
        void reduced(std::size_t rule, std::size_t pop) override {
            std::string node = "(" + name_of[t.left[rule - 1]];
            for (std::size_t i = trees.size() - pop; i < trees.size(); ++i) node += " " + trees[i];
            trees.resize(trees.size() - pop);
            trees.push_back(node + ")");
        }
    } builder(t, names);
    switch (run_lr_observed(t, token_numbers(t, names), builder)) {
    case parse_result::accepted: return builder.trees.size() == 1 ? builder.trees.back() : "broken";
    case parse_result::rejected: return "rejected";
    default: return "broken";
    }
}

std::vector<int> token_numbers(const lr_tables& t, const std::vector<std::string>& names) {
    std::vector<int> numbers;
    for (const auto& n : names) {
        int number = t.symbol(n);
        // Throws at once, since a -1 passed on would normally find no row and look like a plain
        // rejection.
        if (number < 0) throw std::runtime_error("no symbol " + n);
        numbers.push_back(number);
    }
    return numbers;
}

}  // namespace zelko::test

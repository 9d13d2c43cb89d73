#include "codegen/direct_code.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace zelko {
namespace {

// The blocks of the function. A row is the code of the states that share a
// packed row and default: `check` reads the look-ahead when there is none yet
// (a state entered by a goto), `row` dispatches on it (a shift has read it).
// `grow` makes room for a shift that filled the stack and `resume` goes on in
// the state on top, after that or after a recovery.
// `table` runs the table loop's steps from the state on top while that state
// is not coded.
enum class block { check, row, shift, reduce, go, error, accept, grow, resume, table };
using label = std::pair<block, int>;

std::string name_of(label l) {
    static const char* const prefix[] = {"zs", "zk", "zh", "zr", "zg", "zerror", "zaccept", "zgrow", "zresume", "ztable"};
    std::string name = prefix[static_cast<int>(l.first)];
    if (l.first < block::error) name += std::to_string(l.second);
    return name;
}

// The identifiers of C code, outside its literals and comments.
std::vector<std::string> identifiers_of(const std::string& code) {
    std::vector<std::string> names;
    const auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == '"' || c == '\'') {
            for (++i; i < code.size() && code[i] != c && code[i] != '\n'; ++i)
                if (code[i] == '\\') ++i;
            ++i;
        } else if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
        } else if (code.compare(i, 2, "/*") == 0) {
            i = code.find("*/", i + 2);
            if (i != std::string::npos) i += 2;
        } else if (word_char(c)) {
            std::size_t end = i;
            while (end < code.size() && word_char(code[end])) ++end;
            if (!std::isdigit(static_cast<unsigned char>(c))) names.push_back(code.substr(i, end - i));
            i = end;
        } else {
            ++i;
        }
    }
    return names;
}

// Whether an action means the same in the parse function as in the action
// function: not when it leaves that function (return), keeps state of its
// own (static), jumps to a label, or names the function's parameter or the
// value pointers' array itself.
bool can_stand_inline(const std::string& code) {
    static const std::set<std::string, std::less<>> refused = {"return", "static", "goto", "__label__", "sa"};
    for (const std::string& name : identifiers_of(code)) {
        if (refused.count(name) || name.starts_with("sym_value") || name.starts_with("SYM_VALUE")) return false;
    }
    return true;
}

// The numbers I of the values zelko_vI that an action names.
std::set<int> named_values(const std::string& code) {
    std::set<int> numbers;
    for (const std::string& name : identifiers_of(code)) {
        if (name.size() > 7 && name.starts_with("zelko_v") &&
            name.find_first_not_of("0123456789", 7) == std::string::npos)
            numbers.insert(std::stoi(name.substr(7)));
    }
    return numbers;
}

// Case values grouped by the block they jump to.
using case_groups = std::map<label, std::vector<int>>;

class direct_writer {
public:
    direct_writer(const packing_input& in, const packed_tables& t, const direct_rules& r, const direct_bound& bound)
        : in_(in), t_(t), r_(r) {
        gotos_.resize(t.state_base.size());
        for (std::size_t s = 0; s < t.state_base.size(); ++s)
            for (const packed_entry& e : in.entries[s])
                if (e.action >= in.goto_base) gotos_[s][e.symbol] = e.action - in.goto_base;
        // States share a row's code when their cells and default are the
        // same and their shifts settle alike.
        std::map<std::tuple<int, int, std::vector<int>>, int> reps;
        for (std::size_t s = 0; s < t.state_base.size(); ++s) {
            std::vector<int> shifts;
            for (int column = 0; column <= in.symbol_count; ++column) {
                const auto c = static_cast<std::size_t>(t.state_base[s] + column);
                if (c < t.cell_check.size() && t.cell_check[c] == column && t.cell_action[c] >= 0)
                    shifts.push_back(settled(static_cast<int>(s), t.cell_action[c]));
            }
            const auto key = std::make_tuple(t.state_base[s], t.default_rule[s], std::move(shifts));
            rep_.push_back(reps.try_emplace(key, static_cast<int>(s)).first->second);
            members_[rep_.back()].push_back(static_cast<int>(s));
        }
        choose_coded(bound);
    }

    std::string write() {
        use(entry(0));
        while (!pending_.empty()) {
            const label l = *pending_.begin();
            pending_.erase(pending_.begin());
            write_block(l);
        }
        std::string out = all_coded_ ? std::string() : coded_array();
        out += reader();
        out += "ZELKO_DIRECT_FUNCTION zelko_direct_parse(struct zelko_parse *zelko_record)\n   {\n   ZELKO_DIRECT_START;\n";
        if (!all_coded_) out += "   ZELKO_DIRECT_TABLE_START;\n";
        out += "   goto " + name_of(entry(0)) + ";\n";
        // A check falls through to its row, which has a label when a shift enters it.
        for (const auto& [l, text] : blocks_) {
            if (l.first == block::row) continue;
            out += text;
            if (l.first == block::check) out += row_text(l.second);
        }
        for (const auto& [l, text] : blocks_) {
            if (l.first == block::row && !blocks_.count({block::check, l.second})) out += row_text(l.second);
        }
        return out + "   }\n";
    }

private:
    // Where the lexer is called from: in place when the function reads in
    // few places (calc, json: a call less per token, 4-10% faster), else
    // through one function out of line, since hundreds of copies of the
    // lexer's code (go: 535 places) would double the compile time.
    std::string reader() const {
        constexpr std::size_t few_reads = 64;
        std::size_t reads = 0;
        for (const auto& [l, text] : blocks_)
            if (l.first == block::check || (l.first == block::shift && text.find("ZELKO_DIRECT_READ;") != std::string::npos))
                ++reads;
        return std::string("#define ZELKO_DIRECT_READER ") + (reads <= few_reads ? "zelko_read_token" : "zelko_direct_read") +
               "\n\n";
    }

    const packing_input& in_;
    const packed_tables& t_;
    const direct_rules& r_;
    std::vector<int> rep_;  // per state: the first state of its row and default
    std::map<int, std::vector<int>> members_;  // per first state: the states of its row
    std::vector<std::map<int, int>> gotos_;    // per state: its targets by non-terminal
    std::vector<char> coded_;  // per state: 1 when its code is in the function, 0 when the table loop runs it
    bool all_coded_ = true;

    // Which states become code: all of them up to the bound; above it, the
    // states the parse is estimated to enter most often (see
    // `estimated_visits`) for what their code costs, as many as the bound
    // allows. The rest run the table loop's steps.
    void choose_coded(const direct_bound& bound) {
        const std::size_t n = t_.state_base.size();
        coded_.assign(n, 1);
        if (static_cast<long>(n) <= bound.states) return;
        all_coded_ = false;
        coded_.assign(n, 0);
        const std::vector<double> visits = estimated_visits();
        // Per state, its estimate over what its code costs: a row of many
        // columns (an expression's start has hundreds) is many case labels
        // (postgresql, within 20,000 labels: 250 states by the estimate
        // alone, 1,080 states by this, which the parse enters 1.75 times as
        // often).
        std::vector<double> worth(n);
        for (std::size_t s = 0; s < n; ++s) worth[s] = visits[s] / (1.0 + static_cast<double>(row_columns(s)) / 4.0);
        std::vector<int> order(n);
        for (std::size_t s = 0; s < n; ++s) order[s] = static_cast<int>(s);
        std::stable_sort(order.begin(), order.end(), [&worth](int a, int b) {
            return worth[static_cast<std::size_t>(a)] > worth[static_cast<std::size_t>(b)];
        });
        for (std::size_t i = 0; i < n && static_cast<long>(i) < bound.states; ++i)
            coded_[static_cast<std::size_t>(order[i])] = 1;
    }

    // How often the parse enters each state, estimated from the grammar: how
    // often each symbol stands in a sentence, relatively (the symbols of a
    // non-terminal's alternatives share its count, each alternative alike,
    // iterated until the counts settle, the start symbol renewed each
    // round), shared among the states entered on that symbol. Expressions'
    // symbols stand in many alternatives of symbols that stand often, and
    // count most.
    std::vector<double> estimated_visits() const {
        const std::size_t symbols = static_cast<std::size_t>(in_.symbol_count) + 1;
        std::vector<int> alternatives(symbols, 0);
        for (std::size_t r = 1; r < r_.left.size(); ++r) ++alternatives[static_cast<std::size_t>(r_.left[r])];
        constexpr double carried = 0.9;  // the rest of each round's count renews the start symbol
        std::vector<double> count(symbols, 0.0), next(symbols);
        const auto start = static_cast<std::size_t>(r_.left.size() > 1 ? r_.left[1] : 0);
        count[start] = 1;
        for (int round = 0; round < 100; ++round) {
            std::fill(next.begin(), next.end(), 0.0);
            for (std::size_t r = 1; r < r_.left.size(); ++r) {
                const auto a = static_cast<std::size_t>(r_.left[r]);
                for (int x : r_.right[r])
                    if (static_cast<std::size_t>(x) < symbols) next[static_cast<std::size_t>(x)] += count[a] / alternatives[a];
            }
            double total = 0;
            for (double v : next) total += v;
            for (double& v : next) v = total > 0 ? carried * v / total : 0;
            next[start] += 1 - carried;
            count.swap(next);
        }
        const std::size_t n = t_.state_base.size();
        const auto target_of = [this](const packed_entry& e) {
            return e.action >= in_.goto_base ? e.action - in_.goto_base : e.action;
        };
        std::vector<double> visits(n, 1.0), entered_on(symbols), next_visits(n);
        for (int round = 0; round < 2; ++round) {
            std::fill(entered_on.begin(), entered_on.end(), 0.0);
            for (std::size_t s = 0; s < n; ++s)
                for (const packed_entry& e : in_.entries[s])
                    if (target_of(e) >= 0 && static_cast<std::size_t>(e.symbol) < symbols)
                        entered_on[static_cast<std::size_t>(e.symbol)] += visits[s];
            std::fill(next_visits.begin(), next_visits.end(), 0.0);
            for (std::size_t s = 0; s < n; ++s)
                for (const packed_entry& e : in_.entries[s]) {
                    const int target = target_of(e);
                    const auto x = static_cast<std::size_t>(e.symbol);
                    if (target >= 0 && static_cast<std::size_t>(target) < n && x < symbols && entered_on[x] > 0)
                        next_visits[static_cast<std::size_t>(target)] += count[x] * visits[s] / entered_on[x];
                }
            visits.swap(next_visits);
        }
        return visits;
    }

    // The columns of a state's row (none for a state that only reduces).
    long row_columns(std::size_t s) const {
        if (t_.default_rule[s] > 0) return 0;
        long columns = 0;
        for (int column = 0; column <= in_.symbol_count; ++column) {
            const auto c = static_cast<std::size_t>(t_.state_base[s] + column);
            if (c < t_.cell_check.size() && t_.cell_check[c] == column) ++columns;
        }
        return columns;
    }

    bool coded(int s) const { return coded_[static_cast<std::size_t>(s)] != 0; }

    // Per state, 1 when the function has its code: the table steps hand those
    // states over.
    std::string coded_array() const {
        std::string out = "static const unsigned char zelko_direct_coded[" + std::to_string(coded_.size()) + "] =\n   {";
        for (std::size_t s = 0; s < coded_.size(); ++s) {
            out += s % 40 == 0 ? "\n   " : "";
            out += coded_[s] ? "1," : "0,";
        }
        return out + "\n   };\n\n";
    }

    // Where the parse stands once it is in state `t` above state `s`: a state
    // that only reduces by a rule of one symbol without an action leaves the
    // value as it is and goes to the target of that rule's left side from
    // `s`, with no code to run, so the parse goes there at once (as often as
    // such states follow each other).
    int settled(int s, int t) const {
        for (std::size_t steps = 0; steps < r_.length.size(); ++steps) {
            const int d = t_.default_rule[static_cast<std::size_t>(t)];
            if (d <= 0) return t;
            const auto r = static_cast<std::size_t>(d);
            if (r_.length[r] != 1 || r_.action[r] >= 0) return t;
            const auto& from = gotos_[static_cast<std::size_t>(s)];
            const auto next = from.find(r_.left[r]);
            if (next == from.end()) return t;
            t = next->second;
        }
        return t;
    }

    // A shift to `k` from the row of `s`: to where every state of the row settles.
    int shift_target(int s, int k) const {
        const std::vector<int>& states = members_.at(s);
        const int target = settled(states.front(), k);
        for (int m : states)
            if (settled(m, k) != target) return k;
        return target;
    }
    std::set<label> used_, pending_;
    std::map<label, std::string> blocks_;

    std::string row_text(int s) const {
        const label row{block::row, s};
        return (used_.count(row) ? name_of(row) + ":\n" : std::string()) + blocks_.at(row);
    }

    void use(label l) {
        if (used_.insert(l).second) pending_.insert(l);
    }

    // Where a state's code begins: a state that only reduces has none of its own.
    label entry(int s) const {
        if (!coded(s)) return {block::table, 0};
        const int d = t_.default_rule[static_cast<std::size_t>(s)];
        return d > 0 ? label{block::reduce, d} : label{block::check, rep_[static_cast<std::size_t>(s)]};
    }

    label jump_of(int action) const {
        if (action >= 0) return {block::shift, action};
        if (action == in_.accept) return {block::accept, 0};
        if (action == in_.accept - 1) return {block::error, 0};
        return {block::reduce, -action};
    }

    std::string jump(label l) {
        use(l);
        return "goto " + name_of(l) + ";";
    }

    // "case 3: case 5: ", ten to a line.
    static std::string case_list(const std::vector<int>& values) {
        std::string line = "      ";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0 && i % 10 == 0) line += "\n      ";
            line += "case " + std::to_string(values[i]) + ": ";
        }
        return line;
    }

    void write_block(label l) {
        switch (l.first) {
        case block::check:
            blocks_[l] = name_of(l) + ":\n   ZELKO_DIRECT_TOKEN;\n";
            write_row(l.second);
            break;
        case block::row: write_row(l.second); break;
        case block::shift: blocks_[l] = shift_block(l.second); break;
        case block::reduce: blocks_[l] = reduce_block(l.second); break;
        case block::go: blocks_[l] = goto_block(l.second); break;
        case block::error: blocks_[l] = "zerror:\n   ZELKO_DIRECT_RECOVER;\n   " + jump({block::resume, 0}) + "\n"; break;
        case block::grow: blocks_[l] = "zgrow:\n   ZELKO_DIRECT_GROW;\n   " + jump({block::resume, 0}) + "\n"; break;
        case block::resume: blocks_[l] = resume_block(); break;
        case block::table:
            for (block b : {block::grow, block::error, block::accept, block::resume}) use({b, 0});
            blocks_[l] = "ztable:\n   ZELKO_DIRECT_TABLE_STEPS;\n";
            break;
        case block::accept: blocks_[l] = "zaccept:\n   ZELKO_DIRECT_ACCEPT;\n"; break;
        }
    }

    void write_row(int s) {
        if (!blocks_.count({block::row, s})) blocks_[{block::row, s}] = row_block(s);
    }

    // The look-ahead's column picks the action as the table loop's cell
    // lookup does; no cell means the default reduction, or an error.
    std::string row_block(int s) {
        const auto us = static_cast<std::size_t>(s);
        const int base = t_.state_base[us];
        case_groups groups;
        for (int column = 0; column <= in_.symbol_count; ++column) {
            const auto c = static_cast<std::size_t>(base + column);
            if (c < t_.cell_check.size() && t_.cell_check[c] == column) {
                const int action = t_.cell_action[c];
                groups[jump_of(action >= 0 ? shift_target(s, action) : action)].push_back(column);
            }
        }
        const int d = t_.default_rule[us];
        const std::string fallback = d < 0 ? jump({block::reduce, -d}) : jump({block::error, 0});
        if (fits_bit_tests(groups)) return bit_tests(groups, fallback);
        std::string out = "   switch (zelko_token)\n      {\n";
        for (const auto& [target, columns] : groups) out += case_list(columns) + jump(target) + "\n";
        return out + "      default: " + fallback + "\n      }\n";
    }

    // A switch of four to eight columns, each to a target of its own, which
    // the compilers make a jump table of (an indirect jump among as many
    // targets, often mispredicted), is written as a test of a bit mask per
    // target instead, when the columns are below 64: calc's rows run a tenth
    // faster. Where targets repeat (json's rows) the jump table did as well;
    // more columns are worth a jump table, and rows of higher columns
    // (grammars of more terminals: awk, go, sqlite2) ran slower with tests
    // counted from their lowest column.
    static bool fits_bit_tests(const case_groups& groups) {
        for (const auto& [target, values] : groups)
            if (values.size() > 1 || values.back() >= 64) return false;
        return groups.size() >= 4 && groups.size() <= 8;
    }

    // The bits of `values` (each below 64) as a C hexadecimal constant.
    static std::string mask_of(const std::vector<int>& values) {
        unsigned long long mask = 0;
        for (int v : values) mask |= 1ULL << v;
        char text[40];
        std::snprintf(text, sizeof text, "0x%llx", mask);
        return text;
    }

    std::string bit_tests(const case_groups& groups, const std::string& fallback) {
        std::string out = "   {\n   const ZELKO_DIRECT_BITS zelko_bit = ZELKO_DIRECT_BIT (zelko_token);\n";
        for (const auto& [target, columns] : groups)
            out += "   if (zelko_bit & ZELKO_DIRECT_MASK (" + mask_of(columns) + ")) " + jump(target) + "\n";
        return out + "   " + fallback + "\n   }\n";
    }

    // Pushes the look-ahead and goes on in the state shifted to, which reads
    // the next token at once unless it only reduces.
    std::string shift_block(int k) {
        const label next = entry(k);
        use({block::grow, 0});
        std::string out = name_of({block::shift, k}) + ":\n   ZELKO_DIRECT_SHIFT (" + std::to_string(k) + ");\n";
        if (next.first != block::check) return out + "   zelko_token = ZELKO_NO_TOKEN;\n   " + jump(next) + "\n";
        return out + "   ZELKO_DIRECT_READ;\n   " + jump({block::row, next.second}) + "\n";
    }

    std::string reduce_block(int rule) {
        const auto r = static_cast<std::size_t>(rule);
        const int length = r_.length[r], action = r_.action[r];
        std::string out = name_of({block::reduce, rule}) + ":\n   ";
        const std::string args = std::to_string(length) + ", " + std::to_string(action);
        if (action >= 0 && r < r_.inline_action.size() && can_stand_inline(r_.inline_action[r]))
            out += inline_action(length, r_.inline_action[r]);
        else if (action >= 0)
            out += "ZELKO_DIRECT_REDUCE (" + args + ");\n   ";
        else
            out += "ZELKO_DIRECT_POP (" + std::to_string(length) + ");\n   ";
        return out + jump({block::go, r_.left[r]}) + "\n";
    }

    // The action's own code in a block that points its values at the stack.
    static std::string inline_action(int length, const std::string& text) {
        std::string out = length == 1 ? "" : "zelko_top -= " + std::to_string(length - 1) + ";\n   ";
        out += length > 0 ? "ZELKO_DIRECT_LEND;\n   {\n   ZELKO_DIRECT_RESULT;\n"
                          : "ZELKO_DIRECT_LEND;\n   {\n   ZELKO_DIRECT_EMPTY_RESULT;\n";
        for (int i : named_values(text)) {
            if (i < 1 || i > length) continue;
            out += "   zelko_value *zelko_v";
            out += std::to_string(i);
            out += " = &zelko_top[";
            out += std::to_string(i - 1);
            out += "].value;\n";
        }
        out += "   do " + text + " while (0);\n   ZELKO_DIRECT_KEEP;\n   }\n   ";
        if (length == 0) out += "if (zelko_top > zelko_last)\n      ZELKO_DIRECT_ROOM;\n   ";
        return out;
    }

    // The target over non-terminal `a` from the state below, settled (see
    // `settled`), for each state that has one; the most common is the
    // default.
    std::string goto_block(int a) {
        std::string out = name_of({block::go, a}) + ":\n";
        std::map<int, std::vector<int>> by_target;
        for (std::size_t s = 0; s < gotos_.size(); ++s) {
            const auto target = gotos_[s].find(a);
            if (target != gotos_[s].end())
                by_target[settled(static_cast<int>(s), target->second)].push_back(static_cast<int>(s));
        }
        if (by_target.empty()) return out + "   return zelko_stop_inconsistent (\"reduction\");\n";
        auto common = by_target.begin();
        for (auto it = by_target.begin(); it != by_target.end(); ++it)
            if (it->second.size() > common->second.size()) common = it;
        if (!all_coded_) return out + table_goto(a, by_target);
        if (by_target.size() == 1) return out + "   " + go_to(common->first) + "\n";
        if (fits_goto_bit_tests(by_target, common->first)) return out + goto_bit_tests(by_target, common->first);
        std::string text = "   switch (zelko_top[-1].state)\n      {\n";
        for (const auto& [target, states] : by_target)
            if (target != common->first) text += case_list(states) + go_to(target) + "\n";
        return out + text + "      default: " + go_to(common->first) + "\n      }\n";
    }

    // A goto of four to eight targets besides the most common, from states
    // below 64, tests the bit of the state below against each target's
    // mask, as a small row does (calc's goto over its expressions: 4% faster
    // with clang than the jump table).
    static bool fits_goto_bit_tests(const std::map<int, std::vector<int>>& by_target, int common) {
        for (const auto& [target, states] : by_target)
            if (target != common && states.back() >= 64) return false;
        return by_target.size() >= 5 && by_target.size() <= 9;
    }

    std::string goto_bit_tests(const std::map<int, std::vector<int>>& by_target, int common) {
        std::string out = "   {\n   const ZELKO_DIRECT_BITS zelko_bit = ZELKO_DIRECT_BIT (zelko_top[-1].state);\n";
        for (const auto& [target, states] : by_target) {
            if (target == common) continue;
            out += "   if (zelko_bit & ZELKO_DIRECT_MASK (" + mask_of(states) + ")) { " + go_to(target) + " }\n";
        }
        return out + "   " + go_to(common) + "\n   }\n";
    }

    // With states left to the table loop: the gotos to coded states as
    // cases, the others looked up in the goto table.
    std::string table_goto(int a, const std::map<int, std::vector<int>>& by_target) {
        std::string text = "   switch (zelko_top[-1].state)\n      {\n";
        for (const auto& [target, states] : by_target)
            if (coded(target)) text += case_list(states) + go_to(target) + "\n";
        return text + "      default: ZELKO_DIRECT_TABLE_GOTO (" + std::to_string(a) + "); " + jump({block::table, 0}) +
               "\n      }\n";
    }

    std::string go_to(int target) { return "zelko_top->state = " + std::to_string(target) + "; " + jump(entry(target)); }

    // Recovery and stack growth run on the stack record; the parse goes on
    // in the state they leave on top.
    std::string resume_block() {
        std::map<label, std::vector<int>> by_entry;
        for (int s = 0; s < static_cast<int>(t_.state_base.size()); ++s)
            if (coded(s)) by_entry[entry(s)].push_back(s);
        std::string out = "zresume:\n   switch (zelko_top->state)\n      {\n";
        for (const auto& [target, states] : by_entry) out += case_list(states) + jump(target) + "\n";
        if (!all_coded_) return out + "      default: " + jump({block::table, 0}) + "\n      }\n";
        return out + "      default: return zelko_stop_inconsistent (\"recovery\");\n      }\n";
    }
};

}  // namespace

std::string direct_parse_function(const packing_input& input, const packed_tables& tables, const direct_rules& rules,
                                  const direct_bound& bound) {
    return direct_writer(input, tables, rules, bound).write();
}

}  // namespace zelko

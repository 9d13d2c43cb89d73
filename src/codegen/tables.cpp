#include "codegen/tables.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "codegen/direct_code.h"
#include "codegen/packed_tables.h"
#include "support/run.h"
#include "support/safe_file.h"
#include "support/text_file.h"

namespace zelko {

std::string table_file_name(int version) { return "lalr" + std::to_string(version) + ".tbl"; }

// Quotes and backslashes are escaped; "??" would start a trigraph.
std::string c_string_body(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '"' || c == '\\') out += '\\';
        else if (c == '?' && i > 0 && name[i - 1] == '?') out += '\\';
        out += c;
    }
    return out;
}

namespace {

constexpr const char* define = "#define";
constexpr const char* value = "static int";

// Text of fixed pieces and decimal numbers (as "%d" writes them), gathered
// and written at once: an fprintf for each number costs many times more.
class text_pieces {
public:
    text_pieces& operator<<(std::string_view piece) {
        text_.append(piece);
        return *this;
    }
    text_pieces& operator<<(int v) {
        char digits[12];
        text_.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
        return *this;
    }
    void write_to(std::FILE* f) {
        std::fwrite(text_.data(), 1, text_.size(), f);
        text_.clear();
    }

private:
    std::string text_;
};

// Removes "lrp.tmp" when the writer unwinds before it has appended it.
struct scratch_file_guard {
    const char* name;
    bool armed = true;
    ~scratch_file_guard() {
        if (armed && !settings.keep_temps) std::remove(name);
        unwatch_file(name);
    }
};

// The text of every number an entry may hold, made when first used, each in
// a slot of 16 bytes with its length in the last byte (0: not made yet): an
// entry is then two copies of 16 bytes, not two conversions. Numbers outside
// the range are converted.
class number_texts {
public:
    void build(int lowest, int highest, std::string_view prefix, std::string_view suffix) {
        lowest_ = lowest;
        prefix_ = prefix;
        suffix_ = suffix;
        slots_.assign(static_cast<std::size_t>(highest - lowest + 1), slot{});
    }

    // Writes the text of `v` at `p` (and up to 16 bytes there); answers its end.
    char* put(char* p, int v) {
        auto i = static_cast<std::size_t>(static_cast<long>(v) - lowest_);
        if (i >= slots_.size()) return convert(p, v);
        slot& s = slots_[i];
        if (s.text[15] == 0) s.text[15] = static_cast<char>(convert(s.text, v) - s.text);
        std::memcpy(p, s.text, sizeof s.text);
        return p + s.text[15];
    }

    static constexpr std::size_t longest = 15;  // the most a put() may leave

private:
    struct slot {
        char text[16];
    };

    char* convert(char* p, int v) const {
        p = std::copy(prefix_.begin(), prefix_.end(), p);
        p = std::to_chars(p, p + 11, v).ptr;
        return std::copy(suffix_.begin(), suffix_.end(), p);
    }

    long lowest_ = 0;
    std::string_view prefix_, suffix_;
    std::vector<slot> slots_;
};

class table_writer {
public:
    table_writer(lr_automaton& a, std::FILE* destination) : a_(a), g_(*a.g), n_(settings.version), text_(destination) {}

    // Everything before the parsing table's entries.
    void begin() {
        if (settings.verbose) say("[ZELKO] creating lrparser's file...\n");
        if (!text_) {
            tab_ = create("lrp.tab", "w");
            note_temp_created("lrp.tab");
            text_ = tab_.get();
        }
        write_head();
        a_.line_count = 0;
        open_table_file();
        if (!table_file_ && !packed_) {
            std::fprintf(text_, "%s PARSING_TABLE parsing_table%d\n", define, n_);
            std::fprintf(text_, "int parsing_table%d[][2] = {\n", n_);
        }
        // A link of that name is refused before the guard could remove it;
        // held in memory, the file never exists.
        tmp_ = open_scratch_file();
        guard_.armed = !held_temp_file("lrp.tmp");
        if (!packed_) prepare_entry_text();
        if (!packed_) {
            std::fprintf(tmp_.get(), "%s STATE state%d\n", define, n_);
            std::fprintf(tmp_.get(), "int state%d[][2] = {\n", n_);
        }
    }

    // The entries of the next state and its row of the state index (with -p
    // they are kept, to be packed at the end).
    void write_state(std::span<const table_entry> entries) {
        if (packed_) {
            packing_.entries.emplace_back();
            for (table_entry e : entries) packing_.entries.back().push_back({e.symbol, action_code(e)});
            return;
        }
        a_.entry_count = 0;
        for (table_entry e : entries) write_entry(e);
        pieces_ << "{" << total_entries_ << ", " << a_.entry_count << "}, ";
        if (++rows_on_line_ == 8) {
            pieces_ << "\n";
            rows_on_line_ = 0;
        }
        pieces_.write_to(tmp_.get());
        total_entries_ += a_.entry_count;
    }

    // Everything after the entries; the error tables come from `table`.
    void end(const action_table& table) {
        flush_entries();
        finish_parsing_table(table);
        write_error_tables(table);
        append_scratch_file();
        if (guard_.armed && !settings.keep_temps) std::remove("lrp.tmp");
        guard_.armed = false;
    }

private:
    lr_automaton& a_;
    grammar& g_;
    int n_;
    file_ptr tab_, tmp_, table_file_;
    std::FILE* text_;  // where the text of "lrp.tab" goes: tab_, or a stream of the caller
    std::string table_name_;
    table_fingerprint fingerprint_;
    int total_entries_ = 0;
    int rows_on_line_ = 0;  // state rows on the current line of the index
    // The entries' text, formatted here and written a large block at a time.
    static constexpr std::size_t entry_text_size = std::size_t{1} << 20;
    std::unique_ptr<char[]> entry_text_;  // not cleared: a small table touches little of it
    char* fill_ = nullptr;
    number_texts symbol_texts_, action_texts_;
    scratch_file_guard guard_{"lrp.tmp", false};
    bool packed_ = settings.packed_tables;
    packing_input packing_;  // with -p: the entries, packed at the end
    text_pieces pieces_;     // the rows being formatted

    static file_ptr create(const char* name, const char* mode) {
        file_ptr f = open_own_file(name, mode);
        if (!f) {
            say("[ZELKO] Open file %s error.\n", name);
            zelko_exit(2);
        }
        return f;
    }

    // "lrp.tmp" is no temporary file of the clean-up: the writer removes it.
    static file_ptr open_scratch_file() {
        if (!settings.keep_temps) {
            file_ptr f = create_temp_file("lrp.tmp", "w+");
            if (!held_temp_file("lrp.tmp")) std::erase(state.created_temps, "lrp.tmp");
            return f;
        }
        return create("lrp.tmp", "w+");
    }

    int state_count() const { return static_cast<int>(a_.collection.size()); }
    int rule_count() const { return static_cast<int>(g_.prod_rules.size()); }

    // Reduce codes are -rule; the accept and error codes stay below every one of them.
    int accept_code() const {
        int n = state_count(), r = rule_count();
        return r >= n + 10 ? -(r + 10) : -(n + 10);
    }
    int goto_base() const { return state_count() + 10; }

    static int right_size(const prod_rule& r) { return r.is_empty_rule() ? 0 : static_cast<int>(r.rhs.size()); }

    void write_head() {
        std::FILE* f = text_;
        static const char* const macros[][2] = {
            {"SEMANTIC_ACTION", "semantic_action"}, {"LOOKUP_TABLE", "lookup_table"},
            {"GOTOS", "gotos"},                     {"GET_SYMBOLS", "get_symbols"},
            {"ZELKO_ERROR", "zelko_error"},         {"ZELKO_LEXER", "zelko_lexer"},
            {"PSTACK_POP", "pstack_pop"},           {"PSTACK_PUSH", "pstack_push"},
            {"NEW_PA_STACK_LINK", "new_pa_stack_link"}, {"PA_STACK_LINK", "struct parsing_stack_link"},
            {"PSTACK_TOP", "pstack_top"}};
        for (const auto& m : macros) std::fprintf(f, "%s %s %s%d\n", define, m[0], m[1], n_);
        std::fprintf(f, "%s acc%d = %d;\n", value, n_, accept_code());
        std::fprintf(f, "%s ACC acc%d\n", define, n_);
        std::fprintf(f, "%s table_error%d = %d;\n", value, n_, accept_code() - 1);
        std::fprintf(f, "%s TABLE_ERROR table_error%d\n", define, n_);
        std::fprintf(f, "%s goto_base%d = %d;\n", value, n_, goto_base());
        std::fprintf(f, "%s GOTO_BASE goto_base%d\n", define, n_);
        std::fputs("\n", f);
        write_rule_arrays(f);
        write_symbol_names(f);
    }

    // With -p the parser reads the symbols and rules from packed arrays of
    // its own; these arrays stay for the program's code, and a compiler drops
    // what nothing reads (unless the program gives them external linkage).
    void write_table_linkage(std::FILE* f) const {
        if (!packed_) return;
        std::fputs("#ifndef ZELKO_TABLE_LINKAGE\n#define ZELKO_TABLE_LINKAGE ZELKO_MAYBE_UNUSED static\n#endif\n", f);
    }

    // "int " or, with -p, "ZELKO_TABLE_LINKAGE int ".
    const char* linkage() const { return packed_ ? "ZELKO_TABLE_LINKAGE " : ""; }

    void write_rule_arrays(std::FILE* f) {
        write_table_linkage(f);
        std::fprintf(f, "%s PROD_RULE_RIGHT_SIZE prod_rule_right_size%d\n", define, n_);
        std::fprintf(f, "%sint prod_rule_right_size%d[] = {\n", linkage(), n_);
        int largest = 0;
        for (std::size_t r = 1; r < g_.prod_rules.size(); ++r) {
            int size = right_size(*g_.prod_rules[r]);
            largest = std::max(largest, size);
            pieces_ << "     " << size << ",\n";
        }
        pieces_.write_to(f);
        std::fputs("0 };\n", f);
        std::fputs("\n", f);
        // An empty alternative's default action reads element 1.
        std::fprintf(f, "PA_STACK_TYPE *sym_value%d[%d];\n", n_, std::max(largest + 1, 2));
        std::fprintf(f, "%s SYM_VALUE sym_value%d\n", define, n_);
        std::fputs("\n", f);
        std::fprintf(f, "%s PROD_RULE_LEFT prod_rule_left%d\n", define, n_);
        std::fprintf(f, "%sint prod_rule_left%d[] = {\n", linkage(), n_);
        for (std::size_t r = 1; r < g_.prod_rules.size(); ++r) pieces_ << "     " << g_.prod_rules[r]->lhs->number << ",\n";
        pieces_.write_to(f);
        std::fputs("0 };\n", f);
        if (g_.dropped_duplicate) write_action_cases(f);
    }

    // Rule numbers no longer match action cases once a duplicate was dropped.
    void write_action_cases(std::FILE* f) {
        std::fprintf(f, "#define PROD_RULE_ACTION prod_rule_action%d\n", n_);
        std::fprintf(f, "%sint prod_rule_action%d[] = {\n", linkage(), n_);
        for (std::size_t r = 1; r < g_.prod_rules.size(); ++r) pieces_ << "     " << g_.prod_rules[r]->case_number << ",\n";
        pieces_.write_to(f);
        std::fputs("0 };\n", f);
    }

    void write_symbol_names(std::FILE* f) {
        std::fprintf(f, "%s SYMBOLS symbols%d\n", define, n_);
        std::fprintf(f, "%schar* symbols%d[][2] = {\n", linkage(), n_);
        for (std::size_t i = 1; i < g_.symbols.size(); ++i) {
            const symbol* s = g_.symbols[i];
            if (s == g_.epsilon) continue;
            // As "%s" writes it: the name up to a NUL byte.
            std::string body = c_string_body(s->name);
            pieces_ << "     {\"" << std::string_view(body.c_str()) << "\", \"" << s->number << "\"},\n";
        }
        pieces_.write_to(f);
        std::fputs("0 };\n", f);
        std::fprintf(f, "%s input_rem_num%d = %d;\n", value, n_, g_.end_marker->number);
        std::fprintf(f, "%s INPUT_REM_NUM input_rem_num%d\n", define, n_);
        std::fputs("\n", f);
    }

    void open_table_file() {
        if (!settings.table_file) return;
        table_name_ = table_file_name(n_);
        table_file_ = create_output(table_name_, "w+");
    }

    void break_table_line(int limit, std::FILE* f) {
        int old = a_.line_count++;
        if (old > limit) {
            if (!table_file_) std::fputs("\n", f);
            a_.line_count = 0;
        }
    }

    // The texts of "{%d, %d}, " (or the table file's "%d %d\n"): the symbol
    // numbers and every action code (from the error code to the last goto).
    void prepare_entry_text() {
        entry_text_ = std::make_unique_for_overwrite<char[]>(entry_text_size);
        fill_ = entry_text_.get();
        int highest_symbol = 0;
        for (const symbol* s : g_.symbols) highest_symbol = std::max(highest_symbol, s->number);
        symbol_texts_.build(0, highest_symbol, table_file_ ? "" : "{", table_file_ ? " " : ", ");
        action_texts_.build(accept_code() - 1, goto_base() + state_count(), "", table_file_ ? "\n" : "}, ");
    }

    void flush_entries() {
        if (!fill_) return;
        std::fwrite(entry_text_.get(), 1, static_cast<std::size_t>(fill_ - entry_text_.get()),
                    table_file_ ? table_file_.get() : text_);
        fill_ = entry_text_.get();
    }

    // The table is most of the output: its entries are formatted by copies of
    // ready texts into a large buffer.
    void append_entry(int x, int y) {
        if (static_cast<std::size_t>(entry_text_.get() + entry_text_size - fill_) < 2 * number_texts::longest + 2)
            flush_entries();
        fill_ = action_texts_.put(symbol_texts_.put(fill_, x), y);
    }

    int action_code(table_entry e) const {
        switch (e.kind()) {
        case action_kind::shift: return e.target();
        case action_kind::go_to: return goto_base() + e.target();
        case action_kind::reduce: return -e.target();
        case action_kind::accept: return accept_code();
        case action_kind::error: break;
        }
        return accept_code() - 1;
    }

    // As break_table_line(6, ...) after each entry, into the same buffer.
    void write_entry(table_entry e) {
        int action = action_code(e);
        append_entry(e.symbol, action);
        if (table_file_) {
            fingerprint_.add(e.symbol);
            fingerprint_.add(action);
        }
        int old = a_.line_count++;
        if (old > 6) {
            if (!table_file_) *fill_++ = '\n';
            a_.line_count = 0;
        }
        ++a_.entry_count;
    }

    void finish_parsing_table(const action_table& table) {
        if (packed_) {
            write_packed_tables(table);
            return;
        }
        if (table_file_) {
            std::FILE* f = text_;
            std::fprintf(f, "%s GEN_PARSING_TABLE 1\n", define);
            std::fprintf(f, "%s PARSING_TABLE_FILE \"%s\"\n", define, c_string_body(table_name_).c_str());
            std::fprintf(f, "%s PARSING_TABLE_SIZE %d\n", define, total_entries_);
            std::fprintf(f, "int huge PARSING_TABLE[%d][2];\n", total_entries_);
            write_fingerprint(f);
        } else {
            std::fputs("0 };\n", text_);
        }
        std::fputs("0 };\n", tmp_.get());
    }

    // What the parser would build from PARSING_TABLE and STATE when it starts.
    void write_packed_tables(const action_table& table) {
        // The parser counts the symbols it has names for (and the end marker).
        int count = g_.end_marker->number + 1;
        for (std::size_t i = 1; i < g_.symbols.size(); ++i)
            if (g_.symbols[i]->name != g_.epsilon_name) count = std::max(count, g_.symbols[i]->number + 1);
        packing_.symbol_count = count;
        packing_.is_terminal.assign(static_cast<std::size_t>(count), 0);
        for (const symbol* s : g_.symbols)
            if (s->number < count) packing_.is_terminal[static_cast<std::size_t>(s->number)] = s->kind == terminal;
        packing_.goto_base = goto_base();
        packing_.accept = accept_code();
        packing_.has_error_row.assign(a_.collection.size(), 0);
        for (error_row row : table.error_rows) packing_.has_error_row[static_cast<std::size_t>(row.state)] = 1;
        // Coded states take the steps as they are: only the table loop goes
        // past unit reductions.
        if (!codes_states()) packing_.unit_left = unit_left_sides();
        const packed_tables t = pack_tables(packing_);
        std::FILE* f = text_;
        std::fprintf(f, "%s ZELKO_PACKED 1\n", define);
        // Only non-terminals have goto columns: the columns of the symbols
        // after the last of them (the terminals, as a rule) are left out.
        const auto columns = static_cast<long>(last_left_side() + 1);
        const std::vector<int> goto_column(t.goto_column.begin(), t.goto_column.begin() + columns),
            goto_default(t.goto_default.begin(), t.goto_default.begin() + columns),
            list(t.list.begin(), t.list.begin() + static_cast<long>(t.state_base.size()) + columns);
        // The loop's cells are the parser's own: it copies a state's row and
        // a column into them, at the bases, from their lists of entries.
        const std::pair<const char*, const std::vector<int>*> arrays[] = {
            {"STATE_BASE", &t.state_base},   {"DEFAULT_RULE", &t.default_rule}, {"LIST", &list},
            {"LIST_START", &t.list_start},   {"ENTRY_KEY", &t.entry_key},       {"ENTRY_VALUE", &t.entry_value},
            {"GOTO_COLUMN", &goto_column},   {"GOTO_DEFAULT", &goto_default}};
        for (const auto& [name, values] : arrays) write_packed(f, name, *values);
        // Per rule its action case, -1 for an alternative without an action.
        std::vector<int> action{-1};
        for (std::size_t r = 1; r < g_.prod_rules.size(); ++r) {
            const auto c = static_cast<std::size_t>(g_.prod_rules[r]->case_number);
            action.push_back(c < state.bare_cases.size() && state.bare_cases[c] ? -1 : g_.prod_rules[r]->case_number);
        }
        write_packed(f, "RULE_ACTION", rule_action_codes(action));
        write_packed_symbols(f, count);
        write_packed_rules(f);
        std::fprintf(f, "%s ZELKO_CELL_COUNT %zu\n", define, t.cell_check.size());
        // Without error rows the runtime leaves recovery's shift of "error" out.
        std::fprintf(f, "%s ZELKO_P_ERROR_ROWS %zu\n", define, table.error_rows.size());
        // The columns' fallbacks may lead past unit reductions: the cells
        // have room for the gotos that the parser then writes beside the lists.
        if (!packing_.unit_left.empty()) std::fprintf(f, "%s ZELKO_P_UNIT_FALLBACKS 1\n", define);
        if (table_file_) write_fingerprint(f);
        if (settings.direct_code) write_direct_parser(t, action);
        // Coded states read the cells directly: the runtime copies all of
        // them at start-up.
        if (!state.direct_parser.empty()) std::fprintf(f, "%s ZELKO_DIRECT_CODE 1\n", define);
    }

    // Per rule number: the left side of an alternative of one symbol without
    // an action of its own (its reduction changes only the state on top), else -1.
    std::vector<int> unit_left_sides() const {
        std::vector<int> left(g_.prod_rules.size(), -1);
        for (std::size_t r = 1; r < g_.prod_rules.size(); ++r) {
            const prod_rule& rule = *g_.prod_rules[r];
            const auto c = static_cast<std::size_t>(rule.case_number);
            if (right_size(rule) == 1 && c < state.bare_cases.size() && state.bare_cases[c]) left[r] = rule.lhs->number;
        }
        return left;
    }

    // Whether -f codes states: -fN always, -f when the grammar has few enough.
    bool codes_states() const {
        return settings.direct_code && (settings.direct_states >= 0 || state_count() <= direct_bound{}.states);
    }

    // The highest symbol number that is a rule's left side.
    int last_left_side() const {
        int last = 0;
        for (const prod_rule* r : g_.prod_rules) last = std::max(last, r->lhs->number);
        return last;
    }

    // Rule r's action case as written: 0 for none, else the case less r,
    // plus 2 (1 when rule r has case r - 1, as most have), which one byte
    // holds, and which takes no room at all when every rule has it.
    static std::vector<int> rule_action_codes(const std::vector<int>& action) {
        std::vector<int> codes;
        for (std::size_t r = 0; r < action.size(); ++r)
            codes.push_back(action[r] < 0 ? 0 : action[r] - static_cast<int>(r) + 2);
        return codes;
    }

    // The symbols' names, ended by NUL bytes, in number order: the
    // terminals', and the non-terminals' (from 1 on), which only the trace
    // prints. A symbol is a non-terminal when it is the left side of a rule:
    // a bit per symbol says which are terminals, and the parser reads the
    // bits, the names and the map of one-character terminals as they are.
    void write_packed_symbols(std::FILE* f, int count) {
        std::vector<char> is_left(static_cast<std::size_t>(count), 0);
        for (const prod_rule* r : g_.prod_rules)
            if (r->lhs->number < count) is_left[static_cast<std::size_t>(r->lhs->number)] = 1;
        std::vector<const symbol*> by_number(static_cast<std::size_t>(count), nullptr);
        for (const symbol* s : g_.symbols)
            if (s != g_.epsilon && s->number > 0 && s->number < count) by_number[static_cast<std::size_t>(s->number)] = s;
        std::string terminals, nonterminals;
        for (std::size_t i = 1; i < by_number.size(); ++i) {
            std::string& pool = is_left[i] ? nonterminals : terminals;
            if (by_number[i]) pool += by_number[i]->name;
            pool += '\0';
        }
        std::fprintf(f, "%s ZELKO_P_SYMBOL_COUNT %d\n", define, count);
        std::fprintf(f, "%s ZELKO_P_TERMINAL_NAMES zelko_p_terminal_names%d\n", define, n_);
        write_packed_text(f, "zelko_p_terminal_names" + std::to_string(n_), terminals);
        std::fprintf(f, "#ifdef ZELKO_DEBUG\n%s ZELKO_P_NONTERMINAL_NAMES zelko_p_nonterminal_names%d\n", define, n_);
        write_packed_text(f, "zelko_p_nonterminal_names" + std::to_string(n_), nonterminals);
        std::fputs("#endif\n", f);
        std::string bits((static_cast<std::size_t>(count) + 7) / 8, '\0');
        for (std::size_t i = 1; i < is_left.size(); ++i)
            if (!is_left[i]) bits[i / 8] = static_cast<char>(bits[i / 8] | 1 << (i % 8));
        std::fprintf(f, "%s ZELKO_P_TERMINAL_BITS zelko_p_terminal_bits%d\n", define, n_);
        write_packed_text(f, "zelko_p_terminal_bits" + std::to_string(n_), bits);
        write_char_map(f, is_left, by_number);
    }

    // ZELKO_CHAR's map as pairs of a character and its terminal, in the
    // order of the characters, ended by a 0: a terminal named by one
    // character, and _NEWLINE_, _CR_ and _TAB_ for theirs; of two terminals
    // for one character the later one.
    void write_char_map(std::FILE* f, const std::vector<char>& is_left, const std::vector<const symbol*>& by_number) {
        std::vector<int> token(256, -1);
        for (std::size_t i = 1; i < by_number.size(); ++i) {
            if (is_left[i] || !by_number[i]) continue;
            const std::string& name = by_number[i]->name;
            const int c = name.size() == 1         ? static_cast<unsigned char>(name[0])
                          : name == "_NEWLINE_" ? '\n'
                          : name == "_CR_"      ? '\r'
                          : name == "_TAB_"     ? '\t'
                                                : -1;
            if (c >= 0) token[static_cast<std::size_t>(c)] = static_cast<int>(i);
        }
        std::vector<int> pairs;
        for (int c = 0; c < 256; ++c)
            if (token[static_cast<std::size_t>(c)] >= 0) pairs.insert(pairs.end(), {c, token[static_cast<std::size_t>(c)]});
        pairs.push_back(0);
        std::fprintf(f, "%s ZELKO_P_CHAR_MAP zelko_p_char_map%d\n", define, n_);
        std::fprintf(f, "static const %s zelko_p_char_map%d[] = {", smallest_c_type(pairs).c_str(), n_);
        for (std::size_t i = 0; i < pairs.size(); ++i)
            std::fprintf(f, "%s%d", i == 0 ? "" : i % 16 == 0 ? ",\n" : ", ", pairs[i]);
        std::fputs("};\n", f);
    }

    // Per rule (rule 0 first) its length and its left side.
    void write_packed_rules(std::FILE* f) {
        std::vector<int> length, left;
        for (const prod_rule* r : g_.prod_rules) {
            length.push_back(right_size(*r));
            left.push_back(r->lhs->number);
        }
        write_packed(f, "RULE_LENGTH", length);
        write_packed(f, "RULE_LEFT", left);
    }

    // The direct-coded parse function: every state as code, none (and a
    // warning) for a grammar whose code would take too long to compile, or
    // with -fN the N states chosen, the rest left to the table loop's steps.
    void write_direct_parser(const packed_tables& t, const std::vector<int>& action) {
        direct_bound bound;
        if (settings.direct_states >= 0) {
            bound.states = settings.direct_states;
        } else if (!codes_states()) {
            diagnose("%s: warning: -f codes up to %ld states, this grammar has %d: the parser runs the table loop\n",
                     state.grammar_name.c_str(), bound.states, state_count());
            return;
        }
        state.direct_parser = direct_parse_function(packing_, t, direct_rule_data(action), bound);
    }

    direct_rules direct_rule_data(const std::vector<int>& action) const {
        direct_rules rules{{0}, {0}, {{}}, action, {std::string()}};
        for (std::size_t r = 1; r < g_.prod_rules.size(); ++r) {
            rules.length.push_back(right_size(*g_.prod_rules[r]));
            rules.left.push_back(g_.prod_rules[r]->lhs->number);
            std::vector<int> right;
            if (!g_.prod_rules[r]->is_empty_rule())
                for (const symbol* x : g_.prod_rules[r]->rhs) right.push_back(x->number);
            rules.right.push_back(std::move(right));
            const auto c = static_cast<std::size_t>(action[r]);
            rules.inline_action.push_back(action[r] >= 0 && c < state.inline_actions.size() ? state.inline_actions[c]
                                                                                          : std::string());
        }
        return rules;
    }

    void write_fingerprint(std::FILE* f) {
        std::fprintf(f, "%s PARSING_TABLE_FINGERPRINT 0x%08lxUL\n", define,
                     static_cast<unsigned long>(fingerprint_.value()));
    }

    // "#define ZELKO_P_NAME zelko_p_nameN" and the array; with the table
    // file the values go there, one line per array, and the array is filled
    // from it at start-up.
    void write_packed(std::FILE* f, const char* name, const std::vector<int>& values) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string array = "zelko_p_" + lower + std::to_string(n_);
        std::fprintf(f, "%s ZELKO_P_%s %s\n", define, name, array.c_str());
        if (!table_file_) {
            write_packed_array(f, std::string("ZELKO_P_") + name, array, values);
            return;
        }
        if (std::string_view(name) == "STATE_BASE")
            std::fprintf(f, "%s ZELKO_PACKED_FILE \"%s\"\n", define, c_string_body(table_name_).c_str());
        std::fprintf(f, "static %s %s[%zu];\n", smallest_c_type(values).c_str(), array.c_str(),
                     std::max<std::size_t>(values.size(), 1));
        write_packed_values(table_file_.get(), values);
        for (int v : values) fingerprint_.add(v);
        if (values.empty()) fingerprint_.add(0);  // the file holds a 0 for an empty array
    }

    // Recovery points: per state the first item whose dot stands before
    // "error"; the row lists the symbols after "error".
    void write_error_tables(const action_table& table) {
        std::FILE* f = text_;
        a_.line_count = 0;
        std::fputs("\n", f);
        std::fprintf(f, "%s ERROR_SYMBOLS error_symbols%d\n", define, n_);
        std::fprintf(f, "int error_symbols%d[] = {\n", n_);
        std::fputs("\n", tmp_.get());
        std::fprintf(tmp_.get(), "%s ERROR_TABLE error_table%d\n", define, n_);
        std::fprintf(tmp_.get(), "int error_table%d[][4] = {\n", n_);
        int symbols_on_line = 0, index = 0, rows = 0;
        for (error_row row : table.error_rows) {
            const prod_rule* rule = g_.prod_rules[static_cast<std::size_t>(row.rule)];
            int count = 0;
            for (auto k = static_cast<std::size_t>(row.tail); k < rule->rhs.size(); ++k, ++count) {
                pieces_ << rule->rhs[k]->number << ",";
                if (++symbols_on_line == 14) {
                    pieces_ << "\n";
                    symbols_on_line = 0;
                }
            }
            pieces_.write_to(f);
            pieces_ << "{" << row.state << ", " << index << ", " << count << ", " << rule->number << "}, ";
            pieces_.write_to(tmp_.get());
            break_table_line(3, tmp_.get());
            index += count;
            ++rows;
        }
        std::fputs("0 };\n", f);
        std::fprintf(f, "%s error_table_size%d = %d;\n", value, n_, rows);
        std::fprintf(f, "%s ERROR_TABLE_SIZE error_table_size%d\n\n", define, n_);
        std::fputs("\n", f);
        std::fputs("0 };\n", tmp_.get());
        close_checked(table_file_, table_name_);
    }

    void append_scratch_file() {
        file_ptr out;
        if (tab_) {
            close_checked(tab_, "lrp.tab");
            out = create("lrp.tab", "a");
        }
        std::FILE* to = out ? out.get() : text_;
        if (const held_temp* held = held_temp_file("lrp.tmp")) {
            close_checked(tmp_, "lrp.tmp");
            std::string_view text = held_text(*held);
            std::fwrite(text.data(), 1, text.size(), to);
        } else {
            check_written(tmp_.get(), "lrp.tmp");
            std::rewind(tmp_.get());
            copy_stream(tmp_.get(), to);
            tmp_.reset();
        }
        if (out) close_checked(out, "lrp.tab");
    }
};

}  // namespace

action_table resolve_and_write_parser_tables(lr_automaton& automaton, std::FILE* destination) {
    table_writer writer(automaton, destination);
    writer.begin();
    action_table table =
        resolve_actions(automaton, [&](int, std::span<const table_entry> entries) { writer.write_state(entries); });
    writer.end(table);
    return table;
}

}  // namespace zelko

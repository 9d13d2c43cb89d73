// The tables packed by the generator (-p) answer every lookup as the
// parsing table does: an entry's action, else the state's default
// reduction, else an error; every goto reaches its target.
#include "codegen/packed_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace zelko {
namespace {

constexpr int error = -1000;  // what the parsing table says without an entry

// A parsing table of `states` states over `terminals` terminals (symbols
// 1 .. terminals) and `nonterminals` non-terminals after them.
struct table_shape {
    int states, terminals, nonterminals, rules;
};

packing_input random_table(const table_shape& shape, std::mt19937& random) {
    packing_input in;
    in.symbol_count = 1 + shape.terminals + shape.nonterminals;
    in.is_terminal.assign(static_cast<std::size_t>(in.symbol_count), 0);
    for (int t = 1; t <= shape.terminals; ++t) in.is_terminal[static_cast<std::size_t>(t)] = 1;
    in.goto_base = shape.states + 10;
    in.accept = -(shape.states + shape.rules + 10);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int s = 0; s < shape.states; ++s) {
        std::vector<packed_entry> row;
        const int kind = pick(4);  // 0 shifts only, 1 one rule only, 2 mixed, 3 sparse
        for (int t = 1; t <= shape.terminals; ++t) {
            if (kind == 3 ? pick(8) != 0 : pick(3) == 0) continue;
            int action = kind == 1 ? -1 - s % shape.rules : kind == 0 ? pick(shape.states) : pick(2) ? pick(shape.states) : -1 - pick(shape.rules);
            row.push_back({t, action});
        }
        if (s == 1) row.push_back({shape.terminals, in.accept});
        for (int a = 1; a <= shape.nonterminals; ++a)
            if (pick(4) == 0) row.push_back({shape.terminals + a, in.goto_base + pick(3) * (a % 5)});
        // Several states with the same row, as grammars have them.
        if (s > 0 && pick(5) == 0) row = in.entries[static_cast<std::size_t>(pick(s))];
        in.entries.push_back(row);
    }
    return in;
}

// The value of `key` in list `l` (per state, then per symbol), or `none`;
// the list's keys ascend.
int listed(const packed_tables& t, std::size_t l, int key, int none) {
    const auto id = static_cast<std::size_t>(t.list[l]);
    const auto first = static_cast<std::size_t>(t.list_start[id]), end = static_cast<std::size_t>(t.list_start[id + 1]);
    EXPECT_LE(end, t.entry_key.size());
    int found = none;
    for (std::size_t k = first; k < end; ++k) {
        if (k > first) {
            EXPECT_LT(t.entry_key[k - 1], t.entry_key[k]);
        }
        if (t.entry_key[k] == key) found = t.entry_value[k];
    }
    return found;
}

// The entry of (state s, symbol) in the cells; the lists hold the same.
int packed_action(const packed_tables& t, int s, int symbol) {
    const auto at = static_cast<std::size_t>(t.state_base[static_cast<std::size_t>(s)] + symbol);
    EXPECT_LT(at, t.cell_check.size());
    const int cell = t.cell_check[at] == symbol ? t.cell_action[at] : error;
    EXPECT_EQ(listed(t, static_cast<std::size_t>(s), symbol, error), cell);
    if (cell != error) return cell;
    const int rule = t.default_rule[static_cast<std::size_t>(s)];
    return rule != 0 ? -(rule > 0 ? rule : -rule) : error;
}

// A column's cells hold its list and may keep gotos to its default beside it.
int packed_goto(const packed_tables& t, int s, int a) {
    const auto at = static_cast<std::size_t>(t.goto_column[static_cast<std::size_t>(a)] + s);
    EXPECT_LT(at, t.cell_check.size());
    const int cell = t.cell_check[at] == s ? t.cell_action[at] : -1;
    const int list = listed(t, t.state_base.size() + static_cast<std::size_t>(a), s, -1);
    if (list != cell) {
        EXPECT_EQ(list, -1);
        EXPECT_EQ(cell, t.goto_default[static_cast<std::size_t>(a)]);
    }
    return cell >= 0 ? cell : t.goto_default[static_cast<std::size_t>(a)];
}

void expect_same_answers(const packing_input& in) {
    const packed_tables t = pack_tables(in);
    const int states = static_cast<int>(in.entries.size());
    for (int s = 0; s < states; ++s) {
        std::vector<int> action(static_cast<std::size_t>(in.symbol_count) + 1, error);
        for (const packed_entry& e : in.entries[static_cast<std::size_t>(s)]) action[static_cast<std::size_t>(e.symbol)] = e.action;
        bool reduces = false;
        for (int symbol = 0; symbol <= in.symbol_count; ++symbol) {
            const int want = action[static_cast<std::size_t>(symbol)];
            const bool terminal = symbol < in.symbol_count && in.is_terminal[static_cast<std::size_t>(symbol)];
            if (terminal && want != error) reduces = reduces || (want < 0 && want != in.accept);
            if (symbol < in.symbol_count && !terminal) {
                if (want != error) {
                    SCOPED_TRACE("goto of state " + std::to_string(s) + " on " + std::to_string(symbol));
                    EXPECT_EQ(packed_goto(t, s, symbol), want - in.goto_base);
                }
                continue;
            }
            SCOPED_TRACE("state " + std::to_string(s) + ", symbol " + std::to_string(symbol));
            const int got = packed_action(t, s, symbol);
            // A default reduction answers for the terminals without an entry.
            if (want == error && t.default_rule[static_cast<std::size_t>(s)] != 0) {
                EXPECT_LT(got, 0);
            } else {
                EXPECT_EQ(got, want);
            }
        }
        // A state reduces without a look-ahead only when every entry is that reduction.
        const int rule = t.default_rule[static_cast<std::size_t>(s)];
        const bool error_row = !in.has_error_row.empty() && in.has_error_row[static_cast<std::size_t>(s)];
        EXPECT_EQ(rule != 0, reduces && !error_row);
        if (rule > 0) {
            for (const packed_entry& e : in.entries[static_cast<std::size_t>(s)])
                if (in.is_terminal[static_cast<std::size_t>(e.symbol)]) {
                    EXPECT_EQ(e.action, -rule);
                }
        }
    }
}

TEST(packed_tables, every_lookup_answers_as_the_parsing_table) {
    const table_shape shapes[] = {
        {1, 1, 0, 1},        // one state, one column
        {3, 2, 1, 1},        // the smallest grammar's kind
        {40, 12, 6, 9},      // mid-size
        {400, 120, 60, 200}, // many states with alike rows
        {60, 300, 4, 30},    // wide rows
    };
    std::mt19937 random(7);
    for (const table_shape& shape : shapes)
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::to_string(shape.states) + " states, round " + std::to_string(round));
            expect_same_answers(random_table(shape, random));
        }
}

// Where a goto from state `below` to `target` ends when every state that
// only reduces by a unit alternative reduces at once, by the parsing
// table's gotos or, with `below` -1, by the columns' defaults; -1 when it
// does not end.
int unit_end(const packing_input& in, const packed_tables& t, int below, int target) {
    for (std::size_t steps = 0; target >= 0 && steps <= in.entries.size(); ++steps) {
        const int rule = t.default_rule[static_cast<std::size_t>(target)];
        const int left = rule > 0 ? in.unit_left[static_cast<std::size_t>(rule)] : -1;
        if (left < 0) return target;
        if (below < 0) {
            target = t.goto_default[static_cast<std::size_t>(left)];
            continue;
        }
        target = -1;
        for (const packed_entry& e : in.entries[static_cast<std::size_t>(below)])
            if (e.symbol == left) target = e.action - in.goto_base;
    }
    return -1;
}

// With the unit alternatives named, the defaults, the lists and every
// answer stay; a column whose default's way through the defaults goes past
// unit reductions keeps a cell beside its list for each goto to its
// default whose own way ends elsewhere (the parser writes it there, and
// lets the default lead to the end of its way), and for nothing else than
// a goto to the default. (A random table's state may lack the goto its
// way needs: such a way has no end.)
TEST(packed_tables, keep_cells_for_the_gotos_to_a_default_whose_unit_steps_end_elsewhere) {
    const table_shape shapes[] = {{40, 12, 6, 9}, {400, 120, 60, 200}, {300, 20, 8, 12}};
    std::mt19937 random(11);
    int kept = 0;  // gotos to a default with a cell of their own
    for (const table_shape& shape : shapes)
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::to_string(shape.states) + " states, round " + std::to_string(round));
            packing_input in = random_table(shape, random);
            const packed_tables plain = pack_tables(in);
            in.unit_left.assign(static_cast<std::size_t>(shape.rules) + 1, -1);
            for (int r = 1; r <= shape.rules; ++r)
                if (random() % 2 == 0)
                    in.unit_left[static_cast<std::size_t>(r)] =
                        shape.terminals + 1 + static_cast<int>(random() % static_cast<unsigned>(shape.nonterminals));
            expect_same_answers(in);
            const packed_tables t = pack_tables(in);
            EXPECT_EQ(t.default_rule, plain.default_rule);
            EXPECT_EQ(t.goto_default, plain.goto_default);
            EXPECT_EQ(t.list, plain.list);
            EXPECT_EQ(t.entry_key, plain.entry_key);
            EXPECT_EQ(t.entry_value, plain.entry_value);
            for (int s = 0; s < shape.states; ++s)
                for (const packed_entry& e : in.entries[static_cast<std::size_t>(s)]) {
                    const auto a = static_cast<std::size_t>(e.symbol);
                    const int target = e.action - in.goto_base, fallback = t.goto_default[a];
                    if (e.action < in.goto_base || target != fallback) continue;
                    const int end = unit_end(in, t, -1, fallback), own = unit_end(in, t, s, target);
                    if (end < 0 || end == fallback || own < 0 || own == end) continue;
                    SCOPED_TRACE("goto of state " + std::to_string(s) + " on " + std::to_string(e.symbol));
                    EXPECT_EQ(t.cell_check[static_cast<std::size_t>(t.goto_column[a] + s)], s);
                    ++kept;
                }
        }
    EXPECT_GT(kept, 0);
}

TEST(packed_tables, a_state_with_an_error_row_gets_no_default_reduction) {
    packing_input in;
    in.symbol_count = 3;
    in.is_terminal = {0, 1, 1};
    in.goto_base = 12;
    in.accept = -12;
    in.entries = {{{1, -1}, {2, -1}}, {{1, -2}}};
    in.has_error_row = {1, 0};
    const packed_tables t = pack_tables(in);
    EXPECT_EQ(t.default_rule, (std::vector<int>{0, 2}));
    expect_same_answers(in);
}

TEST(packed_tables, identical_rows_share_their_cells_and_their_list) {
    packing_input in;
    in.symbol_count = 40;
    in.is_terminal.assign(40, 1);
    in.is_terminal[0] = 0;
    in.goto_base = 110;
    in.accept = -110;
    std::vector<packed_entry> keywords;
    for (int t = 1; t < 40; ++t) keywords.push_back({t, 5});
    in.entries.assign(100, keywords);
    const packed_tables t = pack_tables(in);
    // One row (columns 1 .. 39 at base 0, its span of 41 columns with the
    // one of tokens that are no terminal); the goto columns, all empty, at
    // base 1 over the 100 states.
    EXPECT_EQ(t.state_base, std::vector<int>(100, 0));
    EXPECT_EQ(t.goto_column, std::vector<int>(40, 1));
    EXPECT_EQ(t.cell_check.size(), 101u);
    // One list of 39 entries for the rows, one empty list for the columns.
    std::vector<int> lists(100, 0);
    lists.resize(140, 1);
    EXPECT_EQ(t.list, lists);
    EXPECT_EQ(t.list_start, (std::vector<int>{0, 39, 39}));
    expect_same_answers(in);
}

TEST(packed_tables, arrays_take_the_smallest_type_that_holds_them) {
    const struct {
        std::vector<int> values;
        std::string type;
    } cases[] = {
        {{}, "signed char"},
        {{-1, 127}, "signed char"},
        {{0, 255}, "unsigned char"},
        {{-1, 128}, "short"},
        {{-32768, 32767}, "short"},
        {{0, 65535}, "unsigned short"},
        {{-1, 40000}, "int"},
    };
    for (const auto& c : cases) EXPECT_EQ(smallest_c_type(c.values), c.type);
}

// What write_packed_array writes for `values` under the macro M and the name a.
std::string packed_text(const std::vector<int>& values) {
    std::FILE* f = std::tmpfile();
    write_packed_array(f, "M", "a", values);
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

// The bytes of the string literals in `text`, decoded as a C compiler does.
std::vector<unsigned char> literal_bytes(const std::string& text) {
    std::vector<unsigned char> bytes;
    bool inside = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            inside = !inside;
        } else if (inside && text[i] == '\\') {
            int value = 0, digits = 0;
            while (digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7')
                value = 8 * value + (text[++i] - '0'), ++digits;
            EXPECT_GT(digits, 0) << text;
            bytes.push_back(static_cast<unsigned char>(value));
        } else if (inside) {
            EXPECT_NE(text[i], '?') << "a trigraph could start";
            bytes.push_back(static_cast<unsigned char>(text[i]));
        }
    }
    return bytes;
}

// A packed array is a string literal of `bytes` bytes per value, low byte
// first, above `low`; every byte that is no plain character is an octal
// escape, of three digits when a digit follows. An array of one value
// repeated needs no bytes.
TEST(packed_tables, arrays_are_written_as_string_literals) {
    const struct {
        std::vector<int> values;
        std::string text;
    } cases[] = {
        {{0, 65, 34, 92, 63, 1, 55},
         "#define M_BYTES 1\n#define M_LOW (0)\nstatic const unsigned char a[] =\n\"\\0A\\42\\134\\77\\0017\";\n"},
        {{-1, 5}, "#define M_BYTES 1\n#define M_LOW (-1)\nstatic const unsigned char a[] =\n\"\\0\\6\";\n"},
        {{}, "#define M_BYTES 1\n#define M_LOW (0)\nstatic const unsigned char a[] =\n\"\\0\";\n"},
        {{0, 300}, "#define M_BYTES 2\n#define M_LOW (0)\nstatic const unsigned char a[] =\n\"\\0\\0,\\1\";\n"},
        {{-6511, 70000 - 6511},
         "#define M_BYTES 4\n#define M_LOW (-6511)\nstatic const unsigned char a[] =\n\"\\0\\0\\0\\0p\\21\\1\\0\";\n"},
        // one value repeated: no bytes, only the count
        {{7, 7, 7}, "#define M_BYTES 0\n#define M_LOW (7)\n#define M_COUNT 3\n"},
        {{7}, "#define M_BYTES 1\n#define M_LOW (7)\nstatic const unsigned char a[] =\n\"\\0\";\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(packed_text(c.values), c.text);
}

// Any values come back from the literal: every range of each width, and
// lines short enough to read.
TEST(packed_tables, string_literals_give_back_every_value) {
    std::mt19937 random(11);
    for (const auto& [low, span] : {std::pair{-1, 200}, std::pair{0, 255}, std::pair{-40000, 60000},
                                   std::pair{-7, 65535}, std::pair{-6511, 200000}}) {
        std::vector<int> values;
        for (int i = 0; i < 3000; ++i) values.push_back(low + static_cast<int>(random() % (span + 1u)));
        values.push_back(low);
        values.push_back(low + span);
        const packed_storage storage = storage_of(values);
        EXPECT_EQ(storage.low, low);
        EXPECT_EQ(storage.bytes, span <= 255 ? 1 : span <= 65535 ? 2 : 4);
        const std::string text = packed_text(values);
        const std::vector<unsigned char> bytes = literal_bytes(text);
        ASSERT_EQ(bytes.size(), values.size() * static_cast<std::size_t>(storage.bytes));
        for (std::size_t i = 0; i < values.size(); ++i) {
            long long value = 0;
            for (int k = storage.bytes - 1; k >= 0; --k)
                value = 256 * value + bytes[i * static_cast<std::size_t>(storage.bytes) + static_cast<std::size_t>(k)];
            ASSERT_EQ(value + storage.low, values[i]) << i;
        }
        for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            EXPECT_LE(end - at, 80u);
        }
    }
}

}  // namespace
}  // namespace zelko

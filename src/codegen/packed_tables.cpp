#include "codegen/packed_tables.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace zelko {
namespace {

// Accepting is no reduction, nor is the error entry of "%nonassoc" (the code
// one below accept), which stays a cell where the state reduces by default.
bool is_reduction(int action, int accept) { return action < 0 && action != accept && action != accept - 1; }

// The rule with the most look-aheads in the row (the first of them in entry
// order), or 0 when the row does not reduce.
int most_common_rule(const std::vector<packed_entry>& row, int accept, std::vector<int>& tally) {
    int rule = 0;
    for (const packed_entry& e : row)
        if (is_reduction(e.action, accept)) ++tally[static_cast<std::size_t>(-e.action)];
    for (const packed_entry& e : row)
        if (is_reduction(e.action, accept) &&
            (rule == 0 || tally[static_cast<std::size_t>(-e.action)] > tally[static_cast<std::size_t>(rule)]))
            rule = -e.action;
    for (const packed_entry& e : row)
        if (is_reduction(e.action, accept)) tally[static_cast<std::size_t>(-e.action)] = 0;
    return rule;
}

// The target most entries lead to (the first of them in row order), or -1.
int most_common_target(const std::vector<packed_entry>& row, std::vector<int>& tally) {
    int best = -1;
    for (const packed_entry& e : row) ++tally[static_cast<std::size_t>(e.action)];
    for (const packed_entry& e : row)
        if (best < 0 || tally[static_cast<std::size_t>(e.action)] > tally[static_cast<std::size_t>(best)])
            best = e.action;
    for (const packed_entry& e : row) tally[static_cast<std::size_t>(e.action)] = 0;
    return best;
}

// First-fit row displacement: a row goes to the lowest base where all its
// cells are free and no other row has the same base (a base tells the rows
// apart). Candidate bases come from the free cells of the row's first
// column, found by skipping used runs (a union-find over cells).
class packer {
public:
    int fit(const std::vector<packed_entry>& row, int span) {
        int first = span;
        for (const packed_entry& e : row) first = std::min(first, e.symbol);
        for (int cell = next_free(first);; cell = next_free(cell + 1)) {
            const int b = cell - first;
            reserve(b + span);
            if (b < static_cast<int>(base_taken_.size()) && base_taken_[static_cast<std::size_t>(b)]) continue;
            bool free = true;
            for (const packed_entry& e : row)
                if (used(b + e.symbol)) {
                    free = false;
                    break;
                }
            if (!free) continue;
            for (const packed_entry& e : row) take(b + e.symbol);
            if (static_cast<std::size_t>(b) >= base_taken_.size()) base_taken_.resize(static_cast<std::size_t>(b) * 2 + 16, 0);
            base_taken_[static_cast<std::size_t>(b)] = 1;
            return b;
        }
    }
    int end() const { return end_; }
    // The lowest base no row has.
    int free_base() const {
        std::size_t b = 0;
        while (b < base_taken_.size() && base_taken_[b]) ++b;
        return static_cast<int>(b);
    }

private:
    std::vector<int> next_;  // next_[c] == c: free; else a cell at or before the next free one
    std::vector<char> base_taken_;
    int end_ = 0;

    bool used(int cell) const { return next_[static_cast<std::size_t>(cell)] != cell; }

    int next_free(int cell) {
        reserve(cell + 1);
        int root = cell;
        while (next_[static_cast<std::size_t>(root)] != root) {
            root = next_[static_cast<std::size_t>(root)];
            reserve(root + 1);
        }
        while (next_[static_cast<std::size_t>(cell)] != cell) {
            const int up = next_[static_cast<std::size_t>(cell)];
            next_[static_cast<std::size_t>(cell)] = root;
            cell = up;
        }
        return root;
    }

    void take(int cell) {
        reserve(cell + 2);
        next_[static_cast<std::size_t>(cell)] = cell + 1;
        end_ = std::max(end_, cell + 1);
    }

    void reserve(int size) {
        if (static_cast<std::size_t>(size) <= next_.size()) return;
        std::size_t old = next_.size(), grown = std::max<std::size_t>(256, old);
        while (grown < static_cast<std::size_t>(size)) grown *= 2;
        next_.resize(grown);
        for (std::size_t c = old; c < grown; ++c) next_[c] = static_cast<int>(c);
    }
};

// The columns from a row's first entry to its last.
int width_of(const std::vector<packed_entry>& row) {
    if (row.empty()) return 0;
    const auto [lo, hi] = std::minmax_element(row.begin(), row.end(), [](const packed_entry& a, const packed_entry& b) {
        return a.symbol < b.symbol;
    });
    return hi->symbol - lo->symbol + 1;
}

// The order rows are placed in (a stable one): the widest first (from its
// first entry to its last), and of those the most entries first. The wide
// rows go in while the cells still have room for them; the narrow ones
// fill the gaps.
std::vector<int> placing_order(const std::vector<std::vector<packed_entry>>& rows) {
    std::vector<int> order(rows.size()), width(rows.size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        order[r] = static_cast<int>(r);
        width[r] = width_of(rows[r]);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        if (width[ua] != width[ub]) return width[ua] > width[ub];
        return rows[ua].size() > rows[ub].size();
    });
    return order;
}

// Bases for all rows, placed in `order`: rows[0 .. split)
// are action rows with columns 0 .. action_span - 1, the others goto
// columns over goto_span states. Rows of one kind with the same entries
// share a base; every other row has a base of its own, which keeps a
// lookup from taking another row's cell (its check is another column).
// An empty row takes the lowest base that no other row has: a cell it meets
// belongs to a row at another base and so holds another column. Answers
// the number of cells that every row's span fits into.
int place_rows(const std::vector<std::vector<packed_entry>>& rows, const std::vector<int>& order, std::size_t split,
               int action_span, int goto_span, std::vector<int>& base) {
    std::map<std::pair<bool, std::vector<std::pair<int, int>>>, int> placed;
    packer p;
    base.assign(rows.size(), 0);
    std::vector<int> empty;
    for (int r : order) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        const bool is_goto = static_cast<std::size_t>(r) >= split;
        if (row.empty()) {
            empty.push_back(r);
            continue;
        }
        std::vector<std::pair<int, int>> key;
        for (const packed_entry& e : row) key.emplace_back(e.symbol, e.action);
        std::sort(key.begin(), key.end());
        auto [at, fresh] = placed.try_emplace({is_goto, std::move(key)}, 0);
        if (fresh) at->second = p.fit(row, is_goto ? goto_span : action_span);
        base[static_cast<std::size_t>(r)] = at->second;
    }
    int size = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!rows[r].empty()) size = std::max(size, base[r] + (r >= split ? goto_span : action_span));
    const int shared = p.free_base();
    for (int r : empty) {
        base[static_cast<std::size_t>(r)] = shared;
        size = std::max(size, shared + (static_cast<std::size_t>(r) >= split ? goto_span : action_span));
    }
    return size;
}

// The rows as lists of entries, keys ascending, one list per distinct row;
// of two entries of one key the later holds, as in the cells.
void write_lists(const std::vector<std::vector<packed_entry>>& rows, packed_tables& out) {
    std::map<std::vector<std::pair<int, int>>, int> number;
    out.list_start.assign(1, 0);
    for (const auto& row : rows) {
        std::vector<std::pair<int, int>> key;
        for (const packed_entry& e : row) key.emplace_back(e.symbol, e.action);
        std::stable_sort(key.begin(), key.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = key.size(); k-- > 1;)
            if (key[k - 1].first == key[k].first) key.erase(key.begin() + static_cast<long>(k) - 1);
        auto [at, fresh] = number.try_emplace(key, static_cast<int>(number.size()));
        out.list.push_back(at->second);
        if (!fresh) continue;
        for (const auto& [symbol, action] : key) {
            out.entry_key.push_back(symbol);
            out.entry_value.push_back(action);
        }
        out.list_start.push_back(static_cast<int>(out.entry_key.size()));
    }
}

// The left side of the alternative of one symbol without an action that
// state s only reduces by, or -1.
int unit_left_of(const packing_input& in, const packed_tables& out, int s) {
    const int rule = out.default_rule[static_cast<std::size_t>(s)];
    return rule > 0 && static_cast<std::size_t>(rule) < in.unit_left.size() ? in.unit_left[static_cast<std::size_t>(rule)]
                                                                            : -1;
}

// Where the way from state `target` through the columns' defaults past unit
// reductions ends, or -1 when it does not.
int unit_way_end(const packing_input& in, const packed_tables& out, int target) {
    for (std::size_t steps = 0; target >= 0 && steps <= out.default_rule.size(); ++steps) {
        const int left = unit_left_of(in, out, target);
        if (left < 0) return target;
        target = out.goto_default[static_cast<std::size_t>(left)];
    }
    return -1;
}

// The cells column a keeps beside its list (see pack_tables): the gotos to
// its default from the states in the lists of the columns on the way from
// it, without those in its own list.
// (The columns' lists are rows[first + symbol].)
std::vector<packed_entry> gotos_past_unit_steps(const packing_input& in, const packed_tables& out,
                                                const std::vector<std::vector<packed_entry>>& rows, std::size_t first,
                                                std::size_t a) {
    const int target = out.goto_default[a];
    const int end = unit_way_end(in, out, target);
    std::vector<packed_entry> kept;
    if (end < 0 || end == target) return kept;
    std::vector<char> taken(out.default_rule.size(), 0);
    for (const packed_entry& e : rows[first + a]) taken[static_cast<std::size_t>(e.symbol)] = 1;
    for (int t = target, left; (left = unit_left_of(in, out, t)) >= 0; t = out.goto_default[static_cast<std::size_t>(left)])
        for (const packed_entry& e : rows[first + static_cast<std::size_t>(left)])
            if (!taken[static_cast<std::size_t>(e.symbol)]) {
                taken[static_cast<std::size_t>(e.symbol)] = 1;
                kept.push_back({e.symbol, target});
            }
    std::sort(kept.begin(), kept.end(), [](const packed_entry& x, const packed_entry& y) { return x.symbol < y.symbol; });
    return kept;
}

}  // namespace

packed_tables pack_tables(const packing_input& in) {
    const std::size_t n = in.entries.size();
    const auto symbols = static_cast<std::size_t>(in.symbol_count);
    packed_tables out;
    std::vector<std::vector<packed_entry>> actions(n), gotos(symbols);
    int largest_rule = 0;
    for (std::size_t s = 0; s < n; ++s)
        for (const packed_entry& e : in.entries[s]) {
            if (e.action >= in.goto_base)
                gotos[static_cast<std::size_t>(e.symbol)].push_back({static_cast<int>(s), e.action - in.goto_base});
            else
                actions[s].push_back(e);
            if (is_reduction(e.action, in.accept)) largest_rule = std::max(largest_rule, -e.action);
        }

    std::vector<int> tally(std::max(n, static_cast<std::size_t>(largest_rule) + 1), 0);
    out.default_rule.assign(n, 0);
    for (std::size_t s = 0; s < n; ++s) {
        if (!in.has_error_row.empty() && in.has_error_row[s]) continue;
        const int rule = most_common_rule(actions[s], in.accept, tally);
        if (rule == 0) continue;
        bool only = std::all_of(actions[s].begin(), actions[s].end(),
                                [&](const packed_entry& e) { return e.action == -rule; });
        out.default_rule[s] = only ? rule : -rule;
        std::erase_if(actions[s], [&](const packed_entry& e) { return e.action == -rule; });
    }
    out.goto_default.assign(symbols, -1);
    for (std::size_t a = 0; a < symbols; ++a) {
        const int target = most_common_target(gotos[a], tally);
        out.goto_default[a] = target;
        std::erase_if(gotos[a], [&](const packed_entry& e) { return e.action == target; });
    }

    // Action rows and goto columns in one array of cells, as in yacc: the
    // columns fill the rows' gaps; a column's cells are its list's and
    // those it keeps beside it.
    std::vector<std::vector<packed_entry>> rows = std::move(actions);
    for (auto& column : gotos) rows.push_back(std::move(column));
    std::vector<std::vector<packed_entry>> placed = rows;
    if (!in.unit_left.empty())
        for (std::size_t a = 0; a < symbols; ++a) {
            const std::vector<packed_entry> kept = gotos_past_unit_steps(in, out, rows, n, a);
            if (kept.empty()) continue;
            // Both runs are in state order: merged, the column is too.
            auto& column = placed[n + a];
            const auto middle = column.insert(column.end(), kept.begin(), kept.end());
            std::inplace_merge(column.begin(), middle, column.end(),
                               [](const packed_entry& x, const packed_entry& y) { return x.symbol < y.symbol; });
        }
    // The rows in one array of cells, the widest first.
    std::vector<int> base;
    const int cells = place_rows(placed, placing_order(placed), n, in.symbol_count + 1, static_cast<int>(n), base);
    out.state_base.assign(base.begin(), base.begin() + static_cast<long>(n));
    out.goto_column.assign(base.begin() + static_cast<long>(n), base.end());
    out.cell_check.assign(static_cast<std::size_t>(cells), -1);
    out.cell_action.assign(static_cast<std::size_t>(cells), 0);
    for (std::size_t r = 0; r < placed.size(); ++r)
        for (const packed_entry& e : placed[r]) {
            const auto at = static_cast<std::size_t>(base[r] + e.symbol);
            out.cell_check[at] = e.symbol;
            out.cell_action[at] = e.action;
        }
    write_lists(rows, out);
    return out;
}

std::string smallest_c_type(const std::vector<int>& values, int extra) {
    int lo = extra, hi = extra;
    for (int v : values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (lo >= SCHAR_MIN && hi <= SCHAR_MAX) return "signed char";
    if (lo >= 0 && hi <= UCHAR_MAX) return "unsigned char";
    if (lo >= SHRT_MIN && hi <= SHRT_MAX) return "short";
    if (lo >= 0 && hi <= USHRT_MAX) return "unsigned short";
    return "int";
}

packed_storage storage_of(const std::vector<int>& values) {
    if (values.empty()) return {1, 0};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const long long span = static_cast<long long>(*hi) - *lo;
    return {span == 0 && values.size() > 1 ? 0 : span <= UCHAR_MAX ? 1 : span <= USHRT_MAX ? 2 : 4, *lo};
}

namespace {

bool is_octal_digit(unsigned char c) { return c >= '0' && c <= '7'; }

// Whether the byte stands for itself in a string literal ('?' would start
// a trigraph under a strict standard).
bool plain_in_string(unsigned char c) { return c >= ' ' && c <= '~' && c != '\\' && c != '"' && c != '?'; }

// The bytes as the body of C string literals, one per line of at most about
// 76 characters: a printable byte as itself, any other as the shortest
// octal escape (three digits when a digit follows).
std::string string_literal_lines(const std::vector<unsigned char>& bytes) {
    std::string text = "\"", line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        if (plain_in_string(b)) {
            line += static_cast<char>(b);
        } else {
            const bool digit_follows = i + 1 < bytes.size() && is_octal_digit(bytes[i + 1]);
            char escape[8];
            std::snprintf(escape, sizeof escape, digit_follows ? "\\%03o" : "\\%o", b);
            line += escape;
        }
        if (line.size() >= 72 && i + 1 < bytes.size()) {
            text += line + "\"\n\"";
            line.clear();
        }
    }
    return text + line + "\"";
}

}  // namespace

void write_packed_array(std::FILE* f, const std::string& macro, const std::string& name,
                        const std::vector<int>& values) {
    const std::vector<int> stored = values.empty() ? std::vector<int>{0} : values;
    const packed_storage storage = storage_of(stored);
    std::vector<unsigned char> bytes;
    bytes.reserve(stored.size() * static_cast<std::size_t>(storage.bytes));
    for (int v : stored) {
        const auto offset = static_cast<unsigned long long>(static_cast<long long>(v) - storage.low);
        for (int k = 0; k < storage.bytes; ++k) bytes.push_back(static_cast<unsigned char>(offset >> (8 * k)));
    }
    std::fprintf(f, "#define %s_BYTES %d\n#define %s_LOW (%d)\n", macro.c_str(), storage.bytes, macro.c_str(),
                 storage.low);
    if (storage.bytes == 0) {
        std::fprintf(f, "#define %s_COUNT %zu\n", macro.c_str(), stored.size());
        return;
    }
    std::fprintf(f, "static const unsigned char %s[] =\n%s;\n", name.c_str(), string_literal_lines(bytes).c_str());
}

void write_packed_text(std::FILE* f, const std::string& name, const std::string& text) {
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    std::fprintf(f, "static const char %s[] =\n%s;\n", name.c_str(), string_literal_lines(bytes).c_str());
}

void write_packed_values(std::FILE* f, const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) std::fprintf(f, i == 0 ? "%d" : " %d", values[i]);
    std::fputs(values.empty() ? "0\n" : "\n", f);
}

}  // namespace zelko

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "grammar/analysis.h"
#include "support/run.h"
#include "support/safe_file.h"
#include "support/text_file.h"

namespace zelko {
namespace {

constexpr const char* start_name = "Start";
constexpr const char* end_marker_name = "I_REM";

// The words of `line` into `words` (its room is kept from line to line).
void split_words(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > begin) words.push_back(line.substr(begin, i - begin));
    }
}

// The rest of `in` in one string.
std::string read_rest(std::FILE* in) {
    std::string text;
    char block[1 << 14];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) text.append(block, n);
    return text;
}

// The lines of `text` without their line feeds; a last line without one is a
// line too. NUL bytes stay in the lines.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// Numbers found by a hash and an equality test of the caller's: one array of
// slots probed in turn, no node per entry (a grammar of 100,000 rules made
// the node tables' cache misses a large part of its reading).
class flat_index {
public:
    // The number stored under `hash` for which `same(number)` holds, or -1.
    template <typename Same>
    int find(std::size_t hash, Same same) const {
        if (slots_.empty()) return -1;
        const std::size_t mask = slots_.size() - 1;
        const auto h = static_cast<std::uint32_t>(hash);
        for (std::size_t i = h & mask; slots_[i].number >= 0; i = (i + 1) & mask)
            if (slots_[i].hash == h && same(slots_[i].number)) return slots_[i].number;
        return -1;
    }

    // Stores `number` (>= 0) under `hash`; the caller found none equal.
    void insert(std::size_t hash, int number) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        place({static_cast<std::uint32_t>(hash), number});
        ++used_;
    }

private:
    struct slot {
        std::uint32_t hash = 0;
        int number = -1;
    };

    void place(slot s) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = s.hash & mask;
        while (slots_[i].number >= 0) i = (i + 1) & mask;
        slots_[i] = s;
    }

    void grow() {
        std::vector<slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(16, 2 * old.size()), slot{});
        for (const slot& s : old)
            if (s.number >= 0) place(s);
    }

    std::vector<slot> slots_;
    std::size_t used_ = 0;
};

std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// Builds symbols and rules from the rule lines. The symbol list is indexed by
// name and the rules by their content, so both stay cheap for large grammars.
class grammar_builder {
public:
    explicit grammar_builder(grammar& g) : g_(g) {}

    void read_left_sides(const std::vector<std::string_view>& lines) {
        std::vector<std::string_view>& words = words_;
        for (std::string_view line : lines) {
            split_words(line, words);
            for (std::string_view w : words) reject_reserved(w);
            if (!words.empty()) add_new_symbol(words[0], non_terminal);
        }
        if (g_.symbols.empty()) {
            say("[ZELKO] Error: no production rules.\n");
            zelko_exit(2);
        }
    }

    void add_augmented_rule() {
        symbol* first_left = g_.symbols.front();
        symbol* start = create_symbol(start_name, non_terminal);
        g_.symbols.insert(g_.symbols.begin(), start);
        list_symbol(start);
        prod_rule* r = make_rule(std::vector<std::string_view>{start_name, first_left->name}, next_rule_number_++);
        r->case_number = -1;
        append_rule(r);
    }

    void read_rules(const std::vector<std::string_view>& lines) {
        int line_index = 0;  // 0-based: the semantic-action case of the line
        std::vector<std::string_view>& words = words_;
        for (std::string_view line : lines) {
            split_words(line, words);
            if (!words.empty()) {
                for (std::size_t i = 1; i < words.size(); ++i) add_new_symbol(words[i], terminal);
                add_rule_unique(words, line, line_index);
            }
            ++line_index;
        }
    }

    // Every word of a rule line has a name number once its symbols are made.
    void take_name_ids(const std::vector<std::string_view>& words) {
        ids_.clear();
        for (std::string_view w : words) ids_.push_back(find_name_id(w));
    }

    // Takes the symbol named `name` out of the list; null when there is none.
    symbol* unlist(const std::string& name) {
        symbol* s = find_listed(name);
        if (!s) return nullptr;
        std::erase(g_.symbols, s);
        s->in_list = false;
        listed_[static_cast<std::size_t>(s->name_id)] = nullptr;
        return s;
    }

    symbol* append_new_symbol(std::string_view name, int kind) {
        symbol* s = create_symbol(name, kind);
        g_.symbols.push_back(s);
        list_symbol(s);
        return s;
    }

private:
    void reject_reserved(std::string_view word) {
        if (word == start_name || word == end_marker_name) {
            say("[ZELKO] Error: the symbol name %.*s is reserved.\n", static_cast<int>(word.size()), word.data());
            zelko_exit(2);
        }
    }

    int find_name_id(std::string_view name) const {
        return name_ids_.find(name_hash(name), [&](int id) { return g_.names[static_cast<std::size_t>(id)] == name; });
    }

    int name_id(std::string_view name) {
        if (int id = find_name_id(name); id >= 0) return id;
        int id = static_cast<int>(g_.names.size());
        name_ids_.insert(name_hash(name), id);
        g_.names.emplace_back(name);
        return id;
    }

    symbol* create_symbol(std::string_view name, int kind) {
        auto s = std::make_unique<symbol>();
        s->name = std::string(name);
        s->name_id = name_id(name);
        s->kind = kind;
        s->number = symbol_count_++;
        g_.symbol_store.push_back(std::move(s));
        return g_.symbol_store.back().get();
    }

    void list_symbol(symbol* s) {
        s->in_list = true;
        auto id = static_cast<std::size_t>(s->name_id);
        if (listed_.size() <= id) listed_.resize(id + 1);
        listed_[id] = s;
    }

    symbol* listed_by_id(int id) const {
        auto at = static_cast<std::size_t>(id);
        return id >= 0 && at < listed_.size() ? listed_[at] : nullptr;
    }

    symbol* find_listed(std::string_view name) const { return listed_by_id(find_name_id(name)); }

    // Appends a symbol of that name and kind unless the list already has the name.
    void add_new_symbol(std::string_view name, int kind) {
        if (!find_listed(name)) append_new_symbol(name, kind);
    }

    template <typename Words>
    prod_rule* make_rule(const Words& words, int number) {
        auto r = std::make_unique<prod_rule>();
        auto word = std::begin(words);
        r->lhs = find_listed(*word);
        if (!r->lhs) missing_left_side(*word);
        for (++word; word != std::end(words); ++word)
            if (symbol* s = find_listed(*word)) r->rhs.push_back(s);
        r->number = number;
        g_.rule_store.push_back(std::move(r));
        return g_.rule_store.back().get();
    }

    // Every left side was listed by the first pass over the same lines.
    [[noreturn]] static void missing_left_side(std::string_view name) {
        say("[ZELKO] Error: internal error: the left side %.*s of a rule is no symbol.\n", static_cast<int>(name.size()),
            name.data());
        zelko_exit(2);
    }

    void append_rule(prod_rule* r) { g_.prod_rules.push_back(r); }

    // A rule from the name numbers of its words (as make_rule finds them by name).
    prod_rule* make_rule_of_ids(std::string_view left_name, int number) {
        auto r = std::make_unique<prod_rule>();
        r->lhs = listed_by_id(ids_[0]);
        if (!r->lhs) missing_left_side(left_name);
        r->rhs.reserve(ids_.size() - 1);
        for (std::size_t k = 1; k < ids_.size(); ++k)
            if (symbol* s = listed_by_id(ids_[k])) r->rhs.push_back(s);
        r->number = number;
        g_.rule_store.push_back(std::move(r));
        return g_.rule_store.back().get();
    }

    // Rules are the same when their words are: compared by name numbers, each
    // rule's numbers kept one after another in one array.
    std::size_t content_hash() const {
        std::size_t h = 14695981039346656037ULL;
        for (int id : ids_) h = (h ^ static_cast<std::size_t>(id)) * 1099511628211ULL;
        return h ^ (h >> 29);
    }

    bool same_content(int content) const {
        auto at = static_cast<std::size_t>(content);
        std::size_t begin = content_starts_[at], end = content_starts_[at + 1];
        return end - begin == ids_.size() && std::equal(ids_.begin(), ids_.end(), content_ids_.begin() + static_cast<std::ptrdiff_t>(begin));
    }

    // The number is used up even when the rule turns out to be a duplicate.
    void add_rule_unique(const std::vector<std::string_view>& words, std::string_view line, int line_index) {
        int number = next_rule_number_++;
        take_name_ids(words);
        std::size_t hash = content_hash();
        if (rule_contents_.find(hash, [&](int content) { return same_content(content); }) >= 0) {
            say("[ZELKO] Warning: duplicate production rule #%d => ignored\n", line_index + 1);
            say("        %s\n", std::string(line).c_str());
            g_.dropped_duplicate = true;
            if (settings.exit_on_error) zelko_exit(2);
            return;
        }
        rule_contents_.insert(hash, static_cast<int>(content_starts_.size() - 1));
        content_ids_.insert(content_ids_.end(), ids_.begin(), ids_.end());
        content_starts_.push_back(content_ids_.size());
        prod_rule* r = make_rule_of_ids(words[0], number);
        r->case_number = line_index;
        append_rule(r);
    }

    grammar& g_;
    int symbol_count_ = 0;
    int next_rule_number_ = 0;
    flat_index name_ids_;          // name -> name_id (the name is g_.names[name_id])
    std::vector<symbol*> listed_;  // name_id -> the listed symbol of that name, or null
    flat_index rule_contents_;     // the rules read so far, by their words
    std::vector<int> content_ids_;                   // their words' name numbers, rule after rule
    std::vector<std::size_t> content_starts_{0};     // where each rule's numbers begin (and the end)
    std::vector<std::string_view> words_;  // the words of the line being read
    std::vector<int> ids_;                 // their name numbers
};

// Gives every rule the grammar-file lines of its alternative and marks the
// symbols written quoted.
void attach_source_lines(grammar& g, const rule_annotations& annotations) {
    for (prod_rule* r : g.prod_rules) {
        if (r->case_number < 0 || static_cast<std::size_t>(r->case_number) >= annotations.lines.size()) continue;
        const alternative_lines& lines = annotations.lines[static_cast<std::size_t>(r->case_number)];
        r->line = lines.line;
        if (lines.symbol_lines.size() == r->rhs.size()) r->rhs_lines = lines.symbol_lines;
    }
    for (symbol* s : g.symbols)
        s->quoted = std::binary_search(annotations.quoted_names.begin(), annotations.quoted_names.end(), s->name);
}

}  // namespace

std::unique_ptr<grammar> build_grammar(const char* gram_file_name, const char* prec_file_name,
                                       const rule_annotations& annotations) {
    auto g = std::make_unique<grammar>();
    // Both passes work on one reading of the file, so they see the same lines;
    // a file held in memory is read where it is.
    std::string read_text;
    std::string_view text;
    if (const held_temp* held = held_temp_file(gram_file_name)) {
        text = held_text(*held);
    } else {
        file_ptr in = open_own_file(gram_file_name, "r");
        if (!in) {
            say("[ZELKO] Error: open %s file failed.\n", gram_file_name);
            return g;
        }
        read_text = read_rest(in.get());
        text = read_text;
    }
    if (settings.verbose) say("[ZELKO] Constructing symbol list and production rule list...\n");
    std::vector<std::string_view> lines = split_lines(text);
    grammar_builder builder(*g);
    builder.read_left_sides(lines);
    builder.add_augmented_rule();
    builder.read_rules(lines);
    attach_source_lines(*g, annotations);

    g->error_symbol = builder.unlist(g->error_name);
    g->end_marker = builder.append_new_symbol(end_marker_name, terminal);
    g->old_epsilon = builder.unlist(g->epsilon_name);
    g->epsilon = builder.append_new_symbol(g->epsilon_name, terminal);

    distribute_rules(*g);
    close_nullable(*g);
    if (settings.verbose) say("[ZELKO] Setting the FIRST and FOLLOW for each symbol...\n");
    compute_first(*g);
    compute_follow(*g);
    renumber(*g);
    remove_old_epsilon_from_first(*g, g->old_epsilon);
    if (!read_precedence(*g, prec_file_name, annotations.precedences)) return g;
    build_epsilon_pairs(*g);
    return g;
}

}  // namespace zelko

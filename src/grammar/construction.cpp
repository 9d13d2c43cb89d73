#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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

// Names are looked up by their text without making a string of it first.
struct name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using name_table = std::unordered_map<std::string, int, name_hash, std::equal_to<>>;
using content_table = std::unordered_set<std::string, name_hash, std::equal_to<>>;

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

    int name_id(std::string_view name) {
        if (auto it = name_ids_.find(name); it != name_ids_.end()) return it->second;
        int id = static_cast<int>(g_.names.size());
        name_ids_.emplace(std::string(name), id);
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

    symbol* find_listed(std::string_view name) const {
        auto id = name_ids_.find(name);
        if (id == name_ids_.end()) return nullptr;
        auto at = static_cast<std::size_t>(id->second);
        return at < listed_.size() ? listed_[at] : nullptr;
    }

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

    // The rule's words, each followed by a space (in a buffer kept between rules).
    const std::string& content_key(const std::vector<std::string_view>& words) {
        key_.clear();
        for (std::string_view w : words) key_.append(w).push_back(' ');
        return key_;
    }

    // The number is used up even when the rule turns out to be a duplicate.
    void add_rule_unique(const std::vector<std::string_view>& words, std::string_view line, int line_index) {
        int number = next_rule_number_++;
        const std::string& key = content_key(words);
        if (!rule_contents_.insert(key).second) {
            say("[ZELKO] Warning: duplicate production rule #%d => ignored\n", line_index + 1);
            say("        %s\n", std::string(line).c_str());
            g_.dropped_duplicate = true;
            if (settings.exit_on_error) zelko_exit(2);
            return;
        }
        prod_rule* r = make_rule(words, number);
        r->case_number = line_index;
        append_rule(r);
    }

    grammar& g_;
    int symbol_count_ = 0;
    int next_rule_number_ = 0;
    name_table name_ids_;
    std::vector<symbol*> listed_;  // name_id -> the listed symbol of that name, or null
    content_table rule_contents_;
    std::vector<std::string_view> words_;  // the words of the line being read
    std::string key_;                      // the content key being built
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

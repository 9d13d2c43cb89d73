/*
 * Turns the token patterns into the packed transition tables that drive the scanner.
 * pattern_compiler adds each pattern to one shared nondeterministic automaton, determinise makes a
 * dense table of it, equivalence_blocks finds the states that can be merged, and pack writes the
 * merged states compactly. Each stage carries the token number a state accepts, with 0 for none.
 * Bad pattern syntax, or two kinds that match the same text, ends the build with std::logic_error.
 */
#include "frontend/lexer_tables.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace zelko {

// A kind's number is its position here, counted from 1: build_lexer_tables numbers patterns by
// position and the scanner finds names the same way. The first column must agree with that order,
// so a new kind goes at the end.
const token_definition token_definitions[token_kind_count] = {
    {1, "WS", R"([\t\n\r ]+)"},
    {2, "ASCLEFT", R"(%left)"},
    {3, "ASCRIGHT", R"(%right)"},
    {4, "ASCNONE", R"(%none)"},
    {5, "ZONE", R"(%%)"},
    {6, "LVALUE", R"(\$\$)"},
    // Any bytes up to the end of the line, so UTF-8 in comments is ordinary text.
    {7, "COMMENT", R"(//[^\n\r]*)"},
    {8, "SYMBOL", R"([\x21\x23-\x2F\x3A-\x40\x5B-\x60\x7B-\x7E])"},
    {9, "RVALUE", R"(\$[0-9]+)"},
    {10, "ID", R"([A-Za-z][-0-9A-Z_a-z]*)"},
    {11, "NUMBER", R"(-?[0-9]+(\.[0-9]+)?(E[+-]?[0-9]+)?)"},
    {12, "STRING", R"("([\t\x20\x21\x23-\x5B\x5D-\x7E]|\\+[\t\x20-\x5B\x5D-\x7E])*\\*")"},
    {13, "ACONTROL", R"('\\[nrt]')"},
    {14, "SYMBOLS", R"('[\x21-\x2F\x3A-\x40\x5B-\x60\x7B-\x7E]+')"},
    {15, "CHARS", R"('[0-9A-Za-z]+')"},
    // The kinds of the yacc extensions. Each lexeme used to begin with a
    // "SYMBOL" ("%" or "/") that no valid grammar has outside its actions, and
    // actions are read byte by byte, so no valid text is read differently.
    {16, "PREC", R"(%prec)"},
    {17, "ASCNONASSOC", R"(%nonassoc)"},
    {18, "EXPECT", R"(%expect)"},
    {19, "EXPECTRR", R"(%expect-rr)"},
    // A C comment, across lines; an unterminated one is not a token.
    {20, "CCOMMENT", R"(/\*([^*]|\*+[^*/])*\*+/)"},
};

namespace {

using byte_set = std::bitset<256>;

// Thompson automaton: each state has epsilon moves and at most one byte-set move.
struct nfa_state {
    std::vector<int> epsilon;
    byte_set bytes;
    // The state reached on a byte in `bytes`; -1 when the state has no byte move.
    int on_bytes = -1;
    int token = 0;
};

struct fragment {
    int start;
    int end;  // has no moves yet
};

// Recursive-descent reader of the pattern syntax: | * + ? ( ) [ ] [^ ] and the
// escapes \t \n \r \xHH \<char>.
class pattern_compiler {
public:
    pattern_compiler(std::vector<nfa_state>& nfa, const char* pattern) : nfa_(nfa), p_(pattern), text_(pattern) {}

    fragment compile() {
        fragment f = alternation();
        // An unmatched ')' stops alternation() early, so this check catches it too.
        if (*p_) fail("unexpected character");
        return f;
    }

private:
    // Answers an index rather than a reference, since growing the vector may move the states
    // already in it.
    int new_state() {
        nfa_.emplace_back();
        return static_cast<int>(nfa_.size()) - 1;
    }

    [[noreturn]] void fail(const char* why) const {
        throw std::logic_error(std::string("lexer pattern ") + text_ + ": " + why);
    }

    fragment alternation() {
        fragment f = concatenation();
        while (*p_ == '|') {
            ++p_;
            fragment g = concatenation();
            int s = new_state(), e = new_state();
            nfa_[s].epsilon = {f.start, g.start};
            nfa_[f.end].epsilon.push_back(e);
            nfa_[g.end].epsilon.push_back(e);
            f = {s, e};
        }
        return f;
    }

    fragment concatenation() {
        int s = new_state();
        // One state serves as both ends at first, so an empty branch is valid and matches the
        // empty text.
        fragment f{s, s};
        while (*p_ && *p_ != '|' && *p_ != ')') {
            fragment g = repetition();
            nfa_[f.end].epsilon.push_back(g.start);
            f.end = g.end;
        }
        return f;
    }

    fragment repetition() {
        fragment f = atom();
        while (*p_ == '*' || *p_ == '+' || *p_ == '?') {
            char op = *p_++;
            int s = new_state(), e = new_state();
            nfa_[s].epsilon.push_back(f.start);
            nfa_[f.end].epsilon.push_back(e);
            // '*' gets both the skip and the loop back, '+' only the loop, '?' only the skip. For
            // "a+" the path runs from s through a, then either back to a's start or on to e.
            if (op != '+') nfa_[s].epsilon.push_back(e);
            if (op != '?') nfa_[f.end].epsilon.push_back(f.start);
            f = {s, e};
        }
        return f;
    }

    fragment atom() {
        if (*p_ == '(') {
            ++p_;
            fragment f = alternation();
            if (*p_ != ')') fail("missing )");
            ++p_;
            return f;
        }
        byte_set set;
        if (*p_ == '[') {
            ++p_;
            set = bracket();
        } else {
            // Outside brackets '.' is an ordinary character; the syntax has no any-byte wildcard.
            set.set(single_byte());
        }
        int s = new_state(), e = new_state();
        nfa_[s].bytes = set;
        nfa_[s].on_bytes = e;
        return {s, e};
    }

    byte_set bracket() {
        bool negated = *p_ == '^';
        if (negated) ++p_;
        byte_set set;
        while (*p_ != ']') {
            if (!*p_) fail("missing ]");
            int low = single_byte();
            int high = low;
            // A '-' makes a range only between two ends. In [+-] it stands before the ']' and in
            // [-0-9] it comes first, so both take it literally.
            if (*p_ == '-' && p_[1] != ']') {
                ++p_;
                high = single_byte();
            }
            for (int c = low; c <= high; ++c) set.set(c);
        }
        ++p_;
        // The complement covers all 256 byte values, so [^*] accepts line breaks and bytes from
        // 0x80 up.
        return negated ? ~set : set;
    }

    int single_byte() {
        if (!*p_) fail("unexpected end");
        // The cast keeps bytes from 0x80 up from turning negative, as the result is an index into
        // a byte_set.
        if (*p_ != '\\') return static_cast<unsigned char>(*p_++);
        ++p_;
        char c = *p_++;
        switch (c) {
        case 't': return '\t';
        case 'n': return '\n';
        case 'r': return '\r';
        case 'x': return hex_byte();
        // p_ is already past the terminator here; fail() throws, so nothing is read beyond it.
        case '\0': fail("dangling backslash");
        default: return static_cast<unsigned char>(c);
        }
    }

    int hex_byte() {
        int value = 0;
        // Takes exactly two digits: \x2F gives 2 * 16 + 15 = 47. The terminator is not a digit, so
        // a cut-off escape fails before p_ can pass it.
        for (int i = 0; i < 2; ++i, ++p_) {
            char c = *p_;
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) fail("bad \\x escape");
            value = value * 16 + digit;
        }
        return value;
    }

    std::vector<nfa_state>& nfa_;
    const char* p_;
    // The whole pattern, kept for error messages while p_ moves on.
    const char* text_;
};

using nfa_set = std::vector<int>;  // sorted

// Adds the states reachable without reading a byte. `from` must not name a state twice, as repeats
// would stay in the result.
nfa_set epsilon_closure(const std::vector<nfa_state>& nfa, nfa_set from) {
    std::vector<bool> in(nfa.size());
    for (int s : from) in[s] = true;
    // `from` is also the work list: states appended below are visited in turn, which is why the
    // loop goes by index.
    for (std::size_t i = 0; i < from.size(); ++i)
        for (int t : nfa[from[i]].epsilon)
            if (!in[t]) {
                in[t] = true;
                from.push_back(t);
            }
    // Sorted, so that equal sets compare equal as map keys in determinise().
    std::sort(from.begin(), from.end());
    return from;
}

// Deterministic automaton as a dense table; -1 is "no transition".
struct dense_dfa {
    std::vector<std::array<int, 256>> next;
    std::vector<int> token;
};

int token_of(const std::vector<nfa_state>& nfa, const nfa_set& set) {
    int token = 0;
    for (int s : set) {
        if (!nfa[s].token || nfa[s].token == token) continue;
        // The set holds the states reached by one and the same text, so two different tokens in it
        // mean that two patterns both match that text. There is no priority between kinds to
        // settle it.
        if (token) throw std::logic_error("lexer token definitions overlap");
        token = nfa[s].token;
    }
    return token;
}

// Subset construction; only non-empty subsets become states, and every NFA
// state can reach an accepting one, so every DFA state can too.
dense_dfa determinise(const std::vector<nfa_state>& nfa, int start) {
    dense_dfa dfa;
    std::map<nfa_set, int> number;
    std::vector<nfa_set> sets{epsilon_closure(nfa, {start})};
    number[sets[0]] = 0;
    // `sets` grows while it is walked, and rows are appended in the same order, so sets[i],
    // next[i] and token[i] describe one state.
    for (std::size_t i = 0; i < sets.size(); ++i) {
        std::array<int, 256> row;
        row.fill(-1);
        for (int c = 0; c < 256; ++c) {
            nfa_set moved;
            for (int s : sets[i])
                if (nfa[s].on_bytes >= 0 && nfa[s].bytes.test(c)) moved.push_back(nfa[s].on_bytes);
            if (moved.empty()) continue;
            nfa_set target = epsilon_closure(nfa, moved);
            // A set not seen before gets the index it is about to take in `sets`; a known one
            // keeps its number.
            auto [it, fresh] = number.try_emplace(target, static_cast<int>(sets.size()));
            if (fresh) sets.push_back(target);
            row[c] = it->second;
        }
        dfa.next.push_back(row);
        dfa.token.push_back(token_of(nfa, sets[i]));
    }
    return dfa;
}

// Moore refinement: states stay together while they accept the same token and
// move to the same blocks on every byte.
std::vector<int> equivalence_blocks(const dense_dfa& dfa) {
    std::size_t n = dfa.token.size();
    // The first partition uses the token numbers themselves as block numbers, so states accepting
    // different tokens are apart from the start.
    std::vector<int> block(dfa.token.begin(), dfa.token.end());
    for (;;) {
        std::map<std::vector<int>, int> signature_block;
        std::vector<int> refined(n);
        for (std::size_t s = 0; s < n; ++s) {
            // The state's own block leads the signature, so a round can split blocks but never
            // join them. A missing transition stays -1, which no block number equals.
            std::vector<int> signature{block[s]};
            for (int t : dfa.next[s]) signature.push_back(t < 0 ? -1 : block[t]);
            refined[s] = signature_block.try_emplace(signature, static_cast<int>(signature_block.size())).first->second;
        }
        // Since rounds only split, an unchanged number of blocks means that nothing was split and
        // the partition is final.
        bool stable = signature_block.size() == std::set<int>(block.begin(), block.end()).size();
        block = refined;
        if (stable) return block;
    }
}

// Packs the minimal automaton with its states numbered in breadth-first order.
lexer_tables pack(const dense_dfa& dfa, const std::vector<int>& block) {
    // The start state's block is numbered 0 first, because scan_token begins at state 0.
    std::map<int, int> number_of_block{{block[0], 0}};
    std::vector<int> representative{0};
    lexer_tables tables;
    for (std::size_t i = 0; i < representative.size(); ++i) {
        // One member can stand for its whole block, since the others accept the same token and
        // move to the same blocks.
        int s = representative[i];
        // A state's transitions lie side by side from this position on: if the start state has 3,
        // its record says first 0, count 3, and the next state's first is 3. Positions are 16-bit,
        // so the total must stay within 32767.
        lexer_state_record record{static_cast<std::int16_t>(dfa.token[s]),
                                  static_cast<std::int16_t>(tables.lexer_transitions.size()), 0};
        for (int c = 0; c < 256; ++c) {
            int t = dfa.next[s][c];
            if (t < 0) continue;
            auto [it, fresh] = number_of_block.try_emplace(block[t], static_cast<int>(representative.size()));
            if (fresh) representative.push_back(t);
            tables.lexer_transitions.push_back({static_cast<std::int16_t>(c), static_cast<std::int16_t>(it->second)});
            ++record.count;
        }
        tables.lexer_states.push_back(record);
    }
    return tables;
}

}  // namespace

lexer_tables build_lexer_tables(const std::vector<const char*>& patterns) {
    std::vector<nfa_state> nfa(1);  // state 0 starts every definition
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        fragment f = pattern_compiler(nfa, patterns[i]).compile();
        // The new states are reached by index after compile(), which may have moved the vector.
        // Joining each pattern to state 0 lets them all be tried at once.
        nfa[0].epsilon.push_back(f.start);
        nfa[f.end].token = static_cast<int>(i) + 1;
    }
    dense_dfa dfa = determinise(nfa, 0);
    return pack(dfa, equivalence_blocks(dfa));
}

lexer_tables build_lexer_tables_from_definitions() {
    std::vector<const char*> patterns;
    for (const token_definition& d : token_definitions) patterns.push_back(d.pattern);
    return build_lexer_tables(patterns);
}

// Searches only the state's own run of transitions. `state` must be a valid index, so a caller has
// to stop at -1 instead of passing it back in.
int lexer_next_state(const lexer_tables& tables, int state, int c) {
    const lexer_state_record& s = tables.lexer_states[state];
    for (int i = s.first; i < s.first + s.count; ++i)
        if (tables.lexer_transitions[i].character == c) return tables.lexer_transitions[i].next;
    return -1;
}

}  // namespace zelko

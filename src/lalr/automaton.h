// The LALR(1) automaton: LR(0) states by kernel, each item with its LALR(1)
// look-ahead list.
//
// Design note "shared look-ahead lists": every item of a state made from the
// rules of one non-terminal B (dot 1) receives exactly the same unions (those
// the closure forms for B), and so does B's virtual empty item. Such items
// therefore share one list, the state's closure group of B. Kernel items fed
// by the same lists in every predecessor state share one list too (see
// "kernel lists shared by class" in look_aheads.cpp). The lists keep the order
// in which symbols entered them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "grammar/grammar.h"

namespace zelko {

using list_id = int;  // index into lookahead_pool

// Terminals are indexed by 16 bits in the look-ahead lists.
constexpr int max_terminals = 65536;

// The terms of one look-ahead list in order: one or more pieces of storage
// (a list that began as a copy of another reads that one's first terms).
class term_view {
public:
    using piece = std::span<const std::uint16_t>;

    class iterator {
    public:
        using value_type = std::uint16_t;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const piece* at, const piece* end) : at_(at), end_(end) { skip_empty(); }
        std::uint16_t operator*() const { return (*at_)[offset_]; }
        iterator& operator++() {
            ++offset_;
            skip_empty();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& o) const { return at_ == o.at_ && offset_ == o.offset_; }

    private:
        const piece* at_ = nullptr;
        const piece* end_ = nullptr;
        std::size_t offset_ = 0;
        void skip_empty() {
            while (at_ != end_ && offset_ == at_->size()) {
                ++at_;
                offset_ = 0;
            }
        }
    };
    using const_iterator = iterator;

    explicit term_view(piece whole) : single_(whole), size_(whole.size()) {}
    explicit term_view(std::vector<piece> pieces) : pieces_(std::move(pieces)) {
        for (const piece& p : pieces_) size_ += p.size();
    }

    iterator begin() const { return iterator(first(), last()); }
    iterator end() const { return iterator(last(), last()); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::vector<std::uint16_t> to_vector() const { return std::vector<std::uint16_t>(begin(), end()); }
    friend bool operator==(const term_view& v, const std::vector<std::uint16_t>& terms) {
        return v.size() == terms.size() && std::equal(terms.begin(), terms.end(), v.begin());
    }

private:
    piece single_;
    std::vector<piece> pieces_;
    std::size_t size_ = 0;
    const piece* first() const { return pieces_.empty() ? &single_ : pieces_.data(); }
    const piece* last() const { return pieces_.empty() ? &single_ + 1 : pieces_.data() + pieces_.size(); }
};

// A look-ahead list's own terms: up to eight in the list's record itself (most
// lists that begin as another own a few), more in a block of their own.
class own_terms {
public:
    own_terms() : local_{} {}
    own_terms(own_terms&& other) noexcept : local_{} { take(other); }
    own_terms& operator=(own_terms&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    own_terms(const own_terms&) = delete;
    own_terms& operator=(const own_terms&) = delete;
    ~own_terms() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return room_ != 0 ? room_ : local_room; }
    const std::uint16_t* data() const { return room_ != 0 ? heap_ : local_; }
    const std::uint16_t* begin() const { return data(); }
    const std::uint16_t* end() const { return data() + size_; }
    std::uint16_t operator[](std::size_t i) const { return data()[i]; }
    void push_back(std::uint16_t term) {
        if (size_ == capacity()) grow(size_ + 1);
        writable()[size_++] = term;
    }
    void append(const std::uint16_t* first, const std::uint16_t* last) {
        auto n = static_cast<std::size_t>(last - first);
        reserve(size_ + n);
        std::copy(first, last, writable() + size_);
        size_ += static_cast<std::uint32_t>(n);
    }
    void reserve(std::size_t n) {
        if (n > capacity()) grow(n);
    }
    void clear() { size_ = 0; }

private:
    static constexpr std::uint32_t local_room = 8;
    std::uint32_t size_ = 0;
    std::uint32_t room_ = 0;  // the block's room; 0 while the terms stand in the record
    union {
        std::uint16_t* heap_;
        std::uint16_t local_[local_room];
    };
    std::uint16_t* writable() { return room_ != 0 ? heap_ : local_; }
    void grow(std::size_t n) {
        std::size_t room = std::max(n, 2 * capacity());
        auto* block = new std::uint16_t[room];
        std::copy(data(), data() + size_, block);
        release();
        heap_ = block;
        room_ = static_cast<std::uint32_t>(room);
    }
    void release() {
        if (room_ != 0) delete[] heap_;
        room_ = 0;
    }
    void take(own_terms& other) {
        size_ = other.size_;
        room_ = other.room_;
        if (room_ != 0) heap_ = other.heap_;
        else std::copy(other.local_, other.local_ + size_, local_);
        other.room_ = 0;
        other.size_ = 0;
    }
};

// Ordered look-ahead lists of terminals (by terminal_index). Membership: a
// short list is searched; a longer one gets a bitset beside it once the bitset
// takes no more than four words per element (so the room grows with the lists,
// not with lists times terminals).
//
// Design note "lists that begin as another": a union into an empty list that
// would give it a bitset takes the whole source as the list's first terms by
// reference (the source only ever grows at its end, so its first terms stay
// as they are); later terms are the list's own. Membership of such a list
// searches its few own terms and walks the references down to a list with a
// bitset, which answers for its whole content less what it gained after the
// first terms referenced. Where that walk would be long (many references,
// many terms to search) or a long range is united into the list, the list
// takes a bitset of its own. A list that would stand too many references
// deep takes a copy instead.
class lookahead_pool {
public:
    explicit lookahead_pool(int terminal_count = 0);
    // A new empty list. Its record is made when it is first written (a
    // grammar with many kernel items shares most of their lists before any
    // is written).
    list_id make_list() { return static_cast<list_id>(count_++); }
    std::size_t list_count() const { return count_; }
    std::size_t size(list_id id) const {
        auto i = static_cast<std::size_t>(id);
        return i < lists_.size() ? base_length_[i] + lists_[i].size() : 0;
    }
    term_view terms(list_id id) const;
    // Keeps the lists whose `renumbered` entry is not negative, under that
    // number (in their order; every list another one begins as is kept).
    void keep(const std::vector<list_id>& renumbered);
    bool contains(list_id id, std::uint16_t term) const {
        if (static_cast<std::size_t>(id) >= lists_.size()) return false;
        std::uint32_t at = bits_at_[static_cast<std::size_t>(id)];
        if (at != no_bits) return bitset(at)[term / 64u] >> (term % 64u) & 1u;
        const own_terms& list = lists_[static_cast<std::size_t>(id)];
        for (std::uint16_t t : list)
            if (t == term) return true;
        list_id base = base_[static_cast<std::size_t>(id)];
        return base >= 0 && in_prefix(base, term, base_length_[static_cast<std::size_t>(id)]);
    }
    // Lets the bitsets go once the unions are done: membership then searches.
    void release_bits();

    bool add(list_id id, std::uint16_t term) {
        touch(static_cast<std::size_t>(id));
        if (contains(id, term)) return false;
        append(id, term);
        return true;
    }

    // Appends src[from..] into dst; returns true when anything was added and
    // advances `from` to the end of src.
    bool unite_from(list_id dst, list_id src, std::uint32_t& from);
    bool unite(list_id dst, const std::vector<std::uint16_t>& terms);

private:
    static constexpr std::uint32_t no_bits = ~std::uint32_t{0};
    static constexpr std::uint32_t block_words = 8192;  // 64 KB blocks of bitsets, or one bitset when larger
    static constexpr std::size_t searched_length = 16;
    // References followed at most to reach a list's first terms: reading a
    // range of a list costs at most this many steps besides its terms (a
    // chain of lists each one term longer than the last keeps every step).
    static constexpr std::size_t max_depth = 1024;

    static constexpr std::size_t first_room = 8;
    // Makes the records of every list up to `list`.
    void touch(std::size_t list) {
        if (list >= lists_.size()) grow_records(list + 1);
    }
    void grow_records(std::size_t count);
    void append(list_id id, std::uint16_t term);
    // Whether `term` is among the first `length` terms of `list`.
    bool in_prefix(list_id list, std::uint16_t term, std::size_t length) const;
    // Whether membership of a list without a bitset stays cheap: the walk
    // from its own terms down through its references.
    static constexpr std::size_t max_walk = 8;    // references
    static constexpr std::size_t max_probe = 64;  // terms searched
    bool cheap_membership(std::size_t list) const;
    // Whether every term of `src` is in `dst`, which has a bitset, found
    // through the bitset nearest to src (false when that is far).
    bool covers(std::size_t dst, std::size_t src) const;
    bool deserves_bits(std::size_t length) const { return length > searched_length && words_ <= 4 * length; }
    bool begin_as(list_id dst, list_id src);
    void give_bits(std::size_t list);
    void bits_from_nearest(std::size_t list, std::uint64_t* bits) const;
    // The pieces holding src[from..end), in order; true when one of them is
    // the own storage of `watched`.
    bool pieces_from(list_id src, std::size_t from, std::vector<term_view::piece>& out, list_id watched = -1) const;
    std::size_t depth(std::size_t list) const { return depth_[list]; }
    void copy_whole(list_id dst, list_id src);
    bool append_new(std::size_t dst, term_view::piece terms, std::size_t& missing);
    std::size_t lacking(std::uint32_t dst_bits, std::uint32_t src_bits) const;

    std::uint32_t words_;
    std::size_t count_ = 0;                          // lists made; the records below may stop short of it
    std::vector<own_terms> lists_;                   // per list: its own terms
    std::vector<list_id> base_;                      // per list: the list its first terms are, or -1
    std::vector<std::uint32_t> base_length_;         // per list: how many of base_'s first terms
    std::vector<std::uint16_t> depth_;               // per list: references followed to its first terms
    // Bitsets in blocks that never move (so one more costs no copy of the
    // others and no room doubled ahead), a power of two of them per block.
    std::vector<std::uint32_t> bits_at_;  // per list: the number of its bitset, or no_bits
    std::vector<std::unique_ptr<std::uint64_t[]>> bit_blocks_;
    std::uint32_t bitsets_ = 0;   // bitsets handed out
    std::uint32_t block_shift_;   // log2 of the bitsets per block
    std::uint64_t* bitset(std::uint32_t n) const {
        return bit_blocks_[n >> block_shift_].get() + (n & ((1u << block_shift_) - 1)) * words_;
    }
    std::uint32_t new_bitset();
    std::vector<term_view::piece> scratch_pieces_;
    std::vector<std::uint16_t> scratch_terms_;
    // Per terminal: the mark of the short list being united into, when its
    // terms are marked instead of searched once per term.
    std::vector<std::uint32_t> marks_;
    std::uint32_t mark_ = 0;
};

// A place of the dot in a rule. The automaton holds one table of them per
// grammar (see lr_automaton::position), so an item is two words: where its
// dot is, and its two lists.
struct item_position {
    const prod_rule* rule;
    int dot;              // 1-based position of the symbol after the dot; 0 when complete
    const symbol* next;   // the symbol after the dot; null when complete
};

struct lr_item {
    const item_position* at;
    list_id look_aheads;      // kernel: its list (maybe shared by class); closure: the group of the left side
    list_id goto_list = -1;   // symbol after the dot has a transition: the list of the item it leads to

    const prod_rule* rule() const { return at->rule; }
    int dot() const { return at->dot; }
    const symbol* next_symbol() const { return at->next; }
    // Closure items have the dot before their first symbol; the start item is a kernel item.
    bool is_kernel() const { return at->dot != 1 || at->rule->number == 0; }
};

// Rules first .. first + count - 1 (count > 0).
struct rule_run {
    std::uint32_t first;
    std::uint32_t count;
};

// The rules of runs in order.
class rule_cursor {
public:
    explicit rule_cursor(std::span<const rule_run> runs) : at_(runs.data()), end_(runs.data() + runs.size()) {}
    bool done() const { return at_ == end_; }
    std::uint32_t rule() const { return at_->first + offset_; }
    void next() {
        if (++offset_ < at_->count) return;
        ++at_;
        offset_ = 0;
    }

private:
    const rule_run* at_;
    const rule_run* end_;
    std::uint32_t offset_ = 0;
};

// A symbol after a dot that the state has a transition on ("error" and the
// empty symbol have none).
inline bool has_transition(const grammar& g, const symbol* x) { return x && x->in_list && !is_epsilon(g, x); }

struct closure_group {
    const symbol* nonterminal;
    list_id list;
};

// A state keeps its kernel items and the rules of its closure items (the dot
// before their first symbol); states with equal closures share one rule list.
// A closure item's lists follow from the state: its look-ahead list is the
// group of its left side, its goto list the list of the kernel item it leads
// to. item_reader lays the items out in set order for every reader.
struct item_set {
    int number = 0;
    std::uint32_t closure = 0;              // the number of its closure (see lr_automaton::closure_of)
    const symbol* accessing = nullptr;      // the symbol before the dot of its kernel items (none in state 0)
    std::vector<lr_item> kernel;            // by rule number, each with its lists
    // The target states, one per symbol after a dot (the target's accessing
    // symbol), ordered by the first kernel item whose transitions include the
    // symbol (see closure_walk), then by symbol number.
    std::vector<int> transits;
    std::vector<closure_group> groups;      // every non-terminal that stands after a dot
};

// The closure of a kernel by passes over the items in set order: an item
// inserted behind the one being expanded is expanded in the same pass, one
// inserted in front of it in the next. The first expansion of a non-terminal
// inserts all of its rules, and so decides which kernel item each of them
// shares its transitions with (its owner). Reused from kernel to kernel.
class closure_walk {
public:
    explicit closure_walk(const grammar& g);
    ~closure_walk();
    closure_walk(const closure_walk&) = delete;
    closure_walk& operator=(const closure_walk&) = delete;

    // Closes `kernel` (in set order); rules() are then the closure's rules by number.
    void close(std::span<const item_position* const> kernel);
    const std::vector<int>& rules() const { return rules_; }
    // The kernel ordinal whose expansion inserted `rule` in the last close().
    int owner(int rule) const { return owner_[static_cast<std::size_t>(rule)]; }
    const grammar& grammar_of() const { return g_; }

private:
    class pass_queue;

    bool expand(const prod_rule& rule, const symbol* next, int owner, bool from_kernel);
    void wait_for_expansion(const symbol* first);

    const grammar& g_;
    int walk_ = 0;
    std::vector<int> present_;   // per rule: the walk whose closure holds (rule, 1)
    std::vector<int> owner_;     // per rule
    std::vector<int> expanded_;  // per symbol: the walk in which it was expanded
    // Per symbol: the closure rules that begin with it while it is not
    // expanded (counted in walk waiting_walk_), and their sum over symbols.
    std::vector<int> waiting_, waiting_walk_;
    int unexpanded_ = 0;
    std::vector<int> rules_;
    std::unique_ptr<pass_queue> ahead_;
};

// The transitions each item of a state shares with its kernel item, as the
// collection records them for the dump: per kernel item, by symbol number,
// then by source item in set order; `rule` is the rule of the item the
// transition leads to.
struct item_transit {
    const symbol* sym;
    int target_state;
    int rule;
};
struct item_transits {
    std::vector<int> owner;                           // per item in set order: the kernel ordinal it shares with
    std::vector<std::vector<item_transit>> by_owner;  // per kernel ordinal
};

struct lr_automaton {
    std::unique_ptr<grammar> g;
    // Per rule its positions with the dot at 1, 2, ... n, then the complete
    // one (0): advancing the dot is the next position.
    std::vector<item_position> positions;
    std::vector<std::uint32_t> position_base;  // per rule number: its dot-1 position
    const item_position* position(const prod_rule& rule, int dot) const {
        std::size_t first = position_base[static_cast<std::size_t>(rule.number)];
        std::size_t complete = first + std::max(rule.rhs.size(), std::size_t{1});
        return &positions[dot == 0 ? complete : first + static_cast<std::size_t>(dot) - 1];
    }
    std::vector<std::unique_ptr<item_set>> collection;  // states in number order
    // Every distinct closure's rules, one closure after the other, as runs of
    // consecutive rule numbers (a non-terminal's rules mostly stand together).
    std::vector<rule_run> closure_runs;
    std::vector<std::uint32_t> closure_ends;  // per closure number: where its runs end
    std::span<const rule_run> closure_of(const item_set& set) const {
        std::uint32_t begin = set.closure == 0 ? 0u : closure_ends[set.closure - 1];
        return std::span<const rule_run>(closure_runs).subspan(begin, closure_ends[set.closure] - begin);
    }
    lookahead_pool look_aheads;
    std::vector<const symbol*> terminals;  // terminal_index -> symbol
    int line_count = 0;
    int entry_count = 0;
    int look_ahead_passes = 0;  // measured: passes until nothing changed
};

// The items of a state in set order (by rule number, a kernel item before the
// closure item of its rule), each with its two lists. Reused from state to
// state: what items() returns stays valid until its next call.
class item_reader {
public:
    explicit item_reader(const lr_automaton& a);
    std::span<const lr_item> items(const item_set& set);
    std::span<const lr_item> items(int state) { return items(*a_.collection[static_cast<std::size_t>(state)]); }

private:
    struct closure_rule {
        int lhs;     // symbol number of the left side
        bool moves;  // the first symbol has a transition
    };
    const lr_automaton& a_;
    std::vector<closure_rule> rules_;  // per rule number
    std::vector<list_id> group_of_;    // per symbol number, for the state being read
    std::vector<list_id> goto_of_;     // per rule number, for the state being read
    std::vector<lr_item> items_;
};

item_transits recorded_transits(const lr_automaton& a, closure_walk& walk, const item_set& set,
                                std::span<const lr_item> items);

// Builds the grammar from the two temporary files and an empty collection.
std::unique_ptr<lr_automaton> make_automaton(const char* gram_file_name, const char* prec_file_name,
                                             const rule_annotations& annotations = {});

// Builds every state from the start item; returns the number of states.
int build_collection(lr_automaton& automaton);

// Computes the LALR(1) look-ahead lists of every item.
void compute_look_aheads(lr_automaton& automaton);

}  // namespace zelko

#include "lalr/automaton.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace zelko {

lookahead_pool::lookahead_pool(int terminal_count)
    : words_(static_cast<std::uint32_t>(terminal_count / 64 + 1)),
      block_shift_(static_cast<std::uint32_t>(std::bit_width(std::max<std::uint32_t>(1, block_words / words_)) - 1)),
      marks_(static_cast<std::size_t>(terminal_count), 0) {}

// A zeroed bitset. A block is zeroed bitset by bitset as they are handed
// out, so a grammar that needs a few touches no more memory than those.
std::uint32_t lookahead_pool::new_bitset() {
    std::uint32_t n = bitsets_++;
    if ((n >> block_shift_) == bit_blocks_.size())
        bit_blocks_.push_back(std::make_unique_for_overwrite<std::uint64_t[]>(static_cast<std::size_t>(words_) << block_shift_));
    std::fill_n(bitset(n), words_, std::uint64_t{0});
    return n;
}

void lookahead_pool::grow_records(std::size_t count) {
    lists_.resize(count);
    base_.resize(count, -1);
    base_length_.resize(count, 0);
    depth_.resize(count, 0);
    bits_at_.resize(count, no_bits);
}

bool lookahead_pool::pieces_from(list_id src, std::size_t from, std::vector<term_view::piece>& out,
                                 list_id watched) const {
    out.clear();
    bool watched_read = false;
    // Each list holds its own terms at [base length, size); the terms before
    // them are its base's, seen up to the base length.
    auto l = static_cast<std::size_t>(src);
    std::size_t length = size(src);
    while (length > from) {
        std::size_t own_first = base_length_[l];
        if (length > own_first) {
            std::size_t first = std::max(own_first, from);
            out.emplace_back(lists_[l].data() + (first - own_first), length - first);
            watched_read |= static_cast<list_id>(l) == watched;
            length = own_first;
        }
        if (length <= from) break;
        l = static_cast<std::size_t>(base_[l]);
    }
    std::reverse(out.begin(), out.end());
    return watched_read;
}

void lookahead_pool::keep(const std::vector<list_id>& renumbered) {
    std::size_t kept = 0, made = lists_.size();
    for (list_id to : renumbered) kept = std::max(kept, static_cast<std::size_t>(to + 1));
    if (kept > 0) touch(kept - 1);
    for (std::size_t l = 0; l < count_; ++l) {
        if (renumbered[l] < 0) continue;
        auto to = static_cast<std::size_t>(renumbered[l]);  // renumbering keeps the order: to <= l
        if (l >= made) {  // never written: empty
            lists_[to].clear();
            base_[to] = -1;
            base_length_[to] = 0;
            depth_[to] = 0;
            bits_at_[to] = no_bits;
            continue;
        }
        if (to != l) lists_[to] = std::move(lists_[l]);
        base_[to] = base_[l] < 0 ? -1 : renumbered[static_cast<std::size_t>(base_[l])];
        base_length_[to] = base_length_[l];
        depth_[to] = depth_[l];
        bits_at_[to] = bits_at_[l];
    }
    count_ = kept;
    lists_.resize(kept);
    base_.resize(kept);
    base_length_.resize(kept);
    depth_.resize(kept);
    bits_at_.resize(kept);
    lists_.shrink_to_fit();
    base_.shrink_to_fit();
    base_length_.shrink_to_fit();
    depth_.shrink_to_fit();
    bits_at_.shrink_to_fit();
}

bool lookahead_pool::in_prefix(list_id list, std::uint16_t term, std::size_t length) const {
    auto l = static_cast<std::size_t>(list);
    for (;;) {
        std::size_t own_first = base_length_[l];
        if (length > own_first) {
            const std::uint16_t* own = lists_[l].data();
            const std::uint16_t* own_end = own + lists_[l].size();
            const std::uint16_t* cut = own + (length - own_first);
            // The bitset holds the whole list: a term in it is among the
            // first terms unless it came after them.
            if (bits_at_[l] != no_bits)
                return (bitset(bits_at_[l])[term / 64u] >> (term % 64u) & 1u) && std::find(cut, own_end, term) == own_end;
            if (std::find(own, cut, term) != cut) return true;
            length = own_first;
        }
        if (base_[l] < 0 || length == 0) return false;
        l = static_cast<std::size_t>(base_[l]);
    }
}

bool lookahead_pool::cheap_membership(std::size_t l) const {
    std::size_t searched = lists_[l].size(), length = base_length_[l];
    for (std::size_t walked = 0; walked < max_walk && searched <= max_probe; ++walked) {
        if (base_[l] < 0 || length == 0) return true;
        l = static_cast<std::size_t>(base_[l]);
        std::size_t own_first = base_length_[l];
        if (length > own_first) {
            if (bits_at_[l] != no_bits) return searched + (own_first + lists_[l].size() - length) <= max_probe;
            searched += length - own_first;
            length = own_first;
        }
    }
    return false;
}

bool lookahead_pool::covers(std::size_t dst, std::size_t l) const {
    const std::uint64_t* bits = bitset(bits_at_[dst]);
    auto has = [&](std::uint16_t t) { return bits[t / 64u] >> (t % 64u) & 1u; };
    std::size_t length = size(static_cast<list_id>(l));
    for (std::size_t walked = 0; walked <= max_walk; ++walked) {
        std::size_t own_first = base_length_[l];
        if (length > own_first) {
            if (bits_at_[l] != no_bits) return lacking(bits_at_[dst], bits_at_[l]) == 0;
            const std::uint16_t* own = lists_[l].data();
            if (!std::all_of(own, own + (length - own_first), has)) return false;
            length = own_first;
        }
        if (base_[l] < 0 || length == 0) return true;
        l = static_cast<std::size_t>(base_[l]);
    }
    return false;
}

void lookahead_pool::release_bits() {
    bit_blocks_.clear();
    bitsets_ = 0;
    std::fill(bits_at_.begin(), bits_at_.end(), no_bits);
}

term_view lookahead_pool::terms(list_id id) const {
    auto i = static_cast<std::size_t>(id);
    if (i >= lists_.size()) return term_view(term_view::piece());
    if (base_[i] < 0) return term_view(term_view::piece(lists_[i].data(), lists_[i].size()));
    std::vector<term_view::piece> pieces;
    pieces_from(id, 0, pieces);
    return term_view(std::move(pieces));
}

void lookahead_pool::give_bits(std::size_t list) {
    std::uint32_t at = new_bitset();
    std::uint64_t* bits = bitset(at);
    bits_from_nearest(list, bits);
    bits_at_[list] = at;
}

// The bits of a list (into a zeroed bitset) from the nearest bitset among
// its references: that one's bits less what it gained after the first terms
// referenced, then the own terms passed on the way (all of them when no list
// on the way has a bitset).
void lookahead_pool::bits_from_nearest(std::size_t list, std::uint64_t* bits) const {
    std::size_t l = list, length = size(static_cast<list_id>(list)), walked = 0;
    for (;; ++walked) {
        std::size_t own_first = base_length_[l];
        if (length > own_first && bits_at_[l] != no_bits && l != list) {
            const own_terms& own = lists_[l];
            std::copy_n(bitset(bits_at_[l]), words_, bits);
            for (std::size_t k = length - own_first; k < own.size(); ++k)
                bits[own[k] / 64u] &= ~(std::uint64_t{1} << (own[k] % 64u));
            break;
        }
        if (length > own_first) length = own_first;
        if (base_[l] < 0 || length == 0) break;
        l = static_cast<std::size_t>(base_[l]);
    }
    l = list;
    length = size(static_cast<list_id>(list));
    for (std::size_t step = 0; step <= walked && length > 0; ++step) {
        std::size_t own_first = base_length_[l];
        if (step == walked && bits_at_[l] != no_bits && l != list) break;  // the nearest bitset, taken above
        if (length > own_first) {
            for (std::size_t k = 0; k < length - own_first; ++k) {
                std::uint16_t t = lists_[l][k];
                bits[t / 64u] |= std::uint64_t{1} << (t % 64u);
            }
            length = own_first;
        }
        if (base_[l] < 0) break;
        l = static_cast<std::size_t>(base_[l]);
    }
}

void lookahead_pool::append(list_id id, std::uint16_t term) {
    auto i = static_cast<std::size_t>(id);
    lists_[i].push_back(term);
    std::uint32_t at = bits_at_[i];
    if (at != no_bits) bitset(at)[term / 64u] |= std::uint64_t{1} << (term % 64u);
    else if (base_[i] >= 0 ? lists_[i].size() > searched_length : deserves_bits(size(id))) give_bits(i);
}

// The empty list `dst` takes all of `src` as its first terms.
bool lookahead_pool::begin_as(list_id dst, list_id src) {
    auto d = static_cast<std::size_t>(dst);
    auto b = static_cast<std::size_t>(src);
    std::uint32_t length = static_cast<std::uint32_t>(size(src));
    // A list that is only the first terms of another stands for that one.
    while (lists_[b].empty() && base_[b] >= 0) b = static_cast<std::size_t>(base_[b]);
    if (depth(b) + 1 >= max_depth) {
        copy_whole(dst, src);
        return true;
    }
    base_[d] = static_cast<list_id>(b);
    base_length_[d] = length;
    depth_[d] = static_cast<std::uint16_t>(depth(b) + 1);
    if (cheap_membership(d)) return true;
    if (bits_at_[b] != no_bits && size(static_cast<list_id>(b)) == length) {
        std::uint32_t at = new_bitset();
        std::copy_n(bitset(bits_at_[b]), words_, bitset(at));
        bits_at_[d] = at;
    } else {
        give_bits(d);
    }
    return true;
}

void lookahead_pool::copy_whole(list_id dst, list_id src) {
    own_terms& own = lists_[static_cast<std::size_t>(dst)];
    own.reserve(size(src) + first_room);  // a copy grows by little after it
    pieces_from(src, 0, scratch_pieces_);
    for (const term_view::piece& p : scratch_pieces_) own.append(p.data(), p.data() + p.size());
    give_bits(static_cast<std::size_t>(dst));
}

bool lookahead_pool::unite_from(list_id dst, list_id src, std::uint32_t& from) {
    auto d = static_cast<std::size_t>(dst), sr = static_cast<std::size_t>(src);
    auto end = static_cast<std::uint32_t>(size(src));
    if (from == end) return false;
    touch(d);
    std::uint32_t start = from;
    from = end;
    if (start == 0 && dst != src && size(dst) == 0 && deserves_bits(end)) return begin_as(dst, src);
    // dst is exactly the first terms of src (or of the list src stands for): it goes on being that.
    if (lists_[d].empty() && base_[d] >= 0 && start == base_length_[d]) {
        auto s = sr;
        while (s != static_cast<std::size_t>(base_[d]) && lists_[s].empty() && base_[s] >= 0)
            s = static_cast<std::size_t>(base_[s]);
        if (s == static_cast<std::size_t>(base_[d])) {
            if (bits_at_[d] != no_bits) {
                std::uint64_t* bits = bitset(bits_at_[d]);
                pieces_from(src, start, scratch_pieces_);
                for (const term_view::piece& p : scratch_pieces_)
                    for (std::uint16_t t : p) bits[t / 64u] |= std::uint64_t{1} << (t % 64u);
            }
            base_length_[d] = end;
            return true;
        }
    }
    // A list searched through its references takes a bitset before a long
    // range comes in, or once the search grew long.
    if (bits_at_[d] == no_bits && base_[d] >= 0 && (end - start > searched_length || !cheap_membership(d))) give_bits(d);
    // A long range against two bitsets: the terms dst lacks are counted
    // first, so a union that brings nothing reads no term, and one that
    // brings a few stops at the last of them.
    std::size_t missing = ~std::size_t{0};
    if (end - start >= words_ && bits_at_[d] != no_bits) {
        if (bits_at_[sr] != no_bits) {
            missing = lacking(bits_at_[d], bits_at_[sr]);
            if (missing == 0) return false;
        } else if (base_[sr] >= 0 && covers(d, sr)) {
            return false;
        }
    }
    // The terms to hand on: copied first when dst's own storage is one of
    // them (it may move as dst grows; when both are one list nothing is appended).
    if (pieces_from(src, start, scratch_pieces_, dst)) {
        scratch_terms_.clear();
        for (const term_view::piece& p : scratch_pieces_) scratch_terms_.insert(scratch_terms_.end(), p.begin(), p.end());
        scratch_pieces_.assign(1, term_view::piece(scratch_terms_));
    }
    bool added = false;
    for (const term_view::piece& p : scratch_pieces_) {
        added |= append_new(d, p, missing);
        if (missing == 0) break;
    }
    return added;
}

// How many terms of bitset `src` bitset `dst` lacks.
std::size_t lookahead_pool::lacking(std::uint32_t dst, std::uint32_t src) const {
    const std::uint64_t* to = bitset(dst);
    const std::uint64_t* from = bitset(src);
    std::uint64_t any = 0;
    for (std::uint32_t w = 0; w < words_; ++w) any |= from[w] & ~to[w];
    if (any == 0) return 0;  // the usual answer, without counting
    std::size_t count = 0;
    for (std::uint32_t w = 0; w < words_; ++w) count += static_cast<std::size_t>(std::popcount(from[w] & ~to[w]));
    return count;
}

// Appends the terms of `terms` that dst lacks, at most `missing` of them
// (counted down: the terms left once that many came are in dst already).
// While dst is short it is searched; once it has a bitset, the plain loop.
bool lookahead_pool::append_new(std::size_t d, term_view::piece terms, std::size_t& missing) {
    bool added = false;
    std::size_t i = 0, n = terms.size();
    // A short list (its own terms are all of it) against many terms: its
    // terms marked once instead of a search per term.
    if (bits_at_[d] == no_bits && base_[d] < 0 && lists_[d].size() * n > 32 && mark_ < ~std::uint32_t{0}) {
        std::uint32_t mark = ++mark_;
        for (std::uint16_t t : lists_[d]) marks_[t] = mark;
        for (; i < n && bits_at_[d] == no_bits; ++i) {
            std::uint16_t t = terms[i];
            if (marks_[t] == mark) continue;
            marks_[t] = mark;
            append(static_cast<list_id>(d), t);
            added = true;
        }
    }
    for (; i < n && bits_at_[d] == no_bits; ++i) {
        std::uint16_t t = terms[i];
        if (contains(static_cast<list_id>(d), t)) continue;
        append(static_cast<list_id>(d), t);
        added = true;
    }
    if (i < n) {
        own_terms& target = lists_[d];
        std::uint64_t* bits = bitset(bits_at_[d]);
        for (; i < n && missing != 0; ++i) {
            std::uint16_t t = terms[i];
            std::uint64_t bit = std::uint64_t{1} << (t % 64u);
            if (bits[t / 64u] & bit) continue;
            bits[t / 64u] |= bit;
            target.push_back(t);
            --missing;
            added = true;
        }
    }
    return added;
}

bool lookahead_pool::unite(list_id dst, const std::vector<std::uint16_t>& terms) {
    std::size_t unbounded = ~std::size_t{0};
    auto d = static_cast<std::size_t>(dst);
    touch(d);
    if (bits_at_[d] == no_bits && base_[d] >= 0 && (terms.size() > searched_length || !cheap_membership(d))) give_bits(d);
    return append_new(static_cast<std::size_t>(dst), term_view::piece(terms), unbounded);
}

}  // namespace zelko

#include "lalr/automaton.h"

namespace zelko {

lookahead_pool::lookahead_pool(int terminal_count) : words_(static_cast<std::uint32_t>(terminal_count / 64 + 1)) {}

list_id lookahead_pool::make_list() {
    lists_.emplace_back();
    bits_at_.push_back(no_bits);
    return static_cast<list_id>(lists_.size() - 1);
}

void lookahead_pool::append(list_id id, std::uint16_t term) {
    auto i = static_cast<std::size_t>(id);
    std::vector<std::uint16_t>& list = lists_[i];
    list.push_back(term);
    std::uint32_t at = bits_at_[i];
    if (at != no_bits) {
        bits_[at + term / 64u] |= std::uint64_t{1} << (term % 64u);
    } else if (list.size() > searched_length && words_ <= 4 * list.size()) {
        at = static_cast<std::uint32_t>(bits_.size());
        bits_.resize(bits_.size() + words_, 0);
        for (std::uint16_t t : list) bits_[at + t / 64u] |= std::uint64_t{1} << (t % 64u);
        bits_at_[i] = at;
    }
}

bool lookahead_pool::unite_from(list_id dst, list_id src, std::uint32_t& from) {
    auto d = static_cast<std::size_t>(dst), sr = static_cast<std::size_t>(src);
    auto end = static_cast<std::uint32_t>(lists_[sr].size());
    if (from == end) return false;
    // When both are one list every element is present already and nothing is
    // appended. While dst is short it is searched (src read by index, as dst
    // may move); once it has a bitset, the plain loop.
    bool added = false;
    std::uint32_t i = from;
    for (; i < end && bits_at_[d] == no_bits; ++i) {
        std::uint16_t t = lists_[sr][i];
        if (contains(dst, t)) continue;
        append(dst, t);
        added = true;
    }
    if (i < end) {
        const std::uint16_t* source = lists_[sr].data();
        std::vector<std::uint16_t>& target = lists_[d];
        std::uint64_t* bits = &bits_[bits_at_[d]];
        for (; i < end; ++i) {
            std::uint16_t t = source[i];
            std::uint64_t bit = std::uint64_t{1} << (t % 64u);
            if (bits[t / 64u] & bit) continue;
            bits[t / 64u] |= bit;
            target.push_back(t);
            added = true;
        }
    }
    from = end;
    return added;
}

bool lookahead_pool::unite(list_id dst, const std::vector<std::uint16_t>& terms) {
    bool added = false;
    for (std::uint16_t t : terms) added |= add(dst, t);
    return added;
}

}  // namespace zelko

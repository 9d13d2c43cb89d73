#include "lalr/automaton.h"

namespace zelko {

lookahead_pool::lookahead_pool(int terminal_count) : words_(terminal_count / 64 + 1) {}

list_id lookahead_pool::make_list() {
    lists_.emplace_back();
    bits_.resize(bits_.size() + static_cast<std::size_t>(words_), 0);
    return static_cast<list_id>(lists_.size() - 1);
}

bool lookahead_pool::unite_from(list_id dst, list_id src, std::uint32_t& from) {
    std::uint32_t end = static_cast<std::uint32_t>(lists_[src].size());
    if (from == end) return false;
    // Appending to dst never moves src's elements: when both are one list,
    // every element is present already and nothing is appended.
    const std::uint16_t* source = lists_[src].data();
    std::vector<std::uint16_t>& target = lists_[dst];
    std::uint64_t* bits = &bits_[static_cast<std::size_t>(dst) * words_];
    bool added = false;
    for (std::uint32_t i = from; i < end; ++i) {
        std::uint16_t t = source[i];
        std::uint64_t bit = std::uint64_t{1} << (t % 64);
        if (bits[t / 64] & bit) continue;
        bits[t / 64] |= bit;
        target.push_back(t);
        added = true;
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

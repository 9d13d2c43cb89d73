#include "lalr/automaton.h"

namespace zelko {

lookahead_pool::lookahead_pool(int terminal_count) : words_(terminal_count / 64 + 1) {}

list_id lookahead_pool::make_list() {
    lists_.emplace_back();
    bits_.resize(bits_.size() + static_cast<std::size_t>(words_), 0);
    return static_cast<list_id>(lists_.size() - 1);
}

bool lookahead_pool::add(list_id id, std::uint16_t term) {
    std::uint64_t& word = bits_[static_cast<std::size_t>(id) * words_ + term / 64];
    std::uint64_t bit = std::uint64_t{1} << (term % 64);
    if (word & bit) return false;
    word |= bit;
    lists_[id].push_back(term);
    return true;
}

bool lookahead_pool::unite_from(list_id dst, list_id src, std::uint32_t& from) {
    std::uint32_t end = static_cast<std::uint32_t>(lists_[src].size());
    bool added = false;
    for (std::uint32_t i = from; i < end; ++i) added |= add(dst, lists_[src][i]);
    from = end;
    return added;
}

bool lookahead_pool::unite(list_id dst, const std::vector<std::uint16_t>& terms) {
    bool added = false;
    for (std::uint16_t t : terms) added |= add(dst, t);
    return added;
}

}  // namespace zelko

// An insertion-ordered set of small integer keys: the order of first insertion is
// the contract (it decides numbering and table order); a bitset beside the list
// answers membership in constant time.
#pragma once

#include <cstdint>
#include <vector>

namespace zelko {

template <typename Value, typename KeyOf>
class ordered_set {
public:
    explicit ordered_set(KeyOf key_of = KeyOf{}) : key_of_(key_of) {}

    const std::vector<Value>& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Value& operator[](std::size_t i) const { return items_[i]; }

    bool contains_key(std::size_t key) const {
        std::size_t word = key / 64;
        return word < bits_.size() && (bits_[word] >> (key % 64) & 1u);
    }
    bool contains(const Value& v) const { return contains_key(key_of_(v)); }

    // Appends `v` unless a value with its key is present; true when appended.
    bool add(const Value& v) {
        std::size_t key = key_of_(v);
        if (contains_key(key)) return false;
        std::size_t word = key / 64;
        if (word >= bits_.size()) bits_.resize(word + 1, 0);
        bits_[word] |= std::uint64_t{1} << (key % 64);
        items_.push_back(v);
        return true;
    }

    // Appends the values of `source` that are missing, in source order; true when any was added.
    template <typename Range>
    bool unite(const Range& source) {
        bool added = false;
        for (const auto& v : source) added |= add(v);
        return added;
    }

    // Removes every value whose key matches `v`'s (order of the rest kept).
    void remove(const Value& v) {
        std::size_t key = key_of_(v);
        if (!contains_key(key)) return;
        std::erase_if(items_, [&](const Value& x) { return key_of_(x) == key; });
        bits_[key / 64] &= ~(std::uint64_t{1} << (key % 64));
    }

private:
    KeyOf key_of_;
    std::vector<Value> items_;
    std::vector<std::uint64_t> bits_;
};

}  // namespace zelko

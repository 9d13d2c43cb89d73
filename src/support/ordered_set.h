// An insertion-ordered set of small integer keys: the order of first insertion is
// the contract (it decides numbering and table order); an index beside the list
// answers membership without a walk, in room that grows with the set.
#pragma once

#include <cstdint>
#include <vector>

#include "support/key_membership.h"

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

    bool contains_key(std::size_t key) const { return members_.contains(static_cast<std::uint32_t>(key)); }
    bool contains(const Value& v) const { return contains_key(key_of_(v)); }

    // Appends `v` unless a value with its key is present; true when appended.
    bool add(const Value& v) {
        if (!members_.insert(static_cast<std::uint32_t>(key_of_(v)))) return false;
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

    // Appends the values of `source` from position `from` on that are missing,
    // and moves `from` to its end; true when any was added. The values before
    // `from` were united earlier and are all present already.
    bool unite_from(const ordered_set& source, std::uint32_t& from) {
        bool added = false;
        if (&source != this)
            for (std::size_t i = from; i < source.items_.size(); ++i) added |= add(source.items_[i]);
        from = static_cast<std::uint32_t>(source.items_.size());
        return added;
    }

    // Removes every value whose key matches `v`'s (order of the rest kept).
    void remove(const Value& v) {
        std::size_t key = key_of_(v);
        if (!contains_key(key)) return;
        std::erase_if(items_, [&](const Value& x) { return key_of_(x) == key; });
        members_.erase(static_cast<std::uint32_t>(key));
    }

private:
    KeyOf key_of_;
    std::vector<Value> items_;
    key_membership members_;
};

}  // namespace zelko

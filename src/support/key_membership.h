// Membership of small integer keys for one insertion-ordered list, in room that
// grows with the list, not with the largest key: a few keys are searched in a
// short array, more in a bitset while the keys are dense enough for one, else
// in a hash set. A grammar has many lists (one or two per symbol, one per
// look-ahead list), most of them short, and keys run up to the number of
// symbols; a bitset per list would take room of lists times symbols.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace zelko {

class key_membership {
public:
    bool contains(std::uint32_t key) const {
        switch (mode_) {
        case mode::few: return std::find(few_.begin(), few_.end(), key) != few_.end();
        case mode::bits: return key / 64 < bits_.size() && (bits_[key / 64] >> (key % 64) & 1u);
        default: return hashed_->count(key) != 0;
        }
    }

    // Adds `key`; false when it was present.
    bool insert(std::uint32_t key) {
        if (contains(key)) return false;
        ++size_;
        switch (mode_) {
        case mode::few:
            few_.push_back(key);
            if (few_.size() > few_limit) spread();
            break;
        case mode::bits:
            if (key / 64 >= bits_.size() && !grow_bits(key)) {
                to_hash();
                hashed_->insert(key);
            } else {
                bits_[key / 64] |= std::uint64_t{1} << (key % 64);
            }
            break;
        default: hashed_->insert(key); break;
        }
        return true;
    }

    void erase(std::uint32_t key) {
        if (!contains(key)) return;
        --size_;
        switch (mode_) {
        case mode::few: std::erase(few_, key); break;
        case mode::bits: bits_[key / 64] &= ~(std::uint64_t{1} << (key % 64)); break;
        default: hashed_->erase(key); break;
        }
    }

private:
    enum class mode : std::uint8_t { few, bits, hashed };
    static constexpr std::size_t few_limit = 16;

    // A bitset may take up to four words per key it holds.
    bool bits_fit(std::uint32_t largest) const { return largest / 64 + 1 <= 4 * size_; }

    bool grow_bits(std::uint32_t key) {
        if (!bits_fit(key)) return false;
        bits_.resize(std::max<std::size_t>(key / 64 + 1, bits_.size() * 2), 0);
        return true;
    }

    void spread() {
        std::uint32_t largest = *std::max_element(few_.begin(), few_.end());
        if (bits_fit(largest)) {
            mode_ = mode::bits;
            bits_.assign(largest / 64 + 1, 0);
            for (std::uint32_t k : few_) bits_[k / 64] |= std::uint64_t{1} << (k % 64);
        } else {
            mode_ = mode::hashed;
            hashed_ = std::make_unique<std::unordered_set<std::uint32_t>>(few_.begin(), few_.end());
        }
        few_.clear();
        few_.shrink_to_fit();
    }

    void to_hash() {
        mode_ = mode::hashed;
        hashed_ = std::make_unique<std::unordered_set<std::uint32_t>>();
        for (std::size_t w = 0; w < bits_.size(); ++w)
            for (std::uint64_t b = bits_[w]; b; b &= b - 1)
                hashed_->insert(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(b))));
        bits_.clear();
        bits_.shrink_to_fit();
    }

    mode mode_ = mode::few;
    std::uint32_t size_ = 0;
    std::vector<std::uint32_t> few_;
    std::vector<std::uint64_t> bits_;
    std::unique_ptr<std::unordered_set<std::uint32_t>> hashed_;
};

}  // namespace zelko

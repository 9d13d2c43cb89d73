// Fixpoints computed by repeated passes, without repeating the steps that
// cannot change anything.
//
// Design note "passes by events": a pass runs the steps 0 .. n-1 in order and
// the passes repeat until one changes nothing. When a step only grows its
// destination from sources that did not change since its last run, running it
// again changes nothing; so only the steps that read a destination changed
// since they last ran need to run again: in the same pass when they come after
// the step that changed it, in the next pass when they do not. The steps that
// do change something then run in exactly the order of the plain passes, with
// exactly the same effects, and every result comes out identical, in the same
// order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <span>
#include <vector>

namespace zelko {

// Readers of each destination, in compressed rows: `readers(d)` is the steps
// that read destination d.
class reader_index {
public:
    // `pairs` holds (destination, step) pairs in any order.
    reader_index(std::size_t destinations, std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs)
        : begin_(destinations + 1, 0) {
        for (const auto& [d, step] : pairs) ++begin_[d + 1];
        for (std::size_t d = 0; d < destinations; ++d) begin_[d + 1] += begin_[d];
        steps_.resize(pairs.size());
        std::vector<std::uint32_t> fill(begin_.begin(), begin_.end() - 1);
        for (const auto& [d, step] : pairs) steps_[fill[d]++] = step;
    }

    std::span<const std::uint32_t> readers(std::size_t destination) const {
        return std::span<const std::uint32_t>(steps_).subspan(begin_[destination],
                                                              begin_[destination + 1] - begin_[destination]);
    }

private:
    std::vector<std::uint32_t> begin_;
    std::vector<std::uint32_t> steps_;
};

// Runs `step(p)` for p = 0 .. steps-1 as the plain passes would, skipping the
// runs that would change nothing. `step` returns the destination it changed, or
// -1 when it changed nothing.
template <typename Step>
void run_passes(std::size_t steps, const reader_index& index, Step step) {
    std::vector<std::uint32_t> queued_in(steps, 0);  // pass for which a step is queued (0: none)
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> now;
    std::vector<std::uint32_t> later;
    std::uint32_t pass = 1;
    auto changed = [&](std::uint32_t p, long destination) {
        if (destination < 0) return;
        for (std::uint32_t q : index.readers(static_cast<std::size_t>(destination))) {
            if (q > p) {
                // In the first pass every step runs anyway.
                if (pass > 1 && queued_in[q] != pass) {
                    queued_in[q] = pass;
                    now.push(q);
                }
            } else if (queued_in[q] != pass + 1) {
                queued_in[q] = pass + 1;
                later.push_back(q);
            }
        }
    };
    for (std::uint32_t p = 0; p < steps; ++p) changed(p, step(p));
    while (!later.empty()) {
        ++pass;
        for (std::uint32_t q : later) now.push(q);
        later.clear();
        while (!now.empty()) {
            std::uint32_t p = now.top();
            now.pop();
            changed(p, step(p));
        }
    }
}

}  // namespace zelko

/*
 * Runs the membership index, the ordered set and the pass scheduler beside simple models: a
 * std::set, a searched vector, and full passes repeated until nothing changes. Each step is
 * applied to both sides, and the answers, and for lists also the order, must agree. The random
 * generators have fixed seeds, so a failure comes back on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "support/key_membership.h"
#include "support/ordered_set.h"
#include "support/pass_schedule.h"

using namespace zelko;

namespace {

// The value is its own key, so a test decides directly how densely the keys lie.
struct identity_key {
    std::size_t operator()(std::uint32_t v) const { return v; }
};
using number_set = ordered_set<std::uint32_t, identity_key>;

}  // namespace

// Membership answers like a plain set through every form the index takes: a
// few keys, dense keys, keys spread far apart, removals in between.
TEST(KeyMembership, AnswersLikeAPlainSetWhateverTheKeys) {
    struct key_range {
        const char* name;
        std::uint32_t largest;
        int inserts;
    };
    const key_range ranges[] = {{"few", 1000000, 10}, {"dense", 300, 400}, {"spread", 4000000, 500},
                                {"dense then spread", 0, 600}};
    std::mt19937 random(7);
    for (const key_range& r : ranges) {
        SCOPED_TRACE(r.name);
        key_membership members;
        std::set<std::uint32_t> reference;
        for (int i = 0; i < r.inserts; ++i) {
            // A largest of 0 marks the case that changes midway: inserts 0 to 299 draw keys up to
            // 200, the later ones up to 4000000.
            std::uint32_t largest = r.largest ? r.largest : (i < 300 ? 200 : 4000000);
            std::uint32_t key = static_cast<std::uint32_t>(random() % (largest + 1));
            EXPECT_EQ(members.insert(key), reference.insert(key).second) << key;
            // The key drawn here is often absent, so erasing what was never inserted must change
            // nothing.
            if (i % 7 == 0) {
                std::uint32_t gone = static_cast<std::uint32_t>(random() % (largest + 1));
                members.erase(gone);
                reference.erase(gone);
            }
        }
        for (std::uint32_t k : reference) EXPECT_TRUE(members.contains(k)) << k;
        // Most of these probes are absent keys, many beyond the largest one inserted, which the
        // loop above can not cover.
        for (int i = 0; i < 2000; ++i) {
            std::uint32_t k = static_cast<std::uint32_t>(random() % 4000001);
            EXPECT_EQ(members.contains(k), reference.count(k) == 1) << k;
        }
    }
}

TEST(OrderedSet, KeepsTheOrderOfFirstInsertionAndUnitesFromAPosition) {
    number_set a, b;
    for (std::uint32_t v : {900000u, 3u, 77u, 3u, 900000u}) a.add(v);
    EXPECT_EQ(a.items(), (std::vector<std::uint32_t>{900000, 3, 77}));
    // How much of b has been handed on. The first union adds only 5, since 77 is there already,
    // and moves this to 2; the next call therefore finds nothing, and after b gains 8 only that is
    // left to take.
    std::uint32_t from = 0;
    for (std::uint32_t v : {5u, 77u}) b.add(v);
    EXPECT_TRUE(a.unite_from(b, from));
    EXPECT_EQ(from, 2u);
    EXPECT_FALSE(a.unite_from(b, from));  // nothing new in b since
    b.add(8);
    EXPECT_TRUE(a.unite_from(b, from));
    EXPECT_EQ(a.items(), (std::vector<std::uint32_t>{900000, 3, 77, 5, 8}));
    EXPECT_FALSE(a.unite_from(a, from));  // with itself: nothing
    // Removal closes the gap and keeps the order of the rest; 3 then counts as new again.
    a.remove(3);
    EXPECT_EQ(a.items(), (std::vector<std::uint32_t>{900000, 77, 5, 8}));
    EXPECT_TRUE(a.add(3));
}

// A small set is searched, a larger one indexed: through the change (and
// removals on both sides of it) the set answers like a list without repeats.
TEST(OrderedSet, AnswersLikeAListWithoutRepeatsSmallOrLarge) {
    std::mt19937 random(11);
    for (std::uint32_t distinct : {3u, 8u, 9u, 40u, 5000u}) {
        SCOPED_TRACE(distinct);
        number_set set;
        std::vector<std::uint32_t> reference;
        // Three draws per distinct value make repeats frequent: with 3 distinct values, nine draws
        // fall on 0, 977 and 1954.
        for (int i = 0; i < 3 * static_cast<int>(distinct); ++i) {
            std::uint32_t v = static_cast<std::uint32_t>(random() % distinct) * 977u;
            bool fresh = std::find(reference.begin(), reference.end(), v) == reference.end();
            if (fresh) reference.push_back(v);
            EXPECT_EQ(set.add(v), fresh) << v;
            if (i % 5 == 0) {
                std::uint32_t gone = static_cast<std::uint32_t>(random() % distinct) * 977u;
                set.remove(gone);
                std::erase(reference, gone);
            }
        }
        EXPECT_EQ(set.items(), reference);
        for (std::uint32_t k = 0; k < distinct * 977u; k += 977u / 2)
            EXPECT_EQ(set.contains(k), std::find(reference.begin(), reference.end(), k) != reference.end()) << k;
    }
}

// Random systems of "destination d takes the missing elements of sources s"
// steps: the scheduled passes give the same lists, in the same order, as
// plain repeated passes over every step.
TEST(PassSchedule, GivesWhatPlainPassesGiveInTheSameOrder) {
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        std::size_t lists = 2 + random() % 12;
        std::size_t steps = 1 + random() % 30;
        struct step {
            // For a seed step `from` names no list: the number itself, plus 100, is the element
            // added.
            std::uint32_t into, from;
            bool seed;  // adds the element `from` itself instead of a list
        };
        std::vector<step> plan;
        for (std::size_t p = 0; p < steps; ++p)
            plan.push_back({static_cast<std::uint32_t>(random() % lists), static_cast<std::uint32_t>(random() % lists),
                            random() % 3 == 0});

        std::vector<number_set> plain(lists);
        for (bool changed = true; changed;) {
            changed = false;
            // The |= evaluates its right side even when `changed` is already true, so no step of a
            // pass is skipped. The loop ends after a pass that added nothing.
            for (const step& s : plan)
                changed |= s.seed ? plain[s.into].add(s.from + 100) : plain[s.into].unite(plain[s.from].items());
        }

        std::vector<number_set> scheduled(lists);
        // Pairs of a list and the step that reads it. Seed steps read no list and are left out.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
        for (std::size_t p = 0; p < steps; ++p)
            if (!plan[p].seed) reads.emplace_back(plan[p].from, static_cast<std::uint32_t>(p));
        reader_index readers(lists, std::move(reads));
        // One position per step, not per list: two steps may read the same list into different
        // destinations, and each has its own progress.
        std::vector<std::uint32_t> united(steps, 0);
        run_passes(steps, readers, [&](std::uint32_t p) -> long {
            const step& s = plan[p];
            bool changed = s.seed ? scheduled[s.into].add(s.from + 100)
                                  : scheduled[s.into].unite_from(scheduled[s.from], united[p]);
            // Names the list that grew, or -1 when the step added nothing.
            return changed ? static_cast<long>(s.into) : -1;
        });
        for (std::size_t l = 0; l < lists; ++l) ASSERT_EQ(scheduled[l].items(), plain[l].items()) << "round " << round;
    }
}

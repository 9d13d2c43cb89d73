// Look-ahead lists: order of first insertion, membership whether a list is
// short (searched), long among few terminals (bitset) or long among many.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "lalr/automaton.h"

using namespace zelko;

TEST(LookaheadPool, ListsAnswerLikePlainOrderedSets) {
    for (int terminals : {5, 300, 60000}) {
        SCOPED_TRACE(terminals);
        std::mt19937 random(static_cast<unsigned>(terminals));
        lookahead_pool pool(terminals);
        const int lists = 8;
        std::vector<list_id> ids;
        std::vector<std::vector<std::uint16_t>> order(lists);
        std::vector<std::set<std::uint16_t>> members(lists);
        for (int l = 0; l < lists; ++l) ids.push_back(pool.make_list());
        std::vector<std::uint32_t> united(lists * lists, 0);
        for (int round = 0; round < 3000; ++round) {
            int dst = static_cast<int>(random() % lists);
            if (random() % 4) {
                auto term = static_cast<std::uint16_t>(random() % static_cast<unsigned>(terminals));
                bool fresh = members[dst].insert(term).second;
                if (fresh) order[dst].push_back(term);
                ASSERT_EQ(pool.add(ids[dst], term), fresh);
            } else {
                int src = static_cast<int>(random() % lists);
                std::uint32_t& from = united[static_cast<std::size_t>(dst * lists + src)];
                bool any = false;
                std::vector<std::uint16_t> source = order[src];
                for (std::size_t i = from; i < source.size(); ++i)
                    if (members[dst].insert(source[i]).second) {
                        order[dst].push_back(source[i]);
                        any = true;
                    }
                ASSERT_EQ(pool.unite_from(ids[dst], ids[src], from), any);
            }
        }
        for (int l = 0; l < lists; ++l) {
            EXPECT_EQ(pool.terms(ids[l]), order[l]);
            for (int t = 0; t < std::min(terminals, 2000); ++t)
                EXPECT_EQ(pool.contains(ids[l], static_cast<std::uint16_t>(t)), members[l].count(static_cast<std::uint16_t>(t)) == 1);
        }
    }
}

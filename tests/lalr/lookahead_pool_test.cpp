// Look-ahead lists: order of first insertion, membership whether a list is
// short (searched), long among few terminals (bitset) or long among many, and
// lists that begin as others (by reference, or by copy when too deep).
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

// Every list begun from an empty state by a union of a long list takes that
// list's first terms by reference; lists go on growing on both sides of the
// reference, and chains run deeper than references are followed.
TEST(LookaheadPool, ListsBegunAsOthersAnswerLikePlainOrderedSets) {
    struct chain_case {
        int terminals;
        int lists;
        bool own_term_each;  // each list adds a term of its own after its reference
    };
    for (chain_case c : {chain_case{200, 100, true}, chain_case{200, 100, false}, chain_case{70000 / 2, 60, true}}) {
        SCOPED_TRACE(c.terminals);
        std::mt19937 random(static_cast<unsigned>(c.lists + c.terminals));
        lookahead_pool pool(c.terminals);
        std::vector<list_id> ids;
        std::vector<std::vector<std::uint16_t>> order;
        std::vector<std::set<std::uint16_t>> members;
        auto add = [&](int l, std::uint16_t t) {
            bool fresh = members[l].insert(t).second;
            if (fresh) order[l].push_back(t);
            ASSERT_EQ(pool.add(ids[l], t), fresh);
        };
        auto unite = [&](int dst, int src, std::uint32_t& from) {
            bool any = false;
            std::vector<std::uint16_t> source = order[src];
            for (std::size_t i = from; i < source.size(); ++i)
                if (members[dst].insert(source[i]).second) {
                    order[dst].push_back(source[i]);
                    any = true;
                }
            ASSERT_EQ(pool.unite_from(ids[dst], ids[src], from), any);
        };
        std::vector<std::uint32_t> from_previous(static_cast<std::size_t>(c.lists), 0);
        for (int l = 0; l < c.lists; ++l) {
            ids.push_back(pool.make_list());
            order.emplace_back();
            members.emplace_back();
            if (l == 0) {
                for (int t = 0; t < 40; ++t) add(0, static_cast<std::uint16_t>(t * 3 % c.terminals));
                continue;
            }
            unite(l, l - 1, from_previous[l]);
            if (c.own_term_each) add(l, static_cast<std::uint16_t>(random() % static_cast<unsigned>(c.terminals)));
        }
        // Growth at the root and in the middle reaches the lists after them again.
        for (int round = 0; round < 3; ++round) {
            add(0, static_cast<std::uint16_t>(random() % static_cast<unsigned>(c.terminals)));
            add(c.lists / 2, static_cast<std::uint16_t>(random() % static_cast<unsigned>(c.terminals)));
            for (int l = 1; l < c.lists; ++l) unite(l, l - 1, from_previous[l]);
        }
        for (int l = 0; l < c.lists; ++l) {
            EXPECT_EQ(pool.terms(ids[l]), order[l]) << "list " << l;
            EXPECT_EQ(pool.size(ids[l]), order[l].size());
            for (int t = 0; t < std::min(c.terminals, 2000); ++t)
                ASSERT_EQ(pool.contains(ids[l], static_cast<std::uint16_t>(t)), members[l].count(static_cast<std::uint16_t>(t)) == 1)
                    << "list " << l << " term " << t;
        }
        // A list united into itself, and into the list it began as, changes nothing it should not.
        std::uint32_t whole = 0;
        unite(c.lists - 1, c.lists - 1, whole);
        std::uint32_t back = 0;
        unite(c.lists - 2, c.lists - 1, back);
        EXPECT_EQ(pool.terms(ids[c.lists - 2]), order[c.lists - 2]);
    }
}

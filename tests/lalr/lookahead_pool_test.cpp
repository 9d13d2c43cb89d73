// Look-ahead lists: order of first insertion, membership whether a list is
// short (searched), long among few terminals (bitset) or long among many, and
// lists that begin as others (by reference, or by copy when too deep).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "lalr/automaton.h"

using namespace zelko;

namespace {

// The plain model beside the pool: each list's terms in order of first
// insertion and as a set; every step is applied to both and must agree.
struct reference_lists {
    lookahead_pool& pool;
    std::vector<list_id> ids;
    std::vector<std::vector<std::uint16_t>> order;
    std::vector<std::set<std::uint16_t>> members;

    void make() {
        ids.push_back(pool.make_list());
        order.emplace_back();
        members.emplace_back();
    }
    void add(int l, std::uint16_t t) {
        bool fresh = members[l].insert(t).second;
        if (fresh) order[l].push_back(t);
        ASSERT_EQ(pool.add(ids[l], t), fresh);
    }
    void unite(int dst, int src, std::uint32_t& from) {
        bool any = false;
        std::vector<std::uint16_t> source = order[src];
        for (std::size_t i = from; i < source.size(); ++i)
            if (members[dst].insert(source[i]).second) {
                order[dst].push_back(source[i]);
                any = true;
            }
        ASSERT_EQ(pool.unite_from(ids[dst], ids[src], from), any);
    }
    bool holds(int l, std::uint16_t t) const { return members[l].count(t) == 1; }
};

}  // namespace

TEST(LookaheadPool, ListsAnswerLikePlainOrderedSets) {
    for (int terminals : {5, 300, 60000}) {
        SCOPED_TRACE(terminals);
        std::mt19937 random(static_cast<unsigned>(terminals));
        lookahead_pool pool(terminals);
        const int lists = 8;
        reference_lists ref{pool, {}, {}, {}};
        for (int l = 0; l < lists; ++l) ref.make();
        std::vector<std::uint32_t> united(lists * lists, 0);
        for (int round = 0; round < 3000; ++round) {
            int dst = static_cast<int>(random() % lists);
            if (random() % 4) {
                ref.add(dst, static_cast<std::uint16_t>(random() % static_cast<unsigned>(terminals)));
            } else {
                int src = static_cast<int>(random() % lists);
                ref.unite(dst, src, united[static_cast<std::size_t>(dst * lists + src)]);
            }
            ASSERT_FALSE(HasFatalFailure());
        }
        // The same answers with the bitsets and after they were let go.
        for (bool released : {false, true}) {
            if (released) pool.release_bits();
            for (int l = 0; l < lists; ++l) {
                EXPECT_EQ(pool.terms(ref.ids[l]), ref.order[l]);
                for (int t = 0; t < std::min(terminals, 2000); ++t)
                    EXPECT_EQ(pool.contains(ref.ids[l], static_cast<std::uint16_t>(t)), ref.holds(l, static_cast<std::uint16_t>(t)))
                        << (released ? "released" : "kept");
            }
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
    for (chain_case c : {chain_case{200, 100, true}, chain_case{200, 100, false}, chain_case{70000 / 2, 60, true},
                         chain_case{70000 / 2, 1200, true}}) {
        SCOPED_TRACE(c.terminals);
        std::mt19937 random(static_cast<unsigned>(c.lists + c.terminals));
        lookahead_pool pool(c.terminals);
        reference_lists ref{pool, {}, {}, {}};
        auto add = [&](int l, std::uint16_t t) { ref.add(l, t); };
        auto unite = [&](int dst, int src, std::uint32_t& from) { ref.unite(dst, src, from); };
        std::vector<std::uint32_t> from_previous(static_cast<std::size_t>(c.lists), 0);
        for (int l = 0; l < c.lists; ++l) {
            ref.make();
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
            EXPECT_EQ(pool.terms(ref.ids[l]), ref.order[l]) << "list " << l;
            EXPECT_EQ(pool.size(ref.ids[l]), ref.order[l].size());
            for (int t = 0; t < std::min(c.terminals, 2000); ++t)
                ASSERT_EQ(pool.contains(ref.ids[l], static_cast<std::uint16_t>(t)), ref.holds(l, static_cast<std::uint16_t>(t)))
                    << "list " << l << " term " << t;
        }
        // A list united into itself, and into the list it began as, changes nothing it should not.
        std::uint32_t whole = 0;
        unite(c.lists - 1, c.lists - 1, whole);
        std::uint32_t back = 0;
        unite(c.lists - 2, c.lists - 1, back);
        EXPECT_EQ(pool.terms(ref.ids[c.lists - 2]), ref.order[c.lists - 2]);
        // Without the bitsets, membership reads through the references (each
        // answer reads the whole list: a sample of the lists of a long chain).
        pool.release_bits();
        for (int l = 0; l < c.lists; l += c.lists > 1000 ? 997 : 1)
            for (int t = 0; t < std::min(c.terminals, 2000); ++t)
                ASSERT_EQ(pool.contains(ref.ids[l], static_cast<std::uint16_t>(t)), ref.holds(l, static_cast<std::uint16_t>(t)))
                    << "released, list " << l << " term " << t;
    }
}

// A union of a long list into a long one that holds all of it but a few
// terms: the missing terms arrive in the source's order wherever they stand
// (first, middle, last, spread, none), also when the source begins as
// another list, and after its range was handed on in part.
TEST(LookaheadPool, UnionOfLongListsBringsOnlyTheMissingTermsInOrder) {
    struct missing_case {
        const char* name;
        std::vector<int> missing;  // positions of the source dst lacks
        bool referenced_source;    // the source begins as another list
        std::uint32_t from;        // how much of the source was handed on before
    };
    const int terminals = 1000, length = 300;
    const std::vector<missing_case> cases = {
        {"none", {}, false, 0},
        {"first", {0}, false, 0},
        {"middle", {150}, false, 0},
        {"last", {length - 1}, false, 0},
        {"spread", {3, 77, 151, 298}, false, 0},
        {"none, referenced", {}, true, 0},
        {"spread, referenced", {5, 200, 299}, true, 0},
        {"after a handed-on part", {250, 260}, false, 200},
        {"behind the handed-on part", {20, 260}, false, 200},
    };
    for (const missing_case& c : cases) {
        SCOPED_TRACE(c.name);
        lookahead_pool pool(terminals);
        reference_lists ref{pool, {}, {}, {}};
        ref.make();  // 0: the source, or what it begins as
        ref.make();  // 1: the destination
        ref.make();  // 2: the source when it begins as list 0
        std::vector<std::uint16_t> terms;
        for (int i = 0; i < length; ++i) terms.push_back(static_cast<std::uint16_t>((i * 7 + 3) % terminals));
        int src = c.referenced_source ? 2 : 0;
        int split = c.referenced_source ? length / 2 : length;
        for (int i = 0; i < split; ++i) ref.add(0, terms[static_cast<std::size_t>(i)]);
        if (c.referenced_source) {
            std::uint32_t whole = 0;
            ref.unite(2, 0, whole);
            for (int i = split; i < length; ++i) ref.add(2, terms[static_cast<std::size_t>(i)]);
        }
        for (int i = length - 1; i >= 0; --i)
            if (std::find(c.missing.begin(), c.missing.end(), i) == c.missing.end())
                ref.add(1, terms[static_cast<std::size_t>(i)]);
        ref.add(1, 999);
        std::uint32_t from = c.from;
        ref.unite(1, src, from);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(from, static_cast<std::uint32_t>(length));
        EXPECT_EQ(pool.terms(ref.ids[1]), ref.order[1]);
        for (int t = 0; t < terminals; ++t)
            ASSERT_EQ(pool.contains(ref.ids[1], static_cast<std::uint16_t>(t)), ref.holds(1, static_cast<std::uint16_t>(t)));
    }
}

// Lists are made long before most are written (a kernel item's list before
// the sharing step keeps one of a class): a list never written reads as
// empty, and the renumbering keeps written and unwritten lists apart, with
// the references of the written ones renumbered.
TEST(LookaheadPool, ListsNeverWrittenReadEmptyAndSurviveTheRenumbering) {
    lookahead_pool pool(300);
    reference_lists ref{pool, {}, {}, {}};
    for (int l = 0; l < 8; ++l) ref.make();
    for (int t = 0; t < 40; ++t) ref.add(0, static_cast<std::uint16_t>(t * 5));
    std::uint32_t whole = 0;
    ref.unite(2, 0, whole);  // begins as list 0
    ref.add(2, 299);
    ref.add(4, 7);
    for (int l : {1, 3, 5, 6, 7}) {
        EXPECT_EQ(pool.size(ref.ids[l]), 0u);
        EXPECT_TRUE(pool.terms(ref.ids[l]).empty());
        EXPECT_FALSE(pool.contains(ref.ids[l], 5));
    }
    EXPECT_EQ(pool.list_count(), 8u);
    // Lists 1 and 4 go; 0, 2, 3, 5, 6, 7 become 0 .. 5.
    pool.keep({0, -1, 1, 2, -1, 3, 4, 5});
    ASSERT_EQ(pool.list_count(), 6u);
    EXPECT_EQ(pool.terms(0), ref.order[0]);
    EXPECT_EQ(pool.terms(1), ref.order[2]);
    for (list_id l : {2, 3, 4, 5}) EXPECT_TRUE(pool.terms(l).empty()) << l;
    // Written after the renumbering, as any list.
    reference_lists after{pool, {0, 1, 2, 3, 4, 5}, {ref.order[0], ref.order[2], {}, {}, {}, {}}, {}};
    for (const auto& order : after.order) after.members.emplace_back(order.begin(), order.end());
    after.add(5, 3);
    std::uint32_t from_second = 0;
    after.unite(4, 1, from_second);
    after.add(0, 1);
    std::uint32_t more = from_second;
    after.unite(4, 1, more);
    ASSERT_FALSE(HasFatalFailure());
    for (int l = 0; l < 6; ++l) {
        EXPECT_EQ(pool.terms(l), after.order[static_cast<std::size_t>(l)]) << l;
        for (int t = 0; t < 300; ++t)
            ASSERT_EQ(pool.contains(l, static_cast<std::uint16_t>(t)), after.holds(l, static_cast<std::uint16_t>(t))) << l << " " << t;
    }
}

// Lists that begin as another and hold no bitset of their own answer
// membership through their references. Each case is a sequence of steps on
// four lists, checked against the plain model after every step and at the
// end: the list referenced grows after the part referenced (by a term the
// referring list also holds as its own), the referring list then takes a
// bitset (a long range comes in), a union from it into a list that holds all
// of it, or all but a term that came after the part referenced.
TEST(LookaheadPool, ListsWithoutBitsetsAnswerThroughTheirReferences) {
    struct step {
        char what;  // 'a': add term to dst; 'u': unite src into dst; 'r': add a run of 20 fresh terms to dst
        int dst;
        int value;  // the term, or the source list
    };
    struct reference_case {
        const char* name;
        std::vector<step> steps;
    };
    // Every case starts with list 0 holding the terms 0..39 and list 1 begun as it.
    const std::vector<reference_case> cases = {
        {"own term the referenced list gains later, then a bitset",
         {{'a', 1, 200}, {'a', 0, 200}, {'a', 0, 201}, {'r', 2, 100}, {'u', 1, 2}, {'a', 3, 201}, {'u', 1, 3}}},
        {"union from the referring list into one holding all of it",
         {{'a', 1, 210}, {'r', 3, 0}, {'a', 3, 210}, {'u', 3, 1}, {'a', 0, 211}, {'u', 3, 1}}},
        {"union into one lacking a term gained after the part referenced",
         {{'a', 0, 220}, {'r', 3, 0}, {'a', 1, 221}, {'u', 3, 1}, {'u', 3, 0}}},
        {"a chain of references begun one from the other",
         {{'u', 2, 1}, {'a', 2, 230}, {'u', 3, 2}, {'a', 0, 230}, {'a', 3, 231}, {'a', 1, 231}, {'u', 2, 1}, {'u', 3, 2}}},
    };
    for (const reference_case& c : cases) {
        SCOPED_TRACE(c.name);
        lookahead_pool pool(300);
        reference_lists ref{pool, {}, {}, {}};
        for (int l = 0; l < 4; ++l) ref.make();
        for (int t = 0; t < 40; ++t) ref.add(0, static_cast<std::uint16_t>(t));
        std::vector<std::uint32_t> from(16, 0);
        ref.unite(1, 0, from[1 * 4 + 0]);
        int fresh = 100;
        for (const step& s : c.steps) {
            if (s.what == 'a') ref.add(s.dst, static_cast<std::uint16_t>(s.value));
            if (s.what == 'u') ref.unite(s.dst, s.value, from[static_cast<std::size_t>(s.dst * 4 + s.value)]);
            if (s.what == 'r')
                for (int k = 0; k < 20; ++k) ref.add(s.dst, static_cast<std::uint16_t>(s.value + fresh++));
            ASSERT_FALSE(HasFatalFailure());
            for (int l = 0; l < 4; ++l)
                for (int t = 0; t < 300; ++t)
                    ASSERT_EQ(pool.contains(ref.ids[l], static_cast<std::uint16_t>(t)), ref.holds(l, static_cast<std::uint16_t>(t)))
                        << "list " << l << " term " << t;
        }
        for (int l = 0; l < 4; ++l) EXPECT_EQ(pool.terms(ref.ids[l]), ref.order[l]) << "list " << l;
    }
}

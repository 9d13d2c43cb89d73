// States by kernel, closure items and the LALR(1) look-ahead lists.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lalr/automaton.h"
#include "support/run.h"
#include "test_support.h"

using namespace zelko;

namespace {

// Builds the automaton of the rule lines `gram` (gram.tmp form) and declarations `prec`.
std::unique_ptr<lr_automaton> automaton_of(const std::string& gram, const std::string& prec = "") {
    reset_run();
    test::write_file("gram.tmp", gram);
    test::write_file("prec.tmp", prec);
    auto a = make_automaton("gram.tmp", "prec.tmp");
    build_collection(*a);
    compute_look_aheads(*a);
    return a;
}

// "name name ..." of a look-ahead list.
std::string names(const lr_automaton& a, list_id id) {
    std::string out;
    for (auto t : a.look_aheads.terms(id)) out += (out.empty() ? "" : " ") + a.terminals[t]->name;
    return out;
}

// The items of state `s` as "rule.dot" in set order.
std::string items_of(const lr_automaton& a, int s) {
    std::string out;
    item_reader reader(a);
    for (const lr_item& i : reader.items(s)) {
        if (!out.empty()) out += ' ';
        out.append(std::to_string(i.rule()->number)).append(".").append(std::to_string(i.dot()));
    }
    return out;
}

const lr_item* complete_item(const lr_automaton& a, int rule) {
    for (const auto& set : a.collection)
        for (const lr_item& i : set->kernel)  // complete items are kernel items
            if (i.rule()->number == rule && i.dot() == 0) return &i;
    return nullptr;
}

// The symbols of a state's transitions, in row order.
std::string row_of(const lr_automaton& a, const item_set& set) {
    std::string out;
    for (int target : set.transits) out.append(out.empty() ? "" : " ").append(a.collection[target]->accessing->name);
    return out;
}

}  // namespace

TEST(Collection, SingleRuleGivesThreeStatesWithSharedTransitions) {
    test::scratch_dir dir;
    auto a = automaton_of("S a \n");
    ASSERT_EQ(a->collection.size(), 3u);
    EXPECT_EQ(items_of(*a, 0), "0.1 1.1");
    EXPECT_EQ(items_of(*a, 1), "0.0");
    EXPECT_EQ(items_of(*a, 2), "1.0");
    const item_set& s0 = *a->collection[0];
    closure_walk walk(*a->g);
    item_reader reader(*a);
    std::span<const lr_item> items = reader.items(s0);
    EXPECT_EQ(recorded_transits(*a, walk, s0, items).owner[1], 0);  // the closure item shares the start item's transitions
    EXPECT_EQ(row_of(*a, s0), "S a");
    EXPECT_EQ(names(*a, items[0].look_aheads), "I_REM");
    EXPECT_EQ(names(*a, items[1].look_aheads), "I_REM");
}

TEST(Collection, StartSymbolWithOnlyAnEmptyRuleGivesTwoStates) {
    test::scratch_dir dir;
    auto a = automaton_of("S EpsiloN\n");
    ASSERT_EQ(a->collection.size(), 2u);
    EXPECT_EQ(items_of(*a, 0), "0.1");
    EXPECT_EQ(items_of(*a, 1), "0.0");
    ASSERT_EQ(a->collection[0]->groups.size(), 1u);  // the virtual empty item of S
    EXPECT_EQ(names(*a, a->collection[0]->groups[0].list), "I_REM");
}

TEST(Collection, EqualKernelsAreOneStateWhoseItemCarriesBothLookAheads) {
    test::scratch_dir dir;
    auto a = automaton_of("S a A u \nS b A w \nA x \n");
    const lr_item* ax = complete_item(*a, 3);
    ASSERT_NE(ax, nullptr);
    EXPECT_EQ(names(*a, ax->look_aheads), "u w");
    int states_with_ax = 0;
    for (const auto& set : a->collection)
        for (const lr_item& i : set->kernel) states_with_ax += i.rule()->number == 3 && i.dot() == 0;
    EXPECT_EQ(states_with_ax, 1);
}

TEST(Collection, ClosureItemsInsertedAheadAreExpandedInTheSamePass) {
    test::scratch_dir dir;
    // e -> t, t -> f, f -> x: each closure step inserts behind the item being expanded.
    auto a = automaton_of("e t \nt f \nf x \nf ( e ) \n");
    EXPECT_EQ(items_of(*a, 0), "0.1 1.1 2.1 3.1 4.1");
    // Every closure item shares the transitions of the start item.
    closure_walk walk(*a->g);
    item_reader reader(*a);
    for (int owner : recorded_transits(*a, walk, *a->collection[0], reader.items(0)).owner) EXPECT_EQ(owner, 0);
}

TEST(Collection, ClosureItemsInsertedInFrontAreExpandedInTheNextPass) {
    test::scratch_dir dir;
    // B -> . A b inserts A -> . C y in front of itself; only a second pass
    // reaches C's rule.
    auto a = automaton_of("S B \nA C y \nB A b \nC c \n");
    EXPECT_EQ(items_of(*a, 0), "0.1 1.1 2.1 3.1 4.1");
}

TEST(Collection, TransitionsAreOnePerSymbolOrderedByTheirFirstKernelItem) {
    test::scratch_dir dir;
    // After a: the kernel S -> a . X, S -> a . Y b, S -> a . Y c; X's rules
    // belong to the first kernel item, Y's to the second.
    auto a = automaton_of("S a X \nS a Y b \nS a Y c \nX c \nX b d \nY b \nY EpsiloN\n");
    const item_set* after_a = nullptr;
    for (const auto& set : a->collection)
        if (!set->kernel.empty() && set->kernel[0].rule()->number == 1 && set->kernel[0].dot() == 2) after_a = set.get();
    ASSERT_NE(after_a, nullptr);
    // b is after the dot of X -> . b d and of Y -> . b: the first owner places it.
    EXPECT_EQ(row_of(*a, *after_a), "X b c Y");
    closure_walk walk(*a->g);
    item_reader reader(*a);
    item_transits recorded = recorded_transits(*a, walk, *after_a, reader.items(*after_a));
    ASSERT_EQ(recorded.by_owner.size(), 3u);
    std::string lists;
    for (const auto& list : recorded.by_owner) {
        for (const item_transit& t : list) lists += t.sym->name + std::to_string(t.rule) + " ";
        lists += "| ";
    }
    EXPECT_EQ(lists, "X1 b5 c4 | Y2 b6 | Y3 | ");
}

// After a and after b the kernels differ and the closures are equal: both
// states read one rule list, and their closure items lead to their own targets.
TEST(Collection, EqualClosuresShareOneRuleList) {
    test::scratch_dir dir;
    auto a = automaton_of("S a E \nS b E \nE x \nE ( E ) \n");
    const item_set *after_a = nullptr, *after_b = nullptr;
    for (const auto& set : a->collection) {
        if (set->accessing && set->accessing->name == "a") after_a = set.get();
        if (set->accessing && set->accessing->name == "b") after_b = set.get();
    }
    ASSERT_TRUE(after_a && after_b);
    EXPECT_EQ(items_of(*a, after_a->number), "1.2 3.1 4.1");
    EXPECT_EQ(items_of(*a, after_b->number), "2.2 3.1 4.1");
    EXPECT_EQ(after_a->closure, after_b->closure);
    // Every closure ({E} in four states, {} in the rest, the start's) is stored once,
    // each as runs of consecutive rules: E's two rules are one run.
    std::set<std::uint32_t> closures;
    std::size_t stored = 0;
    for (const auto& set : a->collection)
        if (closures.insert(set->closure).second) stored += a->closure_of(*set).size();
    EXPECT_EQ(closures.size(), a->closure_ends.size());
    EXPECT_EQ(stored, a->closure_runs.size());
    std::span<const rule_run> runs = a->closure_of(*after_a);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, 3u);
    EXPECT_EQ(runs[0].count, 2u);
    // The closure items of E reach a state through x and through (, as
    // their lists say: each goto list is the list of the kernel item it leads to.
    item_reader reader(*a);
    for (const item_set* set : {after_a, after_b})
        for (const lr_item& item : reader.items(*set)) {
            if (item.is_kernel()) continue;
            const item_set* target = nullptr;
            for (int t : set->transits)
                if (a->collection[static_cast<std::size_t>(t)]->accessing == item.next_symbol()) target = a->collection[static_cast<std::size_t>(t)].get();
            ASSERT_NE(target, nullptr);
            bool found = false;
            for (const lr_item& k : target->kernel) found |= k.at == item.at + 1 && k.look_aheads == item.goto_list;
            EXPECT_TRUE(found) << "rule " << item.rule()->number << " in state " << set->number;
        }
}

// The FOLLOW sets are read by the grammar's own steps and by the dump alone:
// without -d the automaton lets them go.
TEST(Collection, FollowSetsStayOnlyForTheDump) {
    test::scratch_dir dir;
    for (bool dump : {false, true}) {
        reset_run();
        settings.dump_items = dump;
        test::write_file("gram.tmp", "S a B \nB b \n");
        test::write_file("prec.tmp", "");
        auto a = make_automaton("gram.tmp", "prec.tmp");
        std::size_t follow_terms = 0;
        for (const symbol* s : a->g->symbols) follow_terms += s->follow.size();
        if (dump) EXPECT_GT(follow_terms, 0u);
        else EXPECT_EQ(follow_terms, 0u);
    }
    reset_run();
}

TEST(LookAheads, ListIdiomGetsTheItemsFirstSymbols) {
    test::scratch_dir dir;
    // prog : list ; list : | list item ; item : a ;
    auto a = automaton_of("prog list \nlist EpsiloN\nlist list item \nitem a \n");
    const item_set& s0 = *a->collection[0];
    const closure_group* list_group = nullptr;
    for (const closure_group& g : s0.groups)
        if (g.nonterminal->name == "list") list_group = &g;
    ASSERT_NE(list_group, nullptr);
    EXPECT_EQ(names(*a, list_group->list), "I_REM a");  // the empty rule reduces on both
}

TEST(LookAheads, FirstOfTheWholeRestAndNullableTail) {
    test::scratch_dir dir;
    // s : n o u ; n : b ; o : | y ;  FOLLOW-like look-ahead of n is FIRST(o u) = y u
    auto a = automaton_of("s n o u \nn b \no EpsiloN\no y \n");
    const lr_item* nb = complete_item(*a, 2);
    ASSERT_NE(nb, nullptr);
    EXPECT_EQ(names(*a, nb->look_aheads), "y u");
}

TEST(LookAheads, PassesStopAfterThePassThatChangesNothing) {
    test::scratch_dir dir;
    auto a = automaton_of("S C \nS B S \nB a \nC a \n");
    EXPECT_GE(a->look_ahead_passes, 2);
    const lr_item* ba = complete_item(*a, 3);
    const lr_item* ca = complete_item(*a, 4);
    ASSERT_TRUE(ba && ca);
    EXPECT_EQ(names(*a, ba->look_aheads), "a");
    EXPECT_EQ(names(*a, ca->look_aheads), "I_REM");
}

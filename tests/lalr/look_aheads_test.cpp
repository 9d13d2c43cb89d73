// The look-ahead propagation against the repeated passes written plainly: every
// list of every item, content and order, on random grammars (self-loops, empty
// rules, error), the grammar shapes and the corpus.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "grammar/grammar_file_split.h"
#include "lalr/automaton.h"
#include "support/run.h"
#include "test_support.h"

using namespace zelko;

namespace {

std::unique_ptr<lr_automaton> collection_of(const std::string& gram) {
    reset_run();
    test::write_file("gram.tmp", gram);
    test::write_file("prec.tmp", "");
    auto a = make_automaton("gram.tmp", "prec.tmp");
    build_collection(*a);
    return a;
}

// Plain passes: each list its own vector; the closure unites FIRST of what
// follows the non-terminal after the dot and, when that can vanish, the whole
// list of the item; every goto unites the whole list of its item into the
// kernel item it leads to (found here by its position in the target state);
// rounds and passes repeat until nothing changes.
class plain_passes {
public:
    explicit plain_passes(const lr_automaton& a)
        : a_(a), reader_(a), lists_(a.look_aheads.list_count()), present_(lists_.size()), group_of_(a.g->symbols.size(), -1) {
        for (std::size_t l = 0; l < lists_.size(); ++l)
            for (std::uint16_t t : a.look_aheads.terms(static_cast<list_id>(l))) add(static_cast<list_id>(l), t);
    }

    int run() {
        int passes = 0;
        for (bool changed = true; changed; ++passes) {
            changed = false;
            for (const auto& set : a_.collection) {
                for (const closure_group& g : set->groups) group_of_[static_cast<std::size_t>(g.nonterminal->number)] = g.list;
                std::span<const lr_item> items = reader_.items(*set);
                for (bool round = true; round;) {
                    round = false;
                    for (const lr_item& p : items) round |= close(p);
                    changed |= round;
                }
                for (const lr_item& p : items) {
                    list_id to = goto_of(*set, p);
                    EXPECT_EQ(p.goto_list, to) << "state " << set->number << " rule " << p.rule()->number;
                    if (to >= 0) changed |= unite(to, p.look_aheads);
                }
            }
        }
        return passes;
    }

    const std::vector<std::uint16_t>& terms(list_id l) const { return lists_[static_cast<std::size_t>(l)]; }

private:
    const lr_automaton& a_;
    item_reader reader_;
    std::vector<std::vector<std::uint16_t>> lists_;
    std::vector<std::vector<bool>> present_;
    std::vector<list_id> group_of_;  // per symbol: its closure group in the state being passed

    bool add(list_id l, std::uint16_t t) {
        std::vector<bool>& present = present_[static_cast<std::size_t>(l)];
        if (t >= present.size()) present.resize(t + 1u, false);
        if (present[t]) return false;
        present[t] = true;
        lists_[static_cast<std::size_t>(l)].push_back(t);
        return true;
    }

    list_id goto_of(const item_set& set, const lr_item& p) const {
        if (!has_transition(*a_.g, p.next_symbol())) return -1;
        for (int t : set.transits) {
            const item_set& target = *a_.collection[static_cast<std::size_t>(t)];
            if (target.accessing != p.next_symbol()) continue;
            for (const lr_item& k : target.kernel)
                if (k.at == p.at + 1) return k.look_aheads;
        }
        ADD_FAILURE() << "no kernel item for the goto of rule " << p.rule()->number << " in state " << set.number;
        return -1;
    }

    bool unite(list_id dst, list_id src) {
        bool added = false;
        std::vector<std::uint16_t> source = lists_[static_cast<std::size_t>(src)];
        for (std::uint16_t t : source) added |= add(dst, t);
        return added;
    }

    bool close(const lr_item& p) {
        const symbol* b = p.next_symbol();
        if (!b || b->kind != non_terminal) return false;
        list_id group = group_of_[static_cast<std::size_t>(b->number)];
        bool added = false;
        const prod_rule& r = *p.rule();
        for (std::size_t k = static_cast<std::size_t>(p.dot()); k < r.rhs.size(); ++k) {
            for (const symbol* f : r.rhs[k]->first)
                if (f->in_list && !is_epsilon(*a_.g, f) && f->terminal_index >= 0)
                    added |= add(group, static_cast<std::uint16_t>(f->terminal_index));
            if (r.rhs[k]->epsilon_rule < 0) return added;
        }
        return unite(group, p.look_aheads) || added;
    }
};

template <typename Terms>
std::string named(const lr_automaton& a, const Terms& terms) {
    std::string out;
    for (std::uint16_t t : terms) out += (out.empty() ? "" : " ") + a.terminals[t]->name;
    return out;
}

// Builds the automaton twice, propagates once each way, compares every item's list.
void expect_plain_lists(const std::string& gram) {
    auto plain = collection_of(gram);
    plain_passes reference(*plain);
    int plain_count = reference.run();
    auto a = collection_of(gram);
    compute_look_aheads(*a);
    EXPECT_EQ(a->look_ahead_passes, plain_count);
    ASSERT_EQ(a->collection.size(), plain->collection.size());
    item_reader my_reader(*a), their_reader(*plain);
    for (std::size_t s = 0; s < a->collection.size(); ++s) {
        const item_set& mine = *a->collection[s];
        const item_set& theirs = *plain->collection[s];
        std::span<const lr_item> my_items = my_reader.items(mine), their_items = their_reader.items(theirs);
        ASSERT_EQ(my_items.size(), their_items.size());
        for (std::size_t i = 0; i < my_items.size(); ++i)
            ASSERT_EQ(named(*a, a->look_aheads.terms(my_items[i].look_aheads)),
                      named(*plain, reference.terms(their_items[i].look_aheads)))
                << "state " << s << " item " << i << " (rule " << my_items[i].rule()->number << ", dot "
                << my_items[i].dot() << ")";
        for (std::size_t g = 0; g < mine.groups.size(); ++g)
            ASSERT_EQ(a->look_aheads.terms(mine.groups[g].list).to_vector(), reference.terms(theirs.groups[g].list));
    }
}

// "prefix" followed by the number.
std::string numbered(const char* prefix, int n) {
    std::string name(prefix);
    name.append(std::to_string(n));
    return name;
}

// One rule line of the symbols, the left side first.
std::string rule_line(const std::vector<std::string>& symbols) {
    std::string line;
    for (const std::string& s : symbols) line.append(s).append(" ");
    line.append("\n");
    return line;
}

// A random grammar in rule-line form: left and right recursion (self-loops),
// empty rules, error, shared prefixes and suffixes.
std::string random_grammar(std::mt19937& random) {
    int non_terminals = 2 + static_cast<int>(random() % 7);
    int terminals = 1 + static_cast<int>(random() % 6);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto symbol = [&]() -> std::string {
        int roll = pick(20);
        if (roll == 0) return "error";
        if (roll < 10) return numbered("N", pick(non_terminals));
        return numbered("t", pick(terminals));
    };
    std::string gram;
    for (int n = 0; n < non_terminals; ++n) {
        int alternatives = 1 + pick(4);
        bool empty_rule = false;
        std::string lhs = numbered("N", n);
        for (int k = 0; k < alternatives; ++k) {
            int length = pick(5);
            if (length == 0 && n > 0 && !empty_rule) {
                gram += rule_line({lhs, "EpsiloN"});
                empty_rule = true;
                continue;
            }
            std::vector<std::string> line{lhs};
            int shape = pick(4);
            if (shape == 0) line.push_back(lhs);  // left recursion
            for (int i = 0; i < std::max(length, 1); ++i) line.push_back(symbol());
            if (shape == 1) line.push_back(lhs);  // right recursion
            gram += rule_line(line);
        }
    }
    return gram;
}

TEST(LookAheadPropagation, RandomGrammarsGetThePlainPassesLists) {
    test::scratch_dir dir;
    std::mt19937 random(14);
    for (int round = 0; round < 400; ++round) {
        std::string gram = random_grammar(random);
        SCOPED_TRACE(gram);
        expect_plain_lists(gram);
        if (HasFatalFailure()) return;
    }
}

// The shapes where lists are long and many items share their sources.
TEST(LookAheadPropagation, ShapesGetThePlainPassesLists) {
    test::scratch_dir dir;
    const int n = 12;
    std::string operators, layered, alternatives = rule_line({"list", "list", "item"}) + rule_line({"list", "item"});
    std::string nullable = rule_line({"top", "n1", "end"});
    for (int i = 1; i <= n; ++i) {
        std::string o = numbered("o", i), e = numbered("e", i), next = i < n ? numbered("e", i + 1) : "atom";
        operators += rule_line({"e", "e", o, "e"});
        layered += rule_line({e, e, o, next}) + rule_line({e, next});
        alternatives += rule_line({"item", numbered("T", i)});
        nullable += rule_line({numbered("n", i), i < n ? numbered("n", i + 1) : "EpsiloN"});
        nullable += rule_line({numbered("n", i), "a"});
    }
    // Two rules of one long common prefix: their items share states all along,
    // and tell apart only by where they began.
    std::vector<std::string> x{"x", "p"}, y{"y", "p"};
    for (int i = 0; i < 200; ++i) {
        x.push_back(numbered("t", i));
        y.push_back(numbered("t", i));
    }
    y.push_back("q");
    std::string twins = rule_line({"s", "x"}) + rule_line({"s", "y"}) + rule_line(x) + rule_line(y);
    operators += rule_line({"e", "lp", "e", "rp"}) + rule_line({"e", "x"});
    layered += rule_line({"atom", "lp", "e1", "rp"}) + rule_line({"atom", "x"});
    for (const std::string& gram : {operators, layered, alternatives, nullable, twins}) {
        SCOPED_TRACE(gram);
        expect_plain_lists(gram);
    }
}

TEST(LookAheadPropagation, CorpusGetsThePlainPassesLists) {
    for (const char* name : {"calc", "json", "awk", "sqlite2", "go", "pcc-c", "php", "bash", "ruby", "mysql",
                             "postgresql"}) {
        SCOPED_TRACE(name);
        std::string path = test::corpus_grammar(std::string(name) + ".zy");
        if (path.empty()) continue;
        test::split_grammar split = test::split_grammar_file(path);
        test::scratch_dir dir;
        expect_plain_lists(split.gram_lines);
    }
}

// Kernel items whose sources share one list in every predecessor hold one list:
// after `e o_k e`, the items `e -> e . o_j e` of all j share theirs.
TEST(LookAheadPropagation, KernelItemsFedByOneListShareIt) {
    test::scratch_dir dir;
    auto a = collection_of("e e o1 e \ne e o2 e \ne e o3 e \ne x \n");
    compute_look_aheads(*a);
    bool seen = false;
    for (const auto& set : a->collection) {
        std::set<list_id> kernel_lists;
        int kernels = 0;
        for (const lr_item& item : set->kernel)
            if (item.dot() == 2) {
                ++kernels;
                kernel_lists.insert(item.look_aheads);
            }
        if (kernels < 3) continue;
        seen = true;
        EXPECT_EQ(kernel_lists.size(), 1u) << "state " << set->number;
    }
    EXPECT_TRUE(seen);
}

}  // namespace

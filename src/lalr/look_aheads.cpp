// LALR(1) look-aheads by passes: inside each state the closure generates
// look-aheads (FIRST of what follows the non-terminal after the dot, and the
// item's own list when that can vanish), the goto hands every item's list on to
// the item it leads to; passes repeat until nothing changes.
//
// Design note "incremental unions": lists only grow, so uniting a source into
// a destination a second time can add only what the source gained since the
// first time. Each closure and goto edge remembers how much of its source it
// has already handed on; the order of every union is the order of the plain
// repeated walks, so the lists come out identical, in the same order.
#include <algorithm>
#include <unordered_map>

#include "lalr/automaton.h"
#include "support/run.h"

namespace zelko {
namespace {

// What the closure adds for an item A -> alpha . B beta besides the item's own
// list: FIRST(beta) in walk order, and whether beta can vanish.
struct generated_part {
    std::vector<std::uint16_t> terms;
    bool nullable = true;
};

class generated_parts {
public:
    explicit generated_parts(const grammar& g) {
        for (const prod_rule* r : g.prod_rules) {
            base_.push_back(static_cast<int>(parts_.size()));
            for (std::size_t d = 1; d <= r->rhs.size(); ++d) parts_.push_back(walk_after(g, *r, d));
        }
    }
    const generated_part& at(const prod_rule& r, int dot) const { return parts_[base_[r.number] + dot - 1]; }

private:
    std::vector<int> base_;
    std::vector<generated_part> parts_;

    static generated_part walk_after(const grammar& g, const prod_rule& r, std::size_t dot) {
        generated_part part;
        if (r.rhs[dot - 1]->kind != non_terminal) return part;
        std::vector<bool> seen;
        for (std::size_t k = dot; k < r.rhs.size(); ++k) {
            const symbol* y = r.rhs[k];
            for (const symbol* f : y->first) {
                if (!f->in_list || is_epsilon(g, f) || f->terminal_index < 0) continue;
                std::size_t t = static_cast<std::size_t>(f->terminal_index);
                if (t >= seen.size()) seen.resize(t + 1, false);
                if (seen[t]) continue;
                seen[t] = true;
                part.terms.push_back(static_cast<std::uint16_t>(t));
            }
            if (y->epsilon_rule < 0) {
                part.nullable = false;
                return part;
            }
        }
        return part;
    }
};

// Design note "kernel lists shared by class": a kernel item receives one
// union per predecessor state, from the item of that state it advances, and
// nothing else; the closure writes only closure groups. Kernel items whose
// states have the same predecessors, and whose sources in each predecessor
// are one list or lists shared in the same way, therefore receive the same
// unions in the same goto walks, with no read of them in between, and hold
// equal lists at every moment: they can hold one. The classes are the
// coarsest such partition (refined from "same predecessors" until stable).
// A state that is its own predecessor is left out: its walk reads its own
// kernel lists between the unions into them. The lists no item holds any
// more are dropped.
class kernel_list_sharing {
public:
    explicit kernel_list_sharing(lr_automaton& a) : a_(a), class_of_(a.look_aheads.list_count(), -1) {}

    void share() {
        collect_in_edges();
        int classes = refine(initial_classes());
        release_in_edges();
        remap(classes);
    }

private:
    struct signature_hash {
        std::size_t operator()(const std::vector<int>& v) const {
            std::uint64_t h = v.size();
            for (int x : v) h = (h ^ static_cast<std::uint32_t>(x)) * 0x9e3779b97f4a7c15ull;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };
    using signature_map = std::unordered_map<std::vector<int>, int, signature_hash>;

    lr_automaton& a_;
    std::vector<int> class_of_;  // per list: class of a kernel list (>= 0), -1 for the other lists
    std::vector<int> in_begin_;  // per list: its first in-edge; one more at the end
    std::vector<list_id> in_source_;  // per in-edge: the list united into the kernel list, by state order
    std::vector<int> state_of_;       // per list: the state whose item or group holds it
    std::vector<list_id> leads_to_;   // per kernel list: the kernel list its item's goto unites it into, or -1
    std::vector<list_id> kernel_lists_;  // in state order, then set order

    // The unions into each kernel list, by predecessor state in state order
    // (each list still belongs to one state: the source's state is the
    // predecessor). A state's unions are those into the kernel items of its
    // targets, each from the item one position before it: a kernel item, or
    // a closure item (dot at 1), whose list is its left side's group.
    void collect_in_edges() {
        std::size_t lists = class_of_.size();
        state_of_.assign(lists, -1);
        leads_to_.assign(lists, -1);
        in_begin_.assign(lists + 1, 0);
        for (const auto& set : a_.collection) {
            for (const lr_item& item : set->kernel) {
                state_of_[static_cast<std::size_t>(item.look_aheads)] = set->number;
                leads_to_[static_cast<std::size_t>(item.look_aheads)] = item.goto_list;
            }
            for (const closure_group& g : set->groups) state_of_[static_cast<std::size_t>(g.list)] = set->number;
            for (int t : set->transits)
                for (const lr_item& k : a_.collection[static_cast<std::size_t>(t)]->kernel)
                    ++in_begin_[static_cast<std::size_t>(k.look_aheads) + 1];
        }
        for (std::size_t l = 0; l < lists; ++l) in_begin_[l + 1] += in_begin_[l];
        in_source_.resize(static_cast<std::size_t>(in_begin_[lists]));
        std::vector<int> at(in_begin_.begin(), in_begin_.end() - 1);
        std::vector<list_id> kernel_at(a_.positions.size(), -1), group_of(a_.g->symbols.size(), -1);
        for (const auto& set : a_.collection) {
            for (const lr_item& item : set->kernel)
                kernel_at[static_cast<std::size_t>(item.at - a_.positions.data())] = item.look_aheads;
            for (const closure_group& g : set->groups) group_of[static_cast<std::size_t>(g.nonterminal->number)] = g.list;
            for (int t : set->transits)
                for (const lr_item& k : a_.collection[static_cast<std::size_t>(t)]->kernel) {
                    const item_position* from = k.at - 1;
                    list_id source = from->dot == 1 && from->rule->number != 0
                                         ? group_of[static_cast<std::size_t>(from->rule->lhs->number)]
                                         : kernel_at[static_cast<std::size_t>(from - a_.positions.data())];
                    in_source_[static_cast<std::size_t>(at[static_cast<std::size_t>(k.look_aheads)]++)] = source;
                }
        }
    }

    // The renumbering needs only the classes: the edges go before its new arrays come.
    void release_in_edges() {
        std::vector<int>().swap(in_begin_);
        std::vector<list_id>().swap(in_source_);
        std::vector<int>().swap(state_of_);
        std::vector<list_id>().swap(leads_to_);
    }

    std::span<const list_id> in_sources(list_id l) const {
        auto b = static_cast<std::size_t>(in_begin_[static_cast<std::size_t>(l)]);
        auto e = static_cast<std::size_t>(in_begin_[static_cast<std::size_t>(l) + 1]);
        return std::span<const list_id>(in_source_).subspan(b, e - b);
    }

    // One class per set of predecessor states; a state without predecessors
    // (the start) or among its own predecessors gives each kernel item its own.
    int initial_classes() {
        signature_map by_predecessors;
        std::vector<int> preds;
        int classes = 0;
        for (const auto& set : a_.collection) {
            std::size_t first = kernel_lists_.size();
            for (const lr_item& item : set->kernel) kernel_lists_.push_back(item.look_aheads);
            if (first == kernel_lists_.size()) continue;
            preds.clear();
            for (list_id src : in_sources(kernel_lists_[first])) preds.push_back(state_of_[static_cast<std::size_t>(src)]);
            bool alone = preds.empty() || std::binary_search(preds.begin(), preds.end(), set->number);
            int shared = -1;
            if (!alone) {
                auto [it, fresh] = by_predecessors.try_emplace(preds, classes);
                if (fresh) ++classes;
                shared = it->second;
            }
            for (std::size_t k = first; k < kernel_lists_.size(); ++k)
                class_of_[static_cast<std::size_t>(kernel_lists_[k])] = alone ? classes++ : shared;
        }
        return classes;
    }

    // Splits classes until every class is stable: its members' sources lie
    // in one class at each predecessor. The members of a class stand side by
    // side in `order`; a class is examined again only when the source of one
    // of its members moved to another class. Returns the number of classes.
    int refine(int classes) {
        std::vector<int> first(static_cast<std::size_t>(classes) + 1, 0), last;
        for (list_id l : kernel_lists_) ++first[static_cast<std::size_t>(class_of_[static_cast<std::size_t>(l)]) + 1];
        for (int c = 0; c < classes; ++c) first[static_cast<std::size_t>(c) + 1] += first[static_cast<std::size_t>(c)];
        last.assign(first.begin() + 1, first.end());
        first.pop_back();
        std::vector<list_id> order(kernel_lists_.size());
        {
            std::vector<int> at(first);
            for (list_id l : kernel_lists_) order[static_cast<std::size_t>(at[static_cast<std::size_t>(class_of_[static_cast<std::size_t>(l)])]++)] = l;
        }
        std::vector<int> work;
        std::vector<bool> waiting(static_cast<std::size_t>(classes), false);
        auto wait = [&](int c) {
            if (waiting[static_cast<std::size_t>(c)] || last[static_cast<std::size_t>(c)] - first[static_cast<std::size_t>(c)] < 2) return;
            waiting[static_cast<std::size_t>(c)] = true;
            work.push_back(c);
        };
        for (int c = 0; c < classes; ++c) wait(c);
        // Signatures of one class side by side in one buffer, looked up by their index.
        std::vector<int> signatures;
        std::vector<std::size_t> begins;
        auto signature = [&](std::size_t i) {
            return std::span<const int>(signatures).subspan(begins[i], begins[i + 1] - begins[i]);
        };
        auto hash = [&](std::size_t i) {
            std::uint64_t h = 0;
            for (int x : signature(i)) h = (h ^ static_cast<std::uint32_t>(x)) * 0x9e3779b97f4a7c15ull;
            return static_cast<std::size_t>(h ^ (h >> 29));
        };
        auto equal = [&](std::size_t i, std::size_t j) {
            std::span<const int> x = signature(i), y = signature(j);
            return std::equal(x.begin(), x.end(), y.begin(), y.end());
        };
        std::vector<int> part;
        std::vector<list_id> sorted;
        while (!work.empty()) {
            int c = work.back();
            work.pop_back();
            waiting[static_cast<std::size_t>(c)] = false;
            auto b = static_cast<std::size_t>(first[static_cast<std::size_t>(c)]);
            auto e = static_cast<std::size_t>(last[static_cast<std::size_t>(c)]);
            std::unordered_map<std::size_t, int, decltype(hash), decltype(equal)> by_signature(16, hash, equal);
            signatures.clear();
            begins.assign(1, 0);
            part.clear();
            for (std::size_t k = b; k < e; ++k) {
                auto l = static_cast<std::size_t>(order[k]);
                for (int x = in_begin_[l]; x < in_begin_[l + 1]; ++x) {
                    auto src = static_cast<std::size_t>(in_source_[static_cast<std::size_t>(x)]);
                    signatures.push_back(class_of_[src] >= 0 ? class_of_[src] : -1 - static_cast<int>(src));
                }
                begins.push_back(signatures.size());
                auto [it, fresh] = by_signature.try_emplace(begins.size() - 2, static_cast<int>(by_signature.size()));
                if (!fresh) {
                    signatures.resize(begins[begins.size() - 2]);
                    begins.pop_back();
                }
                part.push_back(it->second);
            }
            int parts = static_cast<int>(by_signature.size());
            if (parts == 1) continue;
            // The parts side by side in the order they were met; the first keeps the number.
            std::vector<int> part_first(static_cast<std::size_t>(parts) + 1, 0);
            for (int p : part) ++part_first[static_cast<std::size_t>(p) + 1];
            for (int p = 0; p < parts; ++p) part_first[static_cast<std::size_t>(p) + 1] += part_first[static_cast<std::size_t>(p)];
            sorted.assign(e - b, -1);
            std::vector<int> at(part_first.begin(), part_first.end() - 1);
            for (std::size_t k = b; k < e; ++k) sorted[static_cast<std::size_t>(at[static_cast<std::size_t>(part[k - b])]++)] = order[k];
            std::copy(sorted.begin(), sorted.end(), order.begin() + static_cast<std::ptrdiff_t>(b));
            last[static_cast<std::size_t>(c)] = static_cast<int>(b) + part_first[1];
            for (int p = 1; p < parts; ++p) {
                int fresh_class = classes++;
                first.push_back(static_cast<int>(b) + part_first[static_cast<std::size_t>(p)]);
                last.push_back(static_cast<int>(b) + part_first[static_cast<std::size_t>(p) + 1]);
                waiting.push_back(false);
                for (int k = first.back(); k < last.back(); ++k)
                    class_of_[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = fresh_class;
            }
            // The lists these moved lists are united into may split now.
            for (std::size_t k = b + static_cast<std::size_t>(part_first[1]); k < e; ++k) {
                list_id into = leads_to_[static_cast<std::size_t>(order[k])];
                if (into >= 0) wait(class_of_[static_cast<std::size_t>(into)]);
            }
        }
        return classes;
    }

    // Every kernel item takes its class's first list, and so does every goto.
    void remap(int classes) {
        std::vector<list_id> first(static_cast<std::size_t>(classes), -1);
        for (list_id l : kernel_lists_) {
            list_id& f = first[static_cast<std::size_t>(class_of_[static_cast<std::size_t>(l)])];
            if (f < 0) f = l;
        }
        // The lists left (each class's first, every group) keep their order, without gaps.
        std::vector<list_id> kept(class_of_.size(), -1);
        for (list_id f : first) kept[static_cast<std::size_t>(f)] = 0;
        for (const auto& set : a_.collection)
            for (const closure_group& g : set->groups) kept[static_cast<std::size_t>(g.list)] = 0;
        list_id next = 0;
        for (list_id& k : kept)
            if (k == 0) k = next++;
        a_.look_aheads.keep(kept);
        auto shared = [&](list_id l) {
            auto i = static_cast<std::size_t>(l);
            return kept[static_cast<std::size_t>(class_of_[i] >= 0 ? first[static_cast<std::size_t>(class_of_[i])] : l)];
        };
        for (const auto& set : a_.collection) {
            for (lr_item& item : set->kernel) {
                item.look_aheads = shared(item.look_aheads);
                if (item.goto_list >= 0) item.goto_list = shared(item.goto_list);
            }
            for (closure_group& g : set->groups) g.list = kept[static_cast<std::size_t>(g.list)];
        }
    }
};

// Progress of the unions. A closure union is remembered per item that has
// one (the rest of its rule can vanish). A goto union is remembered per source
// (a kernel item or a closure group of the state): every goto of one source
// runs in the same walk of its state, and the source does not change during
// that walk (only a state that is its own predecessor writes its own kernel
// lists, and each of those is the source of one item), so all of them have
// handed on the same part of it.
class look_ahead_passes {
public:
    explicit look_ahead_passes(lr_automaton& a)
        : a_(a), parts_(*a.g), reader_(a), group_of_(a.g->symbols.size(), -1),
          last_union_(a.look_aheads.list_count()) {
        std::size_t steps = 0, sources = 0;
        for (const auto& set : a.collection) {
            step_base_.push_back(steps);
            source_base_.push_back(sources);
            for (const lr_item& item : set->kernel) steps += hands_on_own_list(item);
            for (rule_cursor c(a.closure_of(*set)); !c.done(); c.next())
                steps += hands_on_own_list({a.position(*a.g->prod_rules[c.rule()], 1), -1});
            sources += set->kernel.size() + set->groups.size();
        }
        step_base_.push_back(steps);
        closure_done_.assign(steps, 0);
        goto_done_.assign(sources, 0);
        generated_done_.resize(a.collection.size(), false);
        kernel_terms_seen_.resize(a.collection.size(), 0);
    }

    int run() {
        int passes = 0;
        bool changed = true;
        while (changed) {
            changed = false;
            ++passes;
            for (std::size_t s = 0; s < a_.collection.size(); ++s) changed |= pass_over_state(s);
        }
        return passes;
    }

private:
    struct union_mark {
        std::uint32_t walk = 0;
        list_id source = -1;
    };

    lr_automaton& a_;
    generated_parts parts_;
    item_reader reader_;
    std::vector<std::size_t> step_base_, source_base_;  // per state (and one more): its first closure step, its first source
    struct closure_step {
        list_id group;
        list_id source;
    };
    std::vector<closure_step> steps_;  // of the state being passed, in set order
    std::vector<std::uint32_t> closure_done_;  // per item that hands its own list on in the closure, in set order
    std::vector<std::uint32_t> goto_done_;              // per source: kernel items in set order, then groups
    std::vector<std::uint32_t> walk_from_;              // the sources' progress when the goto walk began
    std::vector<bool> generated_done_;  // per state: the FIRST parts were united in its first round
    std::vector<std::size_t> kernel_terms_seen_;  // per state: its kernel lists' terms when its last pass began
    std::vector<int> group_of_;         // per symbol: index of its closure group in the state being passed
    std::vector<union_mark> last_union_;  // per list: the last goto union into it (to skip repeats in a walk)
    std::uint32_t walk_ = 0;

    // A state whose kernel lists gained nothing since its last pass began
    // would change nothing: its groups are written only by its own closure,
    // which stopped when nothing changed, and every source has handed on all
    // it held when its goto walk began. Lists only grow, so equal sums mean
    // equal lists.
    bool pass_over_state(std::size_t s) {
        item_set& set = *a_.collection[s];
        std::size_t terms = 0;
        for (const lr_item& item : set.kernel) terms += a_.look_aheads.size(item.look_aheads);
        if (generated_done_[s] && terms == kernel_terms_seen_[s]) return false;
        kernel_terms_seen_[s] = terms;
        for (std::size_t g = 0; g < set.groups.size(); ++g) group_of_[set.groups[g].nonterminal->number] = static_cast<int>(g);
        std::span<const lr_item> items = reader_.items(set);
        bool changed = close_state(s, set, items);
        return walk_gotos(s, set, items) || changed;
    }

    // A -> alpha . B beta with beta able to vanish hands its own list on to B's group.
    bool hands_on_own_list(const lr_item& p) const {
        const symbol* b = p.next_symbol();
        return b && b->kind == non_terminal && parts_.at(*p.rule(), p.dot()).nullable;
    }

    // Rounds over the items in set order until nothing changes. FIRST of the
    // rest is united in the state's first round only, so every later round
    // is the unions of the items that hand their own list on (the steps), in
    // the same order.
    bool close_state(std::size_t s, const item_set& set, std::span<const lr_item> items) {
        std::uint32_t* done = &closure_done_[step_base_[s]];
        std::size_t step_count = step_base_[s + 1] - step_base_[s];
        bool first_round = !generated_done_[s];
        generated_done_[s] = true;
        if (!first_round && step_count == 0) return false;
        steps_.clear();
        bool round_changed = false;
        for (const lr_item& p : items) {
            const symbol* b = p.next_symbol();
            if (!b || b->kind != non_terminal) continue;
            list_id group = set.groups[static_cast<std::size_t>(group_of_[b->number])].list;
            const generated_part& part = parts_.at(*p.rule(), p.dot());
            if (first_round) round_changed |= a_.look_aheads.unite(group, part.terms);
            if (!part.nullable) continue;
            round_changed |= a_.look_aheads.unite_from(group, p.look_aheads, done[steps_.size()]);
            steps_.push_back({group, p.look_aheads});
        }
        bool changed = round_changed;
        while (round_changed) {
            round_changed = false;
            for (std::size_t k = 0; k < steps_.size(); ++k)
                round_changed |= a_.look_aheads.unite_from(steps_[k].group, steps_[k].source, done[k]);
            changed |= round_changed;
        }
        return changed;
    }

    // Every item hands its list on to the item it leads to, in set order.
    bool walk_gotos(std::size_t s, const item_set& set, std::span<const lr_item> items) {
        std::uint32_t* done = &goto_done_[source_base_[s]];
        std::size_t kernel_count = set.kernel.size();
        walk_from_.assign(done, done + kernel_count + set.groups.size());
        ++walk_;
        bool changed = false;
        std::size_t kernel = 0;
        for (const lr_item& p : items) {
            std::size_t source = p.is_kernel() ? kernel++
                                               : kernel_count + static_cast<std::size_t>(group_of_[p.rule()->lhs->number]);
            if (p.goto_list < 0) continue;
            union_mark& last = last_union_[static_cast<std::size_t>(p.goto_list)];
            if (last.walk == walk_ && last.source == p.look_aheads) continue;  // the same union again
            last = {walk_, p.look_aheads};
            std::uint32_t from = walk_from_[source];
            changed |= a_.look_aheads.unite_from(p.goto_list, p.look_aheads, from);
            done[source] = from;
        }
        return changed;
    }
};

}  // namespace

void compute_look_aheads(lr_automaton& automaton) {
    if (settings.verbose) say("[ZELKO] Propagate look ahead symbols...\n");
    kernel_list_sharing(automaton).share();
    automaton.look_ahead_passes = look_ahead_passes(automaton).run();
}

}  // namespace zelko

/*
 * Turns a finished automaton into a readable text report on an open stream. The conflict lines go
 * first, then one pass over the grammar prints rules and symbols, and a pass over the states
 * prints items with their look-aheads and transitions. The small list printers each end their own
 * line, and the larger printers are built on them. The automaton is only read, and the stream is
 * left open for the caller.
 */
#include "codegen/dump.h"

#include "support/run.h"
#include "support/safe_file.h"

namespace zelko {
namespace {

// Keeps a reference to the automaton and a borrowed stream, so both must outlive the writer.
class dump_writer {
public:
    dump_writer(std::FILE* f, const lr_automaton& a) : f_(f), a_(a) {}

    void write() {
        std::fputs("\n\n", f_);
        dump_grammar();
        dump_collection();
    }

private:
    std::FILE* f_;
    const lr_automaton& a_;

    void short_symbol(const symbol& s) { std::fprintf(f_, "%s ", s.name.c_str()); }

    // A template because the symbol sets and a rule's right side may be different containers; an
    // element has to be a non-null symbol pointer. An empty range still ends the line.
    template <typename Range>
    void short_list(const Range& symbols) {
        for (const symbol* s : symbols) short_symbol(*s);
        std::fputs("\n", f_);
    }

    // The ids in a look-ahead list index the automaton's `terminals`, not the grammar's `symbols`.
    void terminal_list(list_id id) {
        for (std::uint16_t t : a_.look_aheads.terms(id)) short_symbol(*a_.terminals[t]);
        std::fputs("\n", f_);
    }

    void long_symbol(const symbol& s) {
        // `assoc` indexes the four letters, so it must stay within 0 to 3: 0 prints N, 1 prints L,
        // 3 prints A. A new associativity needs a letter here.
        std::fprintf(f_, "%s %d p%d %c \n", s.name.c_str(), s.number, s.prec, "NLRA"[s.assoc]);
        std::fputs("      first: ", f_);
        short_list(s.first);
        std::fputs("\n", f_);
        std::fputs("      follow: ", f_);
        short_list(s.follow);
        std::fputs("\n", f_);
        std::fputs("      epsilon_symbols: \n", f_);
        for (const epsilon_pair& p : s.epsilon_symbols) {
            std::fputs("         ", f_);
            std::fputs("   symbol: ", f_);
            short_symbol(*p.key);
            std::fputs("   nu: ", f_);
            short_list(*p.nu);
            std::fputs("\n", f_);
        }
        std::fputs("\n", f_);
    }

    void dump_rule(const prod_rule& r) {
        std::fprintf(f_, "   (%d) ", r.number);
        short_symbol(*r.lhs);
        std::fputs(" -> ", f_);
        short_list(r.rhs);
    }

    void dump_grammar() {
        const grammar& g = *a_.g;
        std::fputs("______  Production rules ________________________\n", f_);
        for (const prod_rule* r : g.prod_rules) dump_rule(*r);
        std::fputs("-------------------------------------------------\n", f_);
        std::fputs("======  Symbols  ================================\n", f_);
        for (const symbol* s : g.symbols) {
            long_symbol(*s);
            std::fputs("\n", f_);
        }
        std::fputs("\n", f_);
        std::fputs("=================================================\n", f_);
    }

    void dump_item(const lr_item& item, const std::vector<item_transit>& transits) {
        dump_rule(*item.rule());
        std::fprintf(f_, "      Dot at: %d \n", item.dot());
        // A kernel item owns its list; a closure item shows its group's list.
        std::fputs("      look_aheads: ", f_);
        // Both headings are printed for every item, but just one gets the list: a kernel item
        // fills the first and leaves the second blank, a closure item the reverse.
        if (item.is_kernel()) terminal_list(item.look_aheads);
        else std::fputs("\n", f_);
        std::fputs("      spontaneous: ", f_);
        if (item.is_kernel()) std::fputs("\n", f_);
        else terminal_list(item.look_aheads);
        std::fputs("      transit: \n", f_);
        for (const item_transit& t : transits) {
            std::fprintf(f_, "<%s, %d, %d> ", t.sym->name.c_str(), t.target_state, t.rule);
            std::fputs(" ", f_);
        }
        std::fputs("\n", f_);
        std::fputs("\n", f_);
    }

    void dump_collection() {
        // The number printed is the count of states (item sets), not of single items.
        std::fprintf(f_, "\n***** TOTAL ITEM: %d ******\n", static_cast<int>(a_.collection.size()));
        closure_walk walk(*a_.g);
        item_reader reader(a_);
        for (const auto& set : a_.collection) {
            std::fprintf(f_, "[I %d] ................................\n", set->number);
            std::span<const lr_item> items = reader.items(*set);
            item_transits transits = recorded_transits(a_, walk, *set, items);
            // `owner` runs parallel to `items`: entry i picks the transition list for item i, so
            // both must come from the same set.
            for (std::size_t i = 0; i < items.size(); ++i)
                dump_item(items[i], transits.by_owner[static_cast<std::size_t>(transits.owner[i])]);
        }
        std::fputs("\n***** End of Item list *****\n", f_);
    }
};

void write_conflict_lines(std::FILE* dump, const lr_automaton& automaton, const action_table& table) {
    const grammar& g = *automaton.g;
    for (const conflict& c : table.conflicts) {
        // Other kinds of conflict are left out of the dump.
        if (c.kind != conflict_kind::shift_reduce) continue;
        std::fprintf(dump, "[ZELKO] Warning: Shift/Reduce conflit at %d for: %s", c.state,
                     g.symbols[static_cast<std::size_t>(c.symbol)]->name.c_str());
        // Any decision other than shift or error is reported as a reduction.
        std::fputs(c.decision == conflict_decision::shift   ? " => SHIFT\n"
                   : c.decision == conflict_decision::error ? " => ERROR\n"
                                                            : " => REDUCE\n",
                   dump);
    }
}

}  // namespace

// Written under a new name until the run succeeds; null when it cannot be created.
std::FILE* open_dump(bool dump_items) { return dump_items ? create_output(dump_name, "w").release() : nullptr; }

// `dump` must not be null, though `open_dump` can return null, so callers check first. Conflict
// lines precede the report, whose leading newlines set it apart.
void write_dump(std::FILE* dump, const lr_automaton& automaton, const action_table& table) {
    write_conflict_lines(dump, automaton, table);
    if (settings.verbose) say("[ZELKO] creating dump file '%s' for parsing table...\n", dump_name);
    dump_writer(dump, automaton).write();
}

}  // namespace zelko

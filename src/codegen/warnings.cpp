/*
 * Reports grammar problems to standard error in one pass: misspelled names, symbols that derive
 * nothing or cannot be reached, conflict totals, then rules no state reduces. The writer takes the
 * useless parts from the grammar once, when it is built, and the later checks read that result
 * along with the finished action table. The table's conflict counts and reduced-rule flags must
 * therefore be final before the call. The rule formatter is also open to other callers.
 */
#include "codegen/warnings.h"

#include <algorithm>

#include "support/run.h"

namespace zelko {
namespace {

bool starts_like_identifier(const std::string& name) {
    // An empty name becomes '\0', which fails every test below, so it counts as no identifier and
    // is printed as ''.
    char c = name.empty() ? '\0' : name[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

// Texts are built by appending: gcc 12 at -O3 flags some concatenations falsely.
void append_symbol(std::string& out, const symbol& s) {
    // Only the first character decides: + comes out as '+', while a+b stays bare.
    bool quote = !starts_like_identifier(s.name);
    if (quote) out += '\'';
    out += s.name;
    if (quote) out += '\'';
}

class warning_writer {
public:
    // Members are initialised in declaration order, so g_ is already bound when find_useless_parts
    // reads it. The automaton and table are held by reference and must outlive the writer.
    warning_writer(const lr_automaton& a, const action_table& t)
        : g_(*a.g), table_(t), file_(state.grammar_name), useless_(find_useless_parts(g_)) {}

    void write() {
        for (const auto& m : useless_.misspellings)
            at(m.line, "warning", m.terminal->name + " has no rule, so it is a terminal; did you mean " +
                                      m.meant->name + "?");
        const symbol* start = start_symbol(g_);
        for (const symbol* s : useless_.no_sentence) {
            if (s == start)
                at(first_line(*s), "warning",
                   "start symbol " + s->name + " derives no sentence, so the parser accepts no input");
            else
                at(first_line(*s), "warning", "nonterminal " + s->name + " derives no sentence");
        }
        for (const symbol* s : useless_.unreachable) {
            at(first_line(*s), "warning",
               "nonterminal " + s->name + " cannot be reached from the start symbol " + start->name);
            // The notes give each rule its own line, since the warning above points only at the
            // first one.
            for (const prod_rule* r : s->prod_rules) at(r->line, "note", "unreachable rule: " + rule_text(g_, *r));
        }
        write_conflict_summary();
        write_unreduced_rules();
    }

private:
    const grammar& g_;
    const action_table& table_;
    const std::string& file_;
    useless_parts useless_;

    // A line of 0 means no position: the prefix is then the file name alone, as for the conflict
    // totals or a symbol without rules.
    void at(int line, const char* kind, const std::string& text) {
        if (line > 0) diagnose("%s:%d: %s: %s\n", file_.c_str(), line, kind, text.c_str());
        else diagnose("%s: %s: %s\n", file_.c_str(), kind, text.c_str());
    }

    // A non-terminal stands where its first rule does.
    static int first_line(const symbol& s) { return s.prod_rules.empty() ? 0 : s.prod_rules.front()->line; }

    // A kind that "%expect" checks has come out as expected (the run stops
    // before the warnings otherwise): it is not reported.
    void write_conflict_summary() {
        bool sr_checked = g_.expected_shift_reduce >= 0;
        // An expected shift/reduce count silences both kinds, an expected reduce/reduce count only
        // its own. With -1 and 1, three shift/reduce conflicts are still reported.
        bool rr_checked = sr_checked || g_.expected_reduce_reduce >= 0;
        int sr = sr_checked ? 0 : table_.shift_reduce_count, rr = rr_checked ? 0 : table_.reduce_reduce_count;
        if (sr > 0) at(0, "warning", std::to_string(sr) + (sr == 1 ? " shift/reduce conflict" : " shift/reduce conflicts"));
        if (rr > 0)
            at(0, "warning", std::to_string(rr) + (rr == 1 ? " reduce/reduce conflict" : " reduce/reduce conflicts"));
        if ((sr > 0 || rr > 0) && !settings.explain_conflicts)
            diagnose("zelko: note: run with -c to see an example of each conflict\n");
    }

    // Rules with the error symbol are reduced by the error recovery, not by
    // table entries.
    bool uses_error_symbol(const prod_rule& r) const {
        return g_.error_symbol && std::find(r.rhs.begin(), r.rhs.end(), g_.error_symbol) != r.rhs.end();
    }

    // Rules that could take part in a parse but that no state reduces.
    void write_unreduced_rules() {
        for (const prod_rule* r : g_.prod_rules) {
            // The rule's number, not its place in this loop, indexes both flag arrays; rule 0 is
            // never reported.
            std::size_t n = static_cast<std::size_t>(r->number);
            if (n == 0 || table_.rule_reduced[n] || !useless_.rule_useful[n] || uses_error_symbol(*r)) continue;
            at(r->line, "warning", "rule never reduced because of conflicts: " + rule_text(g_, *r));
        }
    }
};

}  // namespace

std::string rule_text(const grammar& g, const prod_rule& rule) {
    std::string out = rule.lhs->name + " :";
    for (const symbol* x : rule.rhs) {
        // Epsilon is left out, so an empty rule for opt reads "opt :".
        if (is_epsilon(g, x)) continue;
        out += ' ';
        append_symbol(out, *x);
    }
    return out;
}

void write_grammar_warnings(const lr_automaton& automaton, const action_table& table) {
    warning_writer(automaton, table).write();
}

}  // namespace zelko

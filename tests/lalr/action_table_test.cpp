// The resolved action table: entries in table order, error rows, the conflict
// log and the conflict counts (as yacc counts them).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lalr/action_table.h"
#include "support/run.h"
#include "test_support.h"

using namespace zelko;

namespace {

struct built {
    std::unique_ptr<lr_automaton> automaton;
    action_table table;
};

// The automaton and table of the rule lines `gram` (gram.tmp form) and declarations `prec`.
built build(const std::string& gram, const std::string& prec = "") {
    reset_run();
    test::write_file("gram.tmp", gram);
    test::write_file("prec.tmp", prec);
    built b{make_automaton("gram.tmp", "prec.tmp"), {}};
    build_collection(*b.automaton);
    compute_look_aheads(*b.automaton);
    b.table = resolve_actions(*b.automaton);
    return b;
}

std::string name_of(const built& b, int symbol) { return b.automaton->g->symbols[static_cast<std::size_t>(symbol)]->name; }

// "a:s2 S:g1 I_REM:acc x:r3" for the entries of one state.
std::string entries_text(const built& b, int state) {
    static const char* const kinds[] = {"s", "g", "r", "acc", "err"};
    std::string out;
    for (table_entry e : b.table.entries_of(state)) {
        if (!out.empty()) out += ' ';
        out += name_of(b, e.symbol);
        out += ':';
        out += kinds[static_cast<int>(e.kind())];
        if (e.kind() != action_kind::accept && e.kind() != action_kind::error) out += std::to_string(e.target());
    }
    return out;
}

// One conflict record: "state sym rule kind decision reason [counted]".
std::string conflict_text(const built& b, const conflict& c) {
    static const char* const decisions[] = {"shift", "reduce", "earlier"};
    static const char* const reasons[] = {"precedence", "associativity", "no-precedence", "rule-order"};
    std::string out = std::to_string(c.state) + " " + name_of(b, c.symbol) + " r" + std::to_string(c.rule);
    if (c.kind == conflict_kind::reduce_reduce) out += " vs r" + std::to_string(c.other_rule);
    out += std::string(" ") + decisions[static_cast<int>(c.decision)] + " " + reasons[static_cast<int>(c.reason)];
    if (c.counted) out += " counted";
    return out;
}

std::string log_text(const built& b) {
    std::string out;
    for (const conflict& c : b.table.conflicts) out += conflict_text(b, c) + "\n";
    return out;
}

}  // namespace

TEST(ActionTable, WorkedExampleEntriesInTableOrder) {
    test::scratch_dir dir;
    built b = build("S a \n");
    ASSERT_EQ(b.table.state_count(), 3);
    EXPECT_EQ(entries_text(b, 0), "S:g1 a:s2");
    EXPECT_EQ(entries_text(b, 1), "I_REM:acc");
    EXPECT_EQ(entries_text(b, 2), "I_REM:r1");
    EXPECT_EQ(b.table.entries.size(), 4u);
    EXPECT_TRUE(b.table.conflicts.empty());
    EXPECT_TRUE(b.table.error_rows.empty());
}

TEST(ActionTable, EntryPacksEveryKindAndLargeTargets) {
    for (action_kind k : {action_kind::shift, action_kind::go_to, action_kind::reduce, action_kind::accept,
                          action_kind::error}) {
        table_entry e = table_entry::make(70000, k, 100000000);
        EXPECT_EQ(e.symbol, 70000);
        EXPECT_EQ(e.kind(), k);
        EXPECT_EQ(e.target(), 100000000);
    }
}

// Reductions come first, by rule number; a look-ahead already taken gives no entry.
TEST(ActionTable, ReductionsBeforeShiftsAndFirstReductionKeepsTheSymbol) {
    test::scratch_dir dir;
    built b = build("s a \ns b \na ID \nb ID \n");
    // state 0 shifts ID into state 4 (after the gotos on s, a, b)
    EXPECT_EQ(entries_text(b, 4), "I_REM:r3");
    EXPECT_EQ(log_text(b), "4 I_REM r4 vs r3 earlier rule-order counted\n");
}

TEST(ActionTable, ErrorRowsNameTheFirstErrorRuleOfEachState) {
    test::scratch_dir dir;
    built b = build("s s x \ns error y \ns z \n");
    ASSERT_FALSE(b.table.error_rows.empty());
    EXPECT_EQ(b.table.error_rows[0].state, 0);
    EXPECT_EQ(b.table.error_rows[0].rule, 2);
    EXPECT_EQ(b.table.error_rows[0].tail, 1);
    EXPECT_EQ(b.automaton->g->error_symbol->name, "error");
}

// "error" after other symbols: the state after them gets the row, from the
// first item in item order that can shift "error", kernel or closure.
TEST(ActionTable, ErrorRowsStandWhereverTheDotIsBeforeError) {
    struct error_case {
        std::string gram;
        std::string rows;  // "state:rule:tail ..."
    };
    const error_case cases[] = {
        // stmts : | stmts error ';' | stmts x ;  state 2 follows stmts
        {"s stmts \nstmts EpsiloN \nstmts stmts error ; \nstmts stmts x \n", "2:3:2"},
        // after x: a -> x . error y (rule 2) comes before the closure item b -> . error z
        {"s a \na x error y \na x b \nb error z \n", "3:2:2"},
        // the closure item of b -> error z comes first when its rule does
        {"s a \nb error z \na x b \na x error y \n", "3:2:1"},
        // "error" last: nothing follows it
        {"s a \na x error \n", "3:2:2"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.gram);
        test::scratch_dir dir;
        built b = build(c.gram);
        std::ostringstream rows;
        for (const error_row& row : b.table.error_rows)
            rows << (rows.tellp() > 0 ? " " : "") << row.state << ":" << row.rule << ":" << row.tail;
        EXPECT_EQ(rows.str(), c.rows);
    }
}

// The counts of each grammar are bison's on its yacc form (`bison -o /dev/null g.y`,
// bison 3.8.2; %none written as %right, which settles equal precedence the same way).
struct count_case {
    const char* title;
    const char* gram;
    const char* prec;
    int bison_shift_reduce;
    int bison_reduce_reduce;
    const char* log;  // the conflict log, or null to skip
};

const count_case count_cases[] = {
    {"no precedence: every decision is the default shift", "e e + e \ne e * e \ne NUM \n", "", 4, 0,
     "5 + r1 shift no-precedence counted\n5 * r1 shift no-precedence counted\n"
     "6 + r2 shift no-precedence counted\n6 * r2 shift no-precedence counted\n"},
    {"both precedences settle every conflict", "e e + e \ne e * e \ne NUM \n", "%left '+'\n%left '*'\n", 0, 0,
     "5 + r1 reduce associativity\n5 * r1 shift precedence\n6 + r2 reduce precedence\n6 * r2 reduce associativity\n"},
    {"right associativity shifts", "e e ^ e \ne N \n", "%right '^'\n", 0, 0, "4 ^ r1 shift associativity\n"},
    {"%none shifts at equal precedence", "e e = e \ne N \n", "%none '='\n", 0, 0, "4 = r1 shift associativity\n"},
    {"dangling else", "st IF c st \nst IF c st ELSE st \nst X \nc C \n", "", 1, 0, nullptr},
    {"three reductions are two reduce/reduce conflicts", "s a \ns b \ns c \na ID \nb ID \nc ID \n", "", 0, 2,
     "5 I_REM r5 vs r4 earlier rule-order counted\n5 I_REM r6 vs r4 earlier rule-order counted\n"},
    // the reductions that lose to the shift still compete with each other
    {"a shift and two reductions", "s a x \ns b x \ns i x y \na i \nb i \n", "", 1, 1,
     "4 x r4 shift no-precedence counted\n4 x r5 shift no-precedence\n4 x r5 vs r4 earlier rule-order counted\n"},
    // a rule with a precedence meets symbols without one: we reduce, yacc shifts; counted
    {"rule precedence, symbol none", "e e + e \ne e e \ne NUM \n", "%left '+'\n", 3, 0, nullptr},
};

TEST(ActionTable, ConflictCountsEqualBisonsOnSmallGrammars) {
    test::scratch_dir dir;
    for (const count_case& c : count_cases) {
        SCOPED_TRACE(c.title);
        built b = build(c.gram, c.prec);
        EXPECT_EQ(b.table.shift_reduce_count, c.bison_shift_reduce);
        EXPECT_EQ(b.table.reduce_reduce_count, c.bison_reduce_reduce);
        int counted = 0;
        for (const conflict& k : b.table.conflicts) counted += k.counted;
        EXPECT_EQ(counted, c.bison_shift_reduce + c.bison_reduce_reduce);
        if (c.log) {
            EXPECT_EQ(log_text(b), c.log);
        }
    }
}

TEST(ActionTable, ShiftingItemsOfAConflict) {
    test::scratch_dir dir;
    built b = build("e e + e \ne NUM \n");
    ASSERT_EQ(b.table.conflicts.size(), 1u);
    const conflict& c = b.table.conflicts[0];
    const item_set& state = *b.automaton->collection[static_cast<std::size_t>(c.state)];
    auto items = shifting_items(*b.automaton, state, *b.automaton->g->symbols[static_cast<std::size_t>(c.symbol)]);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].rule()->number, 1);
    EXPECT_EQ(items[0].dot(), 2);
}

// Handed to a sink state by state, the entries are the table's, and nothing
// else changes: the table keeps no entries but the same index, rows and log.
TEST(ActionTable, StreamedEntriesAreTheTablesStateByState) {
    test::scratch_dir dir;
    const char* const grammars[] = {"e e + e \ne e * e \ne NUM \n", "s a x \ns b x \ns i x y \na i \nb i \n",
                                    "s s x \ns error y \ns z \ns EpsiloN \n"};
    for (const char* gram : grammars) {
        SCOPED_TRACE(gram);
        built b = build(gram, "%left '+'\n");
        std::vector<int> states;
        std::vector<table_entry> streamed;
        action_table t = resolve_actions(*b.automaton, [&](int state, std::span<const table_entry> entries) {
            states.push_back(state);
            streamed.insert(streamed.end(), entries.begin(), entries.end());
        });
        EXPECT_TRUE(t.entries.empty());
        EXPECT_EQ(t.state_begin, b.table.state_begin);
        ASSERT_EQ(streamed.size(), b.table.entries.size());
        for (std::size_t i = 0; i < streamed.size(); ++i) {
            EXPECT_EQ(streamed[i].symbol, b.table.entries[i].symbol) << i;
            EXPECT_EQ(streamed[i].packed, b.table.entries[i].packed) << i;
        }
        ASSERT_EQ(static_cast<int>(states.size()), b.table.state_count());
        for (std::size_t s = 0; s < states.size(); ++s) EXPECT_EQ(states[s], static_cast<int>(s));
        EXPECT_EQ(t.error_rows.size(), b.table.error_rows.size());
        EXPECT_EQ(t.conflicts.size(), b.table.conflicts.size());
        EXPECT_EQ(t.shift_reduce_count, b.table.shift_reduce_count);
        EXPECT_EQ(t.reduce_reduce_count, b.table.reduce_reduce_count);
    }
}

#include <gtest/gtest.h>

#include "frontend/lexer.h"
#include "grammar_view.h"
#include "support/run.h"
#include "test_support.h"

using namespace zelko;
using namespace zelko::test;

namespace {

class Precedence : public grammar_test {
protected:
    void SetUp() override {
        grammar_test::SetUp();
        if (!lexer_reads_names()) GTEST_SKIP() << "the grammar-file lexer does not scan yet";
    }

    static bool lexer_reads_names() {
        write_file("probe", "x");
        std::FILE* f = std::fopen("probe", "r");
        attach_lexer(f);
        const char* kind = scan_token();
        std::fclose(f);
        reset_lexer();
        return kind && *kind;
    }
};

const char* const operator_rules = "e e + e \ne e - e \ne e * e \ne e + e * e \ne x \ne p q \np y \nq z \n";

// "+:1L" per symbol: level and associativity letter.
std::string levels(const grammar& g, std::initializer_list<const char*> names) {
    static const char letters[] = "NLRA";  // A: %nonassoc
    std::string text;
    for (const char* n : names) {
        const symbol& s = named(g, n);
        text += (text.empty() ? "" : " ") + s.name + ":" + std::to_string(s.prec) + letters[s.assoc];
    }
    return text;
}

std::string rule_levels(const grammar& g) {
    static const char letters[] = "NLRA";  // A: %nonassoc
    std::string text;
    for (const prod_rule* r : g.prod_rules) text += std::to_string(r->prec) + letters[r->assoc] + " ";
    return text;
}

TEST_F(Precedence, LevelsRiseAtLineBreaks) {
    struct example {
        const char* declarations;
        const char* levels;
    } const examples[] = {
        {"%left '+' '-'\n%left '*'\n", "+:1L -:1L *:2L x:0N"},
        // a blank before the line break keeps the level
        {"%left '+' '-' \n%left '*'\n", "+:1L -:1L *:1L x:0N"},
        // several empty lines raise it once
        {"%left '+' '-'\n\n\n%left '*'\n", "+:1L -:1L *:2L x:0N"},
        {"%left '+' '-'\r\n%right '*'\r\n", "+:1L -:1L *:2R x:0N"},
        // the later declaration wins; unknown names and comments are ignored
        {"%left '+' nowhere // the loosest\n%none '+' '*'\n", "+:2N -:0N *:2N x:0N"},
        // names before any keyword have no associativity; the last keyword counts
        {"x\n%right %left '-'\n", "+:0N -:2L *:0N x:1N"},
    };
    for (const example& e : examples) {
        built_grammar b = build_from(operator_rules, e.declarations);
        ASSERT_TRUE(b.g) << e.declarations;
        EXPECT_EQ(b.output, "") << e.declarations;
        EXPECT_EQ(levels(*b.g, {"+", "-", "*", "x"}), e.levels) << e.declarations;
    }
}

TEST_F(Precedence, RulesTakeTheirLastTerminal) {
    built_grammar b = build_from(operator_rules, "%left '+' '-'\n%left '*'\n%right p x\n");
    // Start, e+e, e-e, e*e, e+e*e, x, p q (no terminal: the declared p is a non-terminal), y, z
    EXPECT_EQ(rule_levels(*b.g), "0N 1L 1L 2L 2L 3R 0N 0N 0N ");
}

TEST_F(Precedence, BadTokenEndsTheRunWithStatusOne) {
    for (const char* declarations : {"%left '+' 3\n", "%left \"+\"\n", "%left '+' ;\n", "%%\n"}) {
        built_grammar b = build_from(operator_rules, declarations);
        EXPECT_EQ(b.exit_code, 1) << declarations;
        EXPECT_EQ(b.output, "[ZELKO] Error in precedence and associativity declaration.\n") << declarations;
    }
}

// "%nonassoc" is a fourth associativity; C comments may stand anywhere and
// span lines without starting a level.
TEST_F(Precedence, NonassocAndComments) {
    struct example {
        const char* declarations;
        const char* levels;
    } const examples[] = {
        {"%nonassoc '+' '-'\n%none '*'\n", "+:1A -:1A *:2N x:0N"},
        {"/* loosest\n first */\n%left '+' /* and */ '-'\n%right '*' /*\n*/ x\n", "+:2L -:2L *:3R x:3R"},
        {"%left '+' /**/\n%left '*'\n", "+:1L -:0N *:2L x:0N"},
    };
    for (const example& e : examples) {
        built_grammar b = build_from(operator_rules, e.declarations);
        ASSERT_TRUE(b.g) << e.declarations;
        EXPECT_EQ(b.output, "") << e.declarations;
        EXPECT_EQ(levels(*b.g, {"+", "-", "*", "x"}), e.levels) << e.declarations;
    }
}

// "%prec" gives a rule the precedence of a declared name, which need not be
// a symbol of the grammar.
TEST_F(Precedence, PrecOverridesTheLastTerminal) {
    rule_annotations a;
    a.precedences = {{0, "ID", "UMINUS", 3}, {3, "SYMBOLS", "+", 4}, {5, "ID", "x", 5}};
    built_grammar b = build_from(operator_rules, "%left '+' '-'\n%left '*'\n%nonassoc UMINUS\n%right x\n", a);
    ASSERT_TRUE(b.g);
    EXPECT_EQ(b.output, "");
    // Start, e+e (UMINUS), e-e, e*e, e+e*e (+), x, p q (x: a rule without terminals), p y, q z
    EXPECT_EQ(rule_levels(*b.g), "0N 3A 1L 2L 1L 4R 4R 0N 0N ");
}

TEST_F(Precedence, PrecOfAnUndeclaredNameIsASyntaxError) {
    rule_annotations a;
    a.precedences = {{0, "ID", "UMINUS", 7}, {1, "SYMBOLS", "+", 8}, {2, "SYMBOLS", "*", 9}};
    built_grammar b = build_from(operator_rules, "%left '+'\n", a);
    EXPECT_EQ(b.exit_code, 2);
    EXPECT_EQ(b.output,
              "[ZELKO] Error in line 7 for token 'ID' and its value 'UMINUS'\n"
              "        => Expecting a symbol declared in the precedence section\n"
              "[ZELKO] Error in line 9 for token 'SYMBOLS' and its value '*'\n"
              "        => Expecting a symbol declared in the precedence section\n");
}

TEST_F(Precedence, ExpectedConflictCounts) {
    built_grammar none = build_from(operator_rules, "%left '+'\n");
    EXPECT_EQ(none.g->expected_shift_reduce, -1);
    EXPECT_EQ(none.g->expected_reduce_reduce, -1);
    built_grammar both = build_from(operator_rules, "%expect 12 %left '+'\n%expect-rr\n 0 // none\n");
    ASSERT_TRUE(both.g);
    EXPECT_EQ(both.g->expected_shift_reduce, 12);
    EXPECT_EQ(both.g->expected_reduce_reduce, 0);
    EXPECT_EQ(levels(*both.g, {"+"}), "+:1L");
    for (const char* bad : {"%expect\n", "%expect x\n", "%expect -1\n", "%expect 1.5\n", "%expect-r 1\n",
                            "%expect %left '+'\n", "%expect 12345678901\n"}) {
        built_grammar b = build_from(operator_rules, bad);
        EXPECT_EQ(b.exit_code, 1) << bad;
        EXPECT_EQ(b.output, "[ZELKO] Error in precedence and associativity declaration.\n") << bad;
    }
}

// The declarations after the character would be lost and the parser would
// resolve its conflicts wrongly: the run ends with status 2 as in the rules.
TEST_F(Precedence, UnknownCharacterIsAnErrorOfTheRun) {
    for (const std::string& declarations : {std::string("%left '+'\n%left \x01 '*'\n"),
                                           std::string("%left '+'\n%left \x80 '*'\n"),
                                           std::string("%left '+'\n%left \0 '*'\n", 19)}) {
        zelko::state.error_seen = false;
        built_grammar b = build_from(operator_rules, declarations);
        EXPECT_EQ(b.exit_code, 2) << declarations;
        EXPECT_EQ(b.output.find("[LEXER] Unknown token: "), 0u) << b.output;
        EXPECT_TRUE(zelko::state.error_seen);
    }
    zelko::state.error_seen = false;
}

TEST_F(Precedence, MissingFileLeavesRulesAndPairsUnset) {
    write_file("gram.tmp", "s a b \na EpsiloN\nb c \n");
    testing::internal::CaptureStdout();
    std::unique_ptr<grammar> g = build_grammar("gram.tmp", "absent.tmp");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ZELKO] Error: open absent.tmp file failed.\n");
    EXPECT_TRUE(named(*g, "s").epsilon_symbols.empty());
    EXPECT_EQ(names_of(named(*g, "a").follow), "c");
}

}  // namespace

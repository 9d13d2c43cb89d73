/*
 * Holds the lexer's automaton against an independent std::regex matcher, then drives the scanner
 * over in-memory inputs. The automaton tests walk the tables byte by byte and check token numbers,
 * table layout and a fresh build from the definitions. The scanner tests work on the global
 * `lexer`: the fixture resets it before each test, attach puts a string behind a FILE stream, and
 * scan_all turns the tokens into one string to compare. Line and column live in that global and
 * run on from one attach to the next, so a test that checks positions must start from a reset.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "frontend/lexer.h"
#include "frontend/lexer_tables.h"
#include "support/run.h"
#include "support/text_file.h"

using namespace zelko;

namespace {

// The definitions again, written for std::regex: an independent matcher to
// hold the automaton against.
const std::vector<std::regex>& reference_definitions() {
    // Compiled once, on the first call, and shared by all later ones; the random test would
    // otherwise compile the whole set in each of its 70000 rounds.
    static const std::vector<std::regex> defs = [] {
        // The order matters: the pattern at index i stands for token number i + 1, and the
        // automaton's numbers are compared with that. "%expect" at index 17 is token 18, so a
        // pattern put in the middle shifts the numbers of those after it.
        const char* const patterns[] = {
            R"([\t\n\r ]+)",
            R"(%left)",
            R"(%right)",
            R"(%none)",
            R"(%%)",
            R"(\$\$)",
            R"(//[^\n\r]*)",
            R"([\x21\x23-\x2F\x3A-\x40\x5B-\x60\x7B-\x7E])",
            R"(\$[0-9]+)",
            R"([A-Za-z][-0-9A-Z_a-z]*)",
            R"(-?[0-9]+(\.[0-9]+)?(E[+-]?[0-9]+)?)",
            R"("([\t\x20\x21\x23-\x5B\x5D-\x7E]|\\+[\t\x20-\x5B\x5D-\x7E])*\\*")",
            R"('\\[nrt]')",
            R"('[\x21-\x2F\x3A-\x40\x5B-\x60\x7B-\x7E]+')",
            R"('[0-9A-Za-z]+')",
            R"(%prec)",
            R"(%nonassoc)",
            R"(%expect)",
            R"(%expect-rr)",
            R"(/\*([^*]|\*+[^*/])*\*+/)",
        };
        std::vector<std::regex> made;
        for (const char* p : patterns) made.emplace_back(p, std::regex::ECMAScript | std::regex::optimize);
        return made;
    }();
    return defs;
}

// Token number the reference assigns to the whole of `s` (0: none); -1 when two match.
int reference_token(const std::string& s) {
    int found = 0;
    const auto& defs = reference_definitions();
    // regex_match needs the whole of `s`, so a token that is only a prefix does not count. After a
    // second match `found` is -1, which is nonzero, so a third match leaves it at -1.
    for (std::size_t i = 0; i < defs.size(); ++i)
        if (std::regex_match(s, defs[i])) found = found ? -1 : static_cast<int>(i) + 1;
    return found;
}

// Token number the automaton accepts for the whole of `s` (0: none).
int automaton_token(const std::string& s) {
    const lexer_tables& t = lexer_automaton();
    int state = 0;
    for (char c : s) {
        // The cast keeps bytes from 0x80 up out of the negative range where char is signed.
        state = lexer_next_state(t, state, static_cast<unsigned char>(c));
        // No transition means the whole string is no token, even if an earlier state accepted: "12
        // " gives 0 although "12" is a number.
        if (state < 0) return 0;
    }
    // A string that ends in a state between tokens gives 0 here, as "%l" does on its way to
    // "%left".
    return t.lexer_states[state].token;
}

// Works backwards to a fixed point: accepting states are live, and a state with a transition into
// a live one becomes live too. A state left over would let the scanner read on where no token can
// be completed.
TEST(LexerAutomaton, EveryStateCanStillReachAToken) {
    const lexer_tables& t = lexer_automaton();
    std::size_t n = t.lexer_states.size();
    std::vector<bool> live(n);
    // One pass is not enough, because a transition may lead to a state with a higher number that
    // is marked only later in the same pass. The loop ends after a pass that marks nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t s = 0; s < n; ++s) {
            if (live[s]) continue;
            const lexer_state_record& r = t.lexer_states[s];
            bool reaches = r.token != 0;
            for (int i = r.first; i < r.first + r.count && !reaches; ++i)
                reaches = live[t.lexer_transitions[i].next];
            if (reaches) live[s] = changed = true;
        }
    }
    for (std::size_t s = 0; s < n; ++s) EXPECT_TRUE(live[s]) << "state " << s;
    // The start state: four blanks, 32 punctuation characters, letters and digits.
    EXPECT_EQ(t.lexer_states[0].count, 98);
    // A token number here would make the empty string a token.
    EXPECT_EQ(t.lexer_states[0].token, 0);
}

// The tables compiled into the program are the ones the definitions give now:
// a changed definition cannot leave a stale automaton behind.
TEST(LexerAutomaton, CompiledTablesAreBuiltFromTheDefinitions) {
    const lexer_tables& compiled = lexer_automaton();
    lexer_tables built = build_lexer_tables_from_definitions();
    // The sizes are asserted first because the loops index both tables by the built one's length.
    // Rows are compared position by position, so the builder must also number its states the same
    // way each time.
    ASSERT_EQ(compiled.lexer_states.size(), built.lexer_states.size());
    for (std::size_t s = 0; s < built.lexer_states.size(); ++s) {
        EXPECT_EQ(compiled.lexer_states[s].token, built.lexer_states[s].token) << "state " << s;
        EXPECT_EQ(compiled.lexer_states[s].first, built.lexer_states[s].first) << "state " << s;
        EXPECT_EQ(compiled.lexer_states[s].count, built.lexer_states[s].count) << "state " << s;
    }
    ASSERT_EQ(compiled.lexer_transitions.size(), built.lexer_transitions.size());
    for (std::size_t i = 0; i < built.lexer_transitions.size(); ++i) {
        EXPECT_EQ(compiled.lexer_transitions[i].character, built.lexer_transitions[i].character) << "at " << i;
        EXPECT_EQ(compiled.lexer_transitions[i].next, built.lexer_transitions[i].next) << "at " << i;
    }
    // The rows of one lookup a step say what the transitions say.
    for (std::size_t s = 0; s < built.lexer_states.size(); ++s)
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(lexer_step(static_cast<int>(s), c), lexer_next_state(built, static_cast<int>(s), c))
                << "state " << s << " byte " << c;
}

// Strictly less proves both the order and that no character occurs twice in a state. The
// comparison stays inside one state's slice, so a state with no transition or one has nothing to
// compare.
TEST(LexerAutomaton, TransitionsAreSortedAndUniquePerState) {
    const lexer_tables& t = lexer_automaton();
    for (const lexer_state_record& r : t.lexer_states)
        for (int i = r.first + 1; i < r.first + r.count; ++i)
            EXPECT_LT(t.lexer_transitions[i - 1].character, t.lexer_transitions[i].character);
}

// Many strings built from the bytes that matter to the definitions, with
// prefixes that open each kind of token: the automaton must accept exactly
// what the reference matcher matches.
TEST(LexerAutomaton, AcceptsExactlyTheDefinedTokens) {
    // The NUL is appended on its own because building a string from a literal stops at the first
    // NUL. The bytes 0x01, 0x7f and those from 0x80 up are valid in comments but not in strings or
    // names.
    const std::string alphabet = std::string("%$/'\"\\-+.Ee019aZ_lefrightnoqxpcas \t\n\r{};:|*#\x01\x7f\x80\xc3\xa9") + '\0';
    const char* const openings[] = {"",   "%",   "$",        "//",     "'",      "'\\",     "\"",   "-",  "1",
                                    "1.", "a",   " ",        "%l",     "%r",     "%n",      "%pre", "/*", "/* *",
                                    "%p", "%no", "%nonass", "%expec", "%expect", "%expect-", "*/"};
    // A fixed seed gives the same strings in each run, so a failure can be repeated and the count
    // at the end does not vary. Taking the raw output modulo a size avoids the standard
    // distributions, whose results differ between libraries.
    std::mt19937 random(20240611);
    int accepted = 0;
    for (int round = 0; round < 70000; ++round) {
        // The 25 openings take turns, 2800 rounds each. Random letters alone would hardly ever
        // spell a keyword, whereas "%expec" needs just a "t" to become token 18.
        std::string s = openings[round % std::size(openings)];
        int tail = static_cast<int>(random() % 6);
        for (int i = 0; i < tail; ++i) s += alphabet[random() % alphabet.size()];
        int expected = reference_token(s);
        // Checked before the comparison, so that two definitions matching one string show up as an
        // overlap and not as a wrong token number.
        ASSERT_NE(expected, -1) << "definitions overlap on '" << s << "'";
        ASSERT_EQ(automaton_token(s), expected) << "for '" << s << "'";
        accepted += expected != 0;
    }
    EXPECT_GT(accepted, 6000);  // the sample reaches the tokens, not only dead ends
}

// "aa" matches both "a+" and "aa", so no single token number could be given to it. "[a-" breaks
// off inside its character class. An exception derived from std::logic_error passes as well.
TEST(LexerAutomaton, OverlappingDefinitionsAreRefused) {
    EXPECT_THROW(build_lexer_tables({"a+", "aa"}), std::logic_error);
    EXPECT_THROW(build_lexer_tables({"[a-"}), std::logic_error);
}

// `tokens` is in the format of scan_all. `input` is a C string and so cannot hold a NUL; the test
// of unknown tokens uses std::string for that.
struct scan_case {
    const char* input;
    const char* tokens;
};

// A scanner over an in-memory input.
class Scanner : public testing::Test {
protected:
    // The lexer is global, so without this the line count of one test would carry over into the
    // next.
    void SetUp() override {
        reset_run();
        reset_lexer();
    }

    // The stream reads straight from `held_`, so the text is copied into the fixture first and
    // must stay unchanged while the stream is in use. The line count is not reset here.
    void attach(const std::string& text) {
        held_ = text;
        input_.reset(fmemopen(held_.data(), held_.size(), "r"));
        attach_lexer(input_.get());
    }

    // Every token up to the end of input as "KIND:text" lines; "?" for no token
    // (the scan stops there).
    std::string scan_all() {
        std::string out;
        // The limit turns a scanner that stops moving forward into a failed comparison instead of
        // a hang.
        for (int guard = 0; guard < 1000; ++guard) {
            const char* kind = scan_token();
            // Null means an unknown token and must be tested before the pointer is read; an empty
            // kind means the end of input.
            if (!kind) return out + "?";
            if (!*kind) return out;
            out += std::string(kind) + ":" + lexer.token_text + "\n";
        }
        return out + "runaway";
    }

    // Taking the table by reference lets the compiler deduce its length. The cases share one lexer
    // without a reset, which is harmless because kinds and texts are compared here, not positions.
    template <std::size_t n>
    void expect_scans(const scan_case (&cases)[n]) {
        for (const scan_case& c : cases) {
            attach(c.input);
            EXPECT_EQ(scan_all(), c.tokens) << "input: " << c.input;
        }
    }

    // Declared before `input_` so that it is destroyed after it: the stream is closed while its
    // buffer still exists.
    std::string held_;
    file_ptr input_;
};

// The text is not always the lexeme: "$1" gives "1", quoted symbols lose their quotes, and '\n'
// becomes _NEWLINE_. A WS token that holds a newline shows two in the expected string, its own and
// the one scan_all adds. The exponent needs a capital E, so "1.5e3" splits into NUMBER 1.5 and ID
// e3.
TEST_F(Scanner, TokensAndTheirTexts) {
    const scan_case cases[] = {
        {"%left %right %none %% $$", "ASCLEFT:%left\nWS: \nASCRIGHT:%right\nWS: \nASCNONE:%none\nWS: \nZONE:%%\nWS: \nLVALUE:$$\n"},
        {"%prec", "PREC:%prec\n"},
        {"$$$1 $007", "LVALUE:$$\nRVALUE:1\nWS: \nRVALUE:007\n"},
        {"a-b_c _x", "ID:a-b_c\nWS: \nSYMBOL:_\nID:x\n"},
        {"-12 - 12 1.5e3 2.5E-3", "NUMBER:-12\nWS: \nSYMBOL:-\nWS: \nNUMBER:12\nWS: \nNUMBER:1.5\nID:e3\nWS: \nNUMBER:2.5E-3\n"},
        {"'\\n' '\\r' '\\t'", "ACONTROL:_NEWLINE_\nWS: \nACONTROL:_CR_\nWS: \nACONTROL:_TAB_\n"},
        {"'\\' '+' '''", "SYMBOLS:\\\nWS: \nSYMBOLS:+\nWS: \nSYMBOLS:'\n"},
        {"'if' 'x1'", "CHARS:if\nWS: \nCHARS:x1\n"},
        {"// note { '\n/*", "COMMENT:// note { '\nWS:\n\nSYMBOL:/*\n"},  // an unterminated comment
        {"// caf\xc3\xa9\r\n", "COMMENT:// caf\xc3\xa9\nWS:\r\n\n"},
        {"\"a \\\" b\" \"\\\\\"", "STRING:\"a \\\" b\"\nWS: \nSTRING:\"\\\\\"\n"},
        {" \t\r\n x", "WS: \t\r\n \nID:x\n"},
    };
    expect_scans(cases);
}

// The kinds of the yacc extensions; their texts are their lexemes.
TEST_F(Scanner, YaccExtensionKinds) {
    const scan_case cases[] = {
        {"%nonassoc %none %expect 1 %expect-rr 0", "ASCNONASSOC:%nonassoc\nWS: \nASCNONE:%none\nWS: \nEXPECT:%expect\nWS: \n"
                                                   "NUMBER:1\nWS: \nEXPECTRR:%expect-rr\nWS: \nNUMBER:0\n"},
        {"%prec '-' %precx", "PREC:%prec\nWS: \nSYMBOLS:-\nWS: \nPREC:%prec\nID:x\n"},
        {"/* a\n * b } ' */x/**/ /***/", "CCOMMENT:/* a\n * b } ' */\nID:x\nCCOMMENT:/**/\nWS: \nCCOMMENT:/***/\n"},
        {"/* caf\xc3\xa9 \x01 */", "CCOMMENT:/* caf\xc3\xa9 \x01 */\n"},
        {"/ * / */", "SYMBOL:/\nWS: \nSYMBOL:*\nWS: \nSYMBOL:/\nWS: \nSYMBOL:*\nSYMBOL:/\n"},
        // No backing up: a prefix of a keyword is the lexeme of the "%" before it.
        {"%expect-r 1 %pre %nona", "EXPECT:%expect-r\nWS: \nNUMBER:1\nWS: \nSYMBOL:%pre\nWS: \nSYMBOL:%nona\n"},
    };
    expect_scans(cases);
}

// The scanner never backs up: the lexeme is all that was read before the
// character without a transition, under the kind of the last accepting state.
TEST_F(Scanner, NoBackup) {
    const scan_case cases[] = {
        {"%lex ", "SYMBOL:%le\nID:x\nWS: \n"},
        {"12. ", "NUMBER:12.\nWS: \n"},
        {"1E+ ", "NUMBER:1E+\nWS: \n"},
        {"'+';\n", "SYMBOLS:+'\nWS:\n\n"},
        {"'a+'", "SYMBOL:'a\nSYMBOL:+\nSYMBOL:'\n"},
        {"'\\x' ", "SYMBOL:'\\\nID:x\nSYMBOL:'\nWS: \n"},
    };
    // In "12. " the state after "12" accepts NUMBER, the point still has a transition and the
    // blank has none, so "12." is the lexeme. In "'+';" the semicolon is read in the same way, and
    // the text loses the first and last characters of the lexeme, which leaves "+'".
    expect_scans(cases);
}

// What was read becomes a token if an accepting state was passed on the way. "'ab" passed the lone
// quote, which is a symbol; an open string passed none, since a lone double quote is no token, and
// scans as the plain end of input.
TEST_F(Scanner, EndOfInputInsideAToken) {
    const scan_case cases[] = {
        {"x", "ID:x\n"},
        {"\"open string", ""},
        {"a \"", "ID:a\nWS: \n"},
        {"%ri", "SYMBOL:%ri\n"},
        {"'ab", "SYMBOL:'ab\n"},
        {"'\\", "SYMBOL:'\\\n"},
        {"", ""},
    };
    expect_scans(cases);
}

// The position is that of the offending character, not of the token's start: in "\"ab\x7f" the
// string begins at column 0 and the report says 3. The text shows what was read so far together
// with that character.
TEST_F(Scanner, UnknownTokenIsReportedWithLineAndZeroBasedColumn) {
    struct unknown_case {
        std::string input;
        const char* tokens;
        std::string report;
    } cases[] = {
        {"a \x01", "ID:a\nWS: \n?", "[LEXER] Unknown token: \x01\n        at line 1 column 2\n"},
        {"x\n  \x80y", "ID:x\nWS:\n  \n?", "[LEXER] Unknown token: \x80\n        at line 2 column 2\n"},
        {"\"ab\x7f", "?", "[LEXER] Unknown token: \"ab\x7f\n        at line 1 column 3\n"},
        {"\f", "?", "[LEXER] Unknown token: \f\n        at line 1 column 0\n"},
        {std::string("ok\0", 3), "ID:ok\n?", "[LEXER] Unknown token: \n        at line 1 column 2\n"},
    };
    for (const unknown_case& c : cases) {
        // Each report is expected with lines counted from 1, but the second input holds a newline
        // that would otherwise be carried on to the third.
        reset_lexer();
        attach(c.input);
        testing::internal::CaptureStdout();
        std::string tokens = scan_all();
        // Capture ends before the checks, so that their own failure messages still reach the
        // terminal.
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(tokens, c.tokens) << "input: " << c.input;
        EXPECT_EQ(printed, c.report) << "input: " << c.input;
    }
}

// A caller that goes on after a null gets the same report at the same position again, so it must
// stop or take the byte off the stream itself, as getc does here.
TEST_F(Scanner, OffendingCharacterStaysOnTheStream) {
    attach("a\x02z");
    EXPECT_STREQ(scan_token(), "ID");
    testing::internal::CaptureStdout();
    EXPECT_EQ(scan_token(), nullptr);
    EXPECT_EQ(scan_token(), nullptr);
    std::string twice = "[LEXER] Unknown token: \x02\n        at line 1 column 1\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), twice + twice);
    EXPECT_EQ(std::getc(input_.get()), 0x02);
    EXPECT_STREQ(scan_token(), "ID");
    EXPECT_EQ(lexer.token_text, "z");
}

// Other code can read on from the same stream only if the scanner takes nothing beyond the token.
// At the end of input the last token's text stays in place.
TEST_F(Scanner, StopsRightAfterTheTokenAndKeepsTheTextAtEnd) {
    attach("%%rest of line\n");
    EXPECT_STREQ(scan_token(), "ZONE");
    EXPECT_EQ(std::getc(input_.get()), 'r');
    attach("id");
    EXPECT_STREQ(scan_token(), "ID");
    EXPECT_STREQ(scan_token(), "");
    EXPECT_EQ(lexer.token_text, "id");
}

// Lines count the newlines the scanner read, from 1, across every input
// attached in one run; the column restarts after each newline.
TEST_F(Scanner, LinesRunOnAcrossInputs) {
    attach("a\nb\n\nc");
    scan_all();
    EXPECT_EQ(lexer.lexer_line, 4);
    EXPECT_EQ(lexer.lexer_column, 1);
    attach("\n  d");
    scan_all();
    EXPECT_EQ(lexer.lexer_line, 5);
    EXPECT_EQ(lexer.lexer_column, 3);
}

// Peeking moves nothing, while each byte taken moves the column or, for a newline, the line. The
// scanner looks at "{" to end the ID but does not count it, so the column is 1 until the byte is
// taken. EOF is not counted, so it stays at 2.
TEST_F(Scanner, RawBytesCountLikeScannedOnes) {
    attach("x\ny{");
    EXPECT_EQ(lexer_peek_byte(), 'x');
    EXPECT_EQ(lexer.lexer_column, 0);
    EXPECT_EQ(lexer_get_byte(), 'x');
    EXPECT_EQ(lexer_get_byte(), '\n');
    EXPECT_EQ(lexer.lexer_line, 2);
    EXPECT_STREQ(scan_token(), "ID");
    EXPECT_EQ(lexer.lexer_column, 1);
    EXPECT_EQ(lexer_get_byte(), '{');
    EXPECT_EQ(lexer_get_byte(), EOF);
    EXPECT_EQ(lexer.lexer_column, 2);
}

}  // namespace

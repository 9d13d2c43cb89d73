// Builds a grammar from rule lines and precedence text in the current directory
// and shows its results as plain text, so tests compare whole lists in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/lexer.h"
#include "grammar/grammar.h"
#include "support/run.h"
#include "test_support.h"

namespace zelko::test {

// A fresh run and lexer in a fresh working directory.
class grammar_test : public testing::Test {
protected:
    void SetUp() override {
        reset_run();
        reset_lexer();
    }
    scratch_dir dir;
};

struct built_grammar {
    std::unique_ptr<grammar> g;
    int exit_code = -1;   // -1 when the construction returned normally
    std::string output;   // what it printed
};

// Writes gram.tmp and prec.tmp and runs build_grammar on them.
built_grammar build_from(const std::string& gram_lines, const std::string& prec_text = "",
                         const rule_annotations& annotations = {});

// "Start e t + x I_REM EpsiloN"
std::string symbol_names(const grammar& g);
// "0:Start>e 1:e>e,+,t 2:e>t": number, left side, right side
std::string rule_texts(const grammar& g);
std::string names_of(const symbol_set& set);
// "a:{c} b:{I_REM}" for the pairs of `s`
std::string pairs_of(const symbol& s);
symbol& named(const grammar& g, const std::string& name);

}  // namespace zelko::test

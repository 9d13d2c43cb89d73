/*
 * Runs grammar construction on texts written to files in the current directory, catching both its
 * printed output and its exit request, then flattens the resulting symbols, rules and sets into
 * strings whose order is the container's own.
 */
#include "grammar_view.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/run.h"
#include "test_support.h"

namespace zelko::test {

built_grammar build_from(const std::string& gram_lines, const std::string& prec_text,
                         const rule_annotations& annotations) {
    write_file("gram.tmp", gram_lines);
    write_file("prec.tmp", prec_text);
    built_grammar b;
    testing::internal::CaptureStdout();
    try {
        b.g = build_grammar("gram.tmp", "prec.tmp", annotations);
    } catch (const exit_request& e) {
        // The throw skips the assignment, so g stays null and exit_code holds the requested status
        // instead of -1.
        b.exit_code = e.code;
    }
    // Reached on both paths: gtest allows one stdout capture at a time, so this one must end
    // before the next build.
    b.output = testing::internal::GetCapturedStdout();
    return b;
}

std::string symbol_names(const grammar& g) {
    std::string text;
    for (const symbol* s : g.symbols) text += (text.empty() ? "" : " ") + s->name;
    return text;
}

std::string rule_texts(const grammar& g) {
    std::string text;
    for (const prod_rule* r : g.prod_rules) {
        if (!text.empty()) text += ' ';
        text += std::to_string(r->number) + ":" + r->lhs->name + ">";
        // The comma goes before each symbol but the first; an empty right side leaves "2:a>".
        for (std::size_t i = 0; i < r->rhs.size(); ++i) text += (i ? "," : "") + r->rhs[i]->name;
    }
    return text;
}

std::string names_of(const symbol_set& set) {
    std::string text;
    for (const symbol* s : set) text += (text.empty() ? "" : " ") + s->name;
    return text;
}

std::string pairs_of(const symbol& s) {
    std::string text;
    // An empty set prints as "a:{}"; nu must not be null.
    for (const epsilon_pair& p : s.epsilon_symbols)
        text += (text.empty() ? "" : " ") + p.key->name + ":{" + names_of(*p.nu) + "}";
    return text;
}

symbol& named(const grammar& g, const std::string& name) {
    for (symbol* s : g.symbols)
        if (s->name == name) return *s;
    // Throwing makes a mistyped name fail the test, since the returned reference cannot express
    // absence.
    throw std::runtime_error("no symbol " + name);
}

}  // namespace zelko::test

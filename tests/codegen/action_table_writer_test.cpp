// The parsing table, state index and error table written into "lrp.tab" (or the
// -h table file) are the resolved action table, entry for entry.
#include <gtest/gtest.h>

#include "lalr/action_table.h"
#include "lr_table_driver.h"
#include "run_grammar.h"
#include "support/run.h"
#include "test_support.h"

using namespace zelko;
using namespace zelko::test;

namespace {

// The action code the table text uses for an entry.
int action_code(const lr_tables& t, table_entry e) {
    switch (e.kind()) {
    case action_kind::shift: return e.target();
    case action_kind::go_to: return t.goto_base + e.target();
    case action_kind::reduce: return -e.target();
    case action_kind::accept: return t.acc;
    case action_kind::error: break;
    }
    return t.table_error;
}

// Runs the program on `path` with -k and `options`, then builds the table again
// from the kept temporary files and compares it with what was written.
void expect_written_table_is_resolved_table(const std::string& path, const std::vector<std::string>& options) {
    scratch_dir dir;
    copy_skeletons();
    std::vector<std::string> args{path, "-k"};
    args.insert(args.end(), options.begin(), options.end());
    std::string console;
    ASSERT_EQ(run_zelko_captured(args, &console), 0) << console;
    std::string table_file = file_exists("lalr0.tbl") ? read_file("lalr0.tbl") : "";
    lr_tables written = read_lr_tables(read_file("lrp.tab"), table_file.empty() ? nullptr : &table_file);

    reset_run();
    auto automaton = make_automaton("gram.tmp", "prec.tmp");
    build_collection(*automaton);
    compute_look_aheads(*automaton);
    action_table table = resolve_actions(*automaton);

    ASSERT_EQ(written.states.size(), static_cast<std::size_t>(table.state_count()));
    ASSERT_EQ(written.entries.size(), table.entries.size());
    for (int s = 0; s < table.state_count(); ++s) {
        auto expected = table.entries_of(s);
        ASSERT_EQ(written.states[static_cast<std::size_t>(s)],
                  std::make_pair(static_cast<int>(table.state_begin[static_cast<std::size_t>(s)]),
                                 static_cast<int>(expected.size())))
            << "state " << s;
    }
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        ASSERT_EQ(written.entries[i].first, table.entries[i].symbol) << "entry " << i;
        ASSERT_EQ(written.entries[i].second, action_code(written, table.entries[i])) << "entry " << i;
    }
}

class WrittenTable : public testing::TestWithParam<const char*> {};

TEST_P(WrittenTable, IsTheResolvedTable) {
    std::string path = corpus_grammar(GetParam());
    if (path.empty()) GTEST_SKIP() << GetParam() << " is not in the corpus folder";
    expect_written_table_is_resolved_table(path, {});
}

TEST_P(WrittenTable, TableFileIsTheResolvedTable) {
    std::string path = corpus_grammar(GetParam());
    if (path.empty()) GTEST_SKIP() << GetParam() << " is not in the corpus folder";
    expect_written_table_is_resolved_table(path, {"-h"});
}

INSTANTIATE_TEST_SUITE_P(Corpus, WrittenTable,
                         testing::Values("calc.zy", "awk.zy", "pcc-c.zy", "go.zy", "sqlite2.zy", "mysql.zy"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return grammar_file_test_name(info.param);
                         });

}  // namespace

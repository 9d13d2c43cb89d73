// Error rows: a state gets one wherever its first item that can shift
// "error" stands in the rule. Grammars whose "error" symbols all begin their
// rules keep exactly the rows they had before (the text of error_symbols and
// error_table is pinned by its FNV-1a hash, taken when only rules beginning
// with "error" gave rows); calc's "list error '\n'" and go's "fnlitdcl error"
// now give rows as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "test_support.h"

using namespace zelko::test;

namespace {

struct error_rows_case {
    const char* file;
    std::uint64_t hash;
    int rows;
    const char* row;  // a row that must be there, or ""
};

void PrintTo(const error_rows_case& c, std::ostream* os) { *os << c.file; }

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

// From "int <name>" up to the "0 };" that ends the array.
std::string array_text(const std::string& tab, const std::string& head) {
    std::size_t from = tab.find(head);
    if (from == std::string::npos) return "";
    std::size_t to = tab.find("0 };", from);
    return to == std::string::npos ? "" : tab.substr(from, to + 4 - from);
}

class ErrorRows : public testing::TestWithParam<error_rows_case> {};

TEST_P(ErrorRows, AreTheFirstItemBeforeErrorInEachState) {
    const error_rows_case& c = GetParam();
    std::string path = corpus_grammar(c.file);
    if (path.empty()) GTEST_SKIP() << c.file << " is not in the corpus folder";
    scratch_dir dir;
    std::string console;
    run_zelko_captured({path, "-k"}, &console);
    ASSERT_TRUE(file_exists("lrp.tab")) << console;
    const std::string tab = read_file("lrp.tab");
    const std::string symbols = array_text(tab, "int error_symbols0[]");
    const std::string table = array_text(tab, "int error_table0[][4]");
    ASSERT_FALSE(symbols.empty());
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(fnv1a(symbols + table), c.hash) << symbols << "\n" << table;
    EXPECT_NE(tab.find("static int error_table_size0 = " + std::to_string(c.rows) + ";"), std::string::npos);
    EXPECT_NE(table.find(c.row), std::string::npos) << table;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ErrorRows,
                         testing::Values(error_rows_case{"awk.zy", 0xe349606532acdd7cull, 25, ""},
                                         error_rows_case{"bash.zy", 0xcea9f92b5f773786ull, 1, ""},
                                         error_rows_case{"pcc-c.zy", 0x7c2b2dedebb03f71ull, 12, ""},
                                         error_rows_case{"ruby.zy", 0xe1831ca58e8b690full, 30, ""},
                                         error_rows_case{"json.zy", 0x1287c43f47c3c5c8ull, 0, ""},
                                         // "list : list error '\n'": state 1 (after list), the
                                         // newline after "error", rule 3
                                         error_rows_case{"calc.zy", 0x11eeca3ea8c7978aull, 1, "{1, 0, 1, 3}"},
                                         error_rows_case{"go.zy", 0xd6420b074aedd15cull, 9, "{50, 0, 0, 217}"}),
                         [](const testing::TestParamInfo<error_rows_case>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace

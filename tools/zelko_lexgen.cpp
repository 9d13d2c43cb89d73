// zelko-lexgen OUT: builds the rules lexer's automaton from the token
// definitions and writes it as a C++ source file of constant tables, so the
// program carries the automaton ready-made instead of building it at every
// run. OUT is written under a temporary name and renamed only when complete.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "frontend/lexer_tables.h"

namespace {

// Every state's next state for each byte (-1 for none), so the scanner takes
// a step by one lookup instead of a search of the state's transitions.
void write_dense_rows(std::FILE* out, const zelko::lexer_tables& t) {
    std::fprintf(out, "const std::int16_t dense_rows[%zu][256] = {\n", t.lexer_states.size());
    for (std::size_t s = 0; s < t.lexer_states.size(); ++s) {
        std::fputs("    {", out);
        for (int c = 0; c < 256; ++c)
            std::fprintf(out, "%s%d", c == 0 ? "" : (c % 32 == 0 ? ",\n     " : ","),
                         zelko::lexer_next_state(t, static_cast<int>(s), c));
        std::fputs("},\n", out);
    }
    std::fputs("};\n\n", out);
}

void write_tables(std::FILE* out, const zelko::lexer_tables& t) {
    std::fputs("// Written by zelko-lexgen from the token definitions in frontend/lexer_tables.cpp.\n"
               "#include \"frontend/lexer_tables.h\"\n\n#include <cstdint>\n#include <iterator>\n\n"
               "namespace zelko {\nnamespace {\n\n",
               out);
    std::fprintf(out, "const lexer_state_record states[%zu] = {\n", t.lexer_states.size());
    for (const zelko::lexer_state_record& s : t.lexer_states)
        std::fprintf(out, "    {%d, %d, %d},\n", s.token, s.first, s.count);
    std::fputs("};\n\n", out);
    std::fprintf(out, "const lexer_transition transitions[%zu] = {\n", t.lexer_transitions.size());
    std::size_t on_line = 0;
    for (const zelko::lexer_transition& x : t.lexer_transitions) {
        std::fprintf(out, "%s{%d, %d},", on_line == 0 ? "    " : " ", x.character, x.next);
        if (++on_line == 8) {
            std::fputs("\n", out);
            on_line = 0;
        }
    }
    std::fputs(on_line ? "\n};\n\n" : "};\n\n", out);
    write_dense_rows(out, t);
    std::fputs("}  // namespace\n\n"
               "int lexer_step(int state, int c) { return dense_rows[state][c]; }\n\n"
               "const lexer_tables& lexer_automaton() {\n"
               "    static const lexer_tables tables{{std::begin(states), std::end(states)},\n"
               "                                     {std::begin(transitions), std::end(transitions)}};\n"
               "    return tables;\n"
               "}\n\n"
               "}  // namespace zelko\n",
               out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zelko-lexgen OUT\n", stderr);
        return 1;
    }
    zelko::lexer_tables tables;
    try {
        tables = zelko::build_lexer_tables_from_definitions();
    } catch (const std::logic_error& e) {
        std::fprintf(stderr, "zelko-lexgen: %s\n", e.what());
        return 1;
    }
    const std::string partial = std::string(argv[1]) + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "zelko-lexgen: can not write %s\n", partial.c_str());
        return 1;
    }
    write_tables(out, tables);
    bool written = !std::ferror(out);
    if (std::fclose(out) != 0 || !written || std::rename(partial.c_str(), argv[1]) != 0) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "zelko-lexgen: can not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

# The rules lexer's automaton is built from the token definitions when the
# program is built: zelko-lexgen compiles the definitions with the automaton
# builder and writes the tables that zelko_frontend then carries as constants.

add_executable(zelko-lexgen ${CMAKE_SOURCE_DIR}/tools/zelko_lexgen.cpp
                            ${CMAKE_SOURCE_DIR}/src/frontend/lexer_tables.cpp)
target_include_directories(zelko-lexgen PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(zelko-lexgen PRIVATE ${ZELKO_WARNINGS})

set(ZELKO_LEXER_AUTOMATON ${CMAKE_BINARY_DIR}/generated/lexer_automaton.cpp)
add_custom_command(
  OUTPUT ${ZELKO_LEXER_AUTOMATON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND zelko-lexgen ${ZELKO_LEXER_AUTOMATON}
  DEPENDS zelko-lexgen
  COMMENT "Building the rules lexer's automaton from its token definitions"
  VERBATIM)
target_sources(zelko_frontend PRIVATE ${ZELKO_LEXER_AUTOMATON})

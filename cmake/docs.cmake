# The options are documented once, in doc/options.txt: zelko-docs turns that
# list into the rows `zelko --help` prints and into the man page zelko(1).

add_executable(zelko-docs ${CMAKE_SOURCE_DIR}/tools/zelko_docs.cpp)
target_compile_options(zelko-docs PRIVATE ${ZELKO_WARNINGS})

set(ZELKO_OPTION_DOCS ${CMAKE_SOURCE_DIR}/doc/options.txt)
set(ZELKO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(ZELKO_HELP_ROWS ${ZELKO_GENERATED_DIR}/driver/option_docs.inc)
set(ZELKO_MAN_PAGE ${CMAKE_BINARY_DIR}/zelko.1)
add_custom_command(
  OUTPUT ${ZELKO_HELP_ROWS} ${ZELKO_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELKO_GENERATED_DIR}/driver
  COMMAND zelko-docs ${ZELKO_OPTION_DOCS} ${CMAKE_SOURCE_DIR}/doc/zelko.1.in
          ${PROJECT_VERSION} ${ZELKO_HELP_ROWS} ${ZELKO_MAN_PAGE}
  DEPENDS zelko-docs ${ZELKO_OPTION_DOCS} ${CMAKE_SOURCE_DIR}/doc/zelko.1.in
  COMMENT "Option documentation from doc/options.txt"
  VERBATIM)
add_custom_target(zelko_man ALL DEPENDS ${ZELKO_MAN_PAGE})

target_sources(zelko_driver PRIVATE ${ZELKO_HELP_ROWS})
target_include_directories(zelko_driver PRIVATE ${ZELKO_GENERATED_DIR})
target_compile_definitions(zelko_driver PRIVATE ZELKO_VERSION="${PROJECT_VERSION}")

install(FILES ${ZELKO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

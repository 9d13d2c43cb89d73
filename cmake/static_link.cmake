# A run of zelko on a small grammar takes a few milliseconds, and resolving the
# shared C++ runtime at start-up is a good part of that: the program is linked
# statically when the toolchain has the static libraries, else with the static
# C++ and GCC runtimes only, else as it is. Sanitizer builds link as they are.
include(CheckLinkerFlag)
if(ZELKO_STATIC AND NOT ZELKO_SANITIZE AND NOT ZELKO_FUZZ)
  check_linker_flag(CXX -static ZELKO_LINKS_STATIC)
  if(ZELKO_LINKS_STATIC)
    target_link_options(zelko PRIVATE -static)
  else()
    check_linker_flag(CXX -static-libstdc++ ZELKO_LINKS_STATIC_RUNTIME)
    if(ZELKO_LINKS_STATIC_RUNTIME)
      target_link_options(zelko PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
endif()

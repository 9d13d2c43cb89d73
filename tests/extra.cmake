# The libFuzzer target over the in-process entry point (clang, -DZELKO_FUZZ=ON).
if(ZELKO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZELKO_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz-target)
endif()

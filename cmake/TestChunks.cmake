# taven_add_test_chunks(<target> NAME <name> [PREFIX <prefix>] [SIZE <n>]
#                       [LAUNCHER <script>]
#                       PROPERTIES <properties of set_tests_properties>)
#
# Registers the GoogleTest cases of a test program with CTest in chunks of
# at most SIZE cases, each chunk one process: small suites share a chunk in
# their order, a suite of more than SIZE cases is spread over several. A
# process start (the Qt application, the Firebird engine's load with its
# search for ICU) costs far more than most cases, so one process per case or
# per suite made the run slow; chunks keep enough pieces for `ctest -j` to
# fill the cores.
#
# The list of cases is read after every build of the program (as
# gtest_discover_tests does), so new cases need no change here. CTest names
# are <prefix><name>/<suite>[+<suite>...] or <prefix><name>/<suite>/<k>;
# `ctest -R data_db` runs a program's chunks, `ctest -R UnitOfWork` the
# chunk holding that suite; run one case with the program itself:
# test_<name> --gtest_filter=Suite.Case. A LAUNCHER runs each chunk as
# `<script> <program> --gtest_filter=...`.
set(_TAVEN_TEST_CHUNKS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestChunksList.cmake)

function(taven_add_test_chunks target)
  # PARSE_ARGV keeps the semicolons of the properties (ENVIRONMENT lists).
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NAME;PREFIX;SIZE;LAUNCHER;PROPERTIES" "")
  if(NOT ARG_SIZE)
    set(ARG_SIZE 32)
  endif()
  string(MAKE_C_IDENTIFIER "${target}_${ARG_PREFIX}" base)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${base})
  file(WRITE ${base}_properties.txt "${ARG_PROPERTIES}")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${base}_chunks.cmake
    COMMAND ${CMAKE_COMMAND}
      -D EXECUTABLE=$<TARGET_FILE:${target}>
      -D NAME=${ARG_PREFIX}${ARG_NAME}
      -D SIZE=${ARG_SIZE}
      -D LAUNCHER=${ARG_LAUNCHER}
      -D PROPERTIES_FILE=${base}_properties.txt
      -D OUTPUT=${base}_chunks.cmake
      -P ${_TAVEN_TEST_CHUNKS_SCRIPT}
    VERBATIM)
  file(WRITE ${base}_include.cmake
    "if(EXISTS \"${base}_chunks.cmake\")\n"
    "  include(\"${base}_chunks.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

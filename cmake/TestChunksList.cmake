# Script mode, run after a test program is built (see TestChunks.cmake):
# lists the program's cases and writes the CTest file of its chunks.
#   -D EXECUTABLE=... -D NAME=... -D SIZE=... -D PROPERTIES_FILE=... -D OUTPUT=...
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${EXECUTABLE} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()
file(READ ${PROPERTIES_FILE} properties)

# Comments (the values of parameters) go first: they may hold any text.
string(REGEX REPLACE "[ \t]+#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(suite ${CMAKE_MATCH_1})
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(APPEND suites ${suite})
    set(cases_${key} "")
  elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
    set(case ${CMAKE_MATCH_1})
    if(NOT case MATCHES "^DISABLED_")
      list(APPEND cases_${key} "${suite}.${case}")
    endif()
  endif()
endforeach()

set(out "# Made by TestChunksList.cmake from ${EXECUTABLE} --gtest_list_tests\n")
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  list(LENGTH cases_${key} count)
  if(count EQUAL 0)
    continue()
  endif()
  # Chunks of near-equal size, none above SIZE.
  math(EXPR chunks "(${count} + ${SIZE} - 1) / ${SIZE}")
  if(chunks EQUAL 1)
    set(test_name "${NAME}/${suite}")
    string(APPEND out "add_test([=[${test_name}]=] \"${EXECUTABLE}\" [=[--gtest_filter=${suite}.*]=])\n"
                      "set_tests_properties([=[${test_name}]=] PROPERTIES ${properties})\n")
    continue()
  endif()
  math(EXPR last "${chunks} - 1")
  foreach(k RANGE ${last})
    set(filter "")
    set(i ${k})
    while(i LESS count)
      list(GET cases_${key} ${i} case)
      if(filter)
        string(APPEND filter ":")
      endif()
      string(APPEND filter "${case}")
      math(EXPR i "${i} + ${chunks}")
    endwhile()
    math(EXPR number "${k} + 1")
    set(test_name "${NAME}/${suite}/${number}")
    string(APPEND out "add_test([=[${test_name}]=] \"${EXECUTABLE}\" [=[--gtest_filter=${filter}]=])\n"
                      "set_tests_properties([=[${test_name}]=] PROPERTIES ${properties})\n")
  endforeach()
endforeach()
file(WRITE ${OUTPUT} "${out}")

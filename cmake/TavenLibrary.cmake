# taven_library(<name> DEPS <targets...>)
# One static library per subsystem folder: every .cpp of the folder and of
# its gui/ subfolder. Forms live in gui/ only, so headless code never pulls
# in widgets by accident.
function(taven_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// subsystem not built yet\nnamespace { [[maybe_unused]] int unused_${name}; }\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  taven_precompile(${name})
endfunction()

# Precompiled Qt and standard headers: the platform layer gets the core set,
# everything above it the set with Qt SQL.
function(taven_precompile target)
  if(target STREQUAL "taven_platform")
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_core.h)
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_sql.h)
  endif()
endfunction()

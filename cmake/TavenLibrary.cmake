# taven_library(<name> DEPS <targets...> [GUI_DEPS <targets...>])
# Each subsystem folder builds two static libraries: <name> from the sources
# outside gui/, which never links Qt Widgets, and <name>_gui from its gui/
# subfolder, which links <name>, Qt Widgets and the gui libraries of the
# layers below (GUI_DEPS). Headless code cannot pull in a widget by accident:
# it would not link.
function(taven_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;GUI_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  # Program entry points are built as programs of their own.
  list(FILTER all_sources EXCLUDE REGEX "/(setup_)?main\\.cpp$")
  set(sources ${all_sources})
  set(gui_sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "/gui/")
  list(FILTER gui_sources INCLUDE REGEX "/gui/")

  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// subsystem not built yet\nnamespace { [[maybe_unused]] int unused_${name}; }\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  taven_precompile(${name})

  if(NOT gui_sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_gui_empty.cpp)
    file(WRITE ${stub} "// no forms in this layer yet\nnamespace { [[maybe_unused]] int unused_${name}_gui; }\n")
    set(gui_sources ${stub})
  endif()
  add_library(${name}_gui STATIC ${gui_sources})
  target_link_libraries(${name}_gui PUBLIC ${name} ${ARG_GUI_DEPS} Qt6::Widgets)
  taven_precompile(${name}_gui)
endfunction()

# Precompiled Qt and standard headers: the platform layer gets the core set,
# everything above it the set with Qt SQL.
function(taven_precompile target)
  if(target MATCHES "^taven_platform")
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_core.h)
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch_sql.h)
  endif()
endfunction()

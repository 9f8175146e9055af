# Helpers shared by every folder of the tree.

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(pendrel_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Collects the C++ sources of the given folders (relative to the current one) into OUT.
function(pendrel_collect_sources OUT)
  set(result)
  foreach(folder IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc)
    list(APPEND result ${found})
  endforeach()
  set(${OUT} ${result} PARENT_SCOPE)
endfunction()

# pendrel_platform_library(NAME [SHARED] LIBS ...): a library platform_NAME made of the
# sources of the current folder, with the project root as its include root. It is
# static, unless the shared libraries link it as well as the program: then it is shared,
# so that its code and globals exist once in the process.
function(pendrel_platform_library name)
  cmake_parse_arguments(ARG "SHARED" "" "LIBS" ${ARGN})
  pendrel_collect_sources(sources .)
  if(ARG_SHARED)
    add_library(platform_${name} SHARED ${sources})
  else()
    add_library(platform_${name} STATIC ${sources})
  endif()
  target_include_directories(platform_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(platform_${name} PUBLIC ${ARG_LIBS})
endfunction()

# pendrel_add_test(LIBS ...): one GoogleTest binary made of the .cpp files of the
# current tests folder; its name is the folder's path below tests/ joined by "_".
function(pendrel_add_test)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "test_${rel}")
  pendrel_collect_sources(sources .)
  add_executable(${name} ${sources})
  # Test files are joined in unity batches like the libraries' (the same naming rule holds)
  # and compiled at -O1 like the precompiled headers they share (tests/CMakeLists.txt): what
  # they test is compiled with the program's own optimisation in the libraries.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${name} PRIVATE ${PENDREL_TEST_OPTIMISE})
  target_precompile_headers(${name} REUSE_FROM pendrel_test_pch)
  target_link_libraries(${name} PRIVATE pendrel_testmain pendrel_test_inprocess_clock ${ARG_LIBS})
  add_dependencies(pendrel_tests ${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 LABELS ${rel})
endfunction()

# pendrel_add_font_runs(FILTER filter): the tests of the current tests folder's binary that
# FILTER selects (a GoogleTest filter) run again with each other sans serif that
# scripts/install-deps.sh installs as the desktop's font; the binary's own runs have
# DejaVu Sans (tests/testmain/testenvironment.h). The sanitizer build leaves them out: a
# face changes measures, not what the program reads, and the binary's own run covers that.
function(pendrel_add_font_runs)
  if(PENDREL_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(ARG "" "FILTER" "" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "test_${rel}")
  foreach(family "Noto Sans" "Liberation Sans")
    add_test(NAME "${name} under ${family}" COMMAND ${name} --gtest_filter=${ARG_FILTER})
    set_tests_properties("${name} under ${family}" PROPERTIES
      ENVIRONMENT "PENDREL_TEST_SANS_SERIF=${family}" TIMEOUT 600 LABELS ${rel})
  endforeach()
endfunction()

# pendrel_stand_alone(FILES...): files of the current folder's library that each hold one
# door of the program to the desktop or the system (the screens' measures, the notification
# area, the desktop's opener of files, the keyring, the modal run of dialogs, the animated
# frame, the drives, the shutdown, the schedule's share and the writer of a configuration
# file, the about box's pause, the count that paces an estimate, the tip's random source,
# the disc writers, the system-information programs)
# and nothing else. Each is compiled on its own,
# never joined in a unity batch, so that its object defines that door alone: a test binary
# links a stand-in of the same functions (tests/testmain/), and the linker then never takes
# the program's object from the library; were it to need anything else from that object,
# the link would fail on the door defined twice. So the program itself carries no way for
# tests to replace a door.
function(pendrel_stand_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

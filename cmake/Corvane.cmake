# Precompiled headers for the C++ units of a target. The header is named by its
# path under the source root, found through the include path, so the
# generated wrapper and the precompiled header hold no absolute path and a
# clone in another folder hits the compiler cache.
#
# Every library shares one precompiled header and every test program another
# (built once by corvane_pch / corvane_pch_tests below): they are some 200 MB
# each and took half a minute apiece to build, two dozen times over. The
# owners are compiled with the Qt modules whose macros the headers look at, so
# the compiler accepts the shared header in every target (-Winvalid-pch says
# where it does not).
function(corvane_precompile target header)
  if(NOT CORVANE_PCH)
    return()
  endif()
  if(header STREQUAL "cmake/pch.h" AND TARGET corvane_pch)
    target_precompile_headers(${target} REUSE_FROM corvane_pch)
  elseif(header STREQUAL "cmake/pch_tests.h" AND TARGET corvane_pch_tests)
    target_precompile_headers(${target} REUSE_FROM corvane_pch_tests)
  else()
    target_precompile_headers(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>)
  endif()
endfunction()

# The owners of the shared precompiled headers: empty libraries nothing links.
function(corvane_precompile_owners)
  if(NOT CORVANE_PCH)
    return()
  endif()
  add_library(corvane_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_owner.cpp)
  # No moc output to compile (one unit less, the size of a precompiled header's load).
  set_target_properties(corvane_pch PROPERTIES AUTOMOC OFF)
  target_include_directories(corvane_pch PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(corvane_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
  # The libraries all see the secret store's flags (-pthread among them).
  if(LIBSECRET_FOUND)
    target_link_libraries(corvane_pch PRIVATE PkgConfig::LIBSECRET)
    target_compile_definitions(corvane_pch PRIVATE CORVANE_HAVE_LIBSECRET=1)
  endif()
  target_precompile_headers(corvane_pch PRIVATE $<$<COMPILE_LANGUAGE:CXX>:<cmake/pch.h$<ANGLE-R>>)
  if(CORVANE_TESTS)
    add_library(corvane_pch_tests STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_owner.cpp)
    set_target_properties(corvane_pch_tests PROPERTIES AUTOMOC OFF)
    target_include_directories(corvane_pch_tests PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(corvane_pch_tests PRIVATE corvane_testing Qt6::Network)
    if(LIBSECRET_FOUND)
      target_link_libraries(corvane_pch_tests PRIVATE PkgConfig::LIBSECRET)
      target_compile_definitions(corvane_pch_tests PRIVATE CORVANE_HAVE_LIBSECRET=1)
    endif()
    corvane_test_optimization(corvane_pch_tests)
    target_precompile_headers(corvane_pch_tests PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:<cmake/pch_tests.h$<ANGLE-R>>)
  endif()
endfunction()

# The test programs' own code is set-up and checks around calls into the
# libraries, which keep their optimisation: -Og compiles it in some 40% less
# time than -O2. Their shared precompiled header is built the same way.
function(corvane_test_optimization target)
  target_compile_options(${target} PRIVATE
    $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-Og>)
endfunction()

# Seconds each test program ran in a CI run on two processors (the test
# programs' own figures, not a limit). CTest starts the longest first so that
# the run does not end waiting on one long program started last; on a clean
# clone it has no figures of its own yet (it keeps them in the build folder
# after a run).
set(CORVANE_TEST_COSTS
  shell=160 publishing=155 webtools=95 agents=68 extensibility=54 documents=50 search=46
  app=34 editor=25 ai=21 language=12 platform=12 foundation=11)

# A test program as CORVANE_TEST_SHARD_COUNT ctest entries ("<name>/<i>"),
# each running every n-th case in one process; GoogleTest picks the cases.
# A failing shard prints only its failures (--gtest_brief); rerun one case
# with bin/<program> --gtest_filter=Suite.Case.
function(corvane_test_shards name exe)
  set(cost 0)
  foreach(entry ${CORVANE_TEST_COSTS})
    if(entry MATCHES "^${name}=([0-9]+)$")
      set(cost ${CMAKE_MATCH_1})
    endif()
  endforeach()
  math(EXPR last "${CORVANE_TEST_SHARD_COUNT} - 1")
  foreach(i RANGE 0 ${last})
    add_test(NAME ${name}/${i} COMMAND ${exe} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${name}/${i} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${CORVANE_TEST_SHARD_COUNT};GTEST_SHARD_INDEX=${i}"
      TIMEOUT 1200 COST ${cost})
  endforeach()
endfunction()

# Unity builds: a target's C++ units compiled CORVANE_UNITY_BATCH at a time,
# each batch one generated unit that includes its members. Every unit pays
# some seconds before its first line (loading the 200 MB precompiled header
# and GCC's end-of-unit pass over everything the headers left pending), more
# than most units' own code costs; batches pay it once for several units.
#
# The generated units name their members by their path under the source root,
# found through the include path, so they hold no absolute path and a clone in
# another folder hits the compiler cache. Members are taken in path order, so
# a new file moves only the batches after it.
#
# A unit stays on its own when it is listed in CORVANE_UNITY_ALONE (its
# helpers' names clash with a neighbour's), has SKIP_UNITY_BUILD_INCLUSION, per-file
# compile settings or SKIP_PRECOMPILE_HEADERS, or includes its own moc output
# (which AUTOMOC finds only in units it compiles). Deferred to the end of the
# calling folder, so properties set after corvane_subsystem() count.
set(CORVANE_UNITY_ALONE
  ai/prompt/aiprompt.cpp
  publishing/projects/projectsinstall.cpp
  shell/datamodule/ziparchive.cpp
  webtools/tagdialogs/listboxu.cpp
  webtools/tagdialogs/tagcommands.cpp
  bench/XLatency.cpp
  editor/tests/test_keys_editor.cpp
  language/tests/libraries/test_externalLibraryAPI_project.cpp
  language/tests/test_langutil_csscontext.cpp
  language/tests/test_langutil_php.cpp
  language/tests/test_langutil_phpmembers.cpp
  shell/tests/test_notify.cpp)

function(corvane_unity target)
  if(NOT CORVANE_UNITY)
    return()
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _corvane_unity_batches [[${target}]])")
endfunction()

# Writes the batch collected so far (a macro: it moves the caller's counters).
macro(_corvane_unity_write)
  if(NOT content STREQUAL "")
    file(GENERATE OUTPUT ${dir}/unity_${batch}.cpp CONTENT "${content}")
    list(APPEND generated ${dir}/unity_${batch}.cpp)
  endif()
  math(EXPR batch "${batch} + 1")
  set(content "")
  set(in_batch 0)
endmacro()

function(_corvane_unity_batches target)
  get_target_property(srcs ${target} SOURCES)
  set(units)
  foreach(src ${srcs})
    if(src MATCHES "\\.cpp$")
      list(APPEND units ${src})
    endif()
  endforeach()
  list(SORT units)
  # Units that stay alone still count towards their batch, so taking one out
  # leaves every other batch as it was.
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(batch 0)
  set(content "")
  set(in_batch 0)
  set(generated)
  foreach(src ${units})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(nopch ${src} SKIP_PRECOMPILE_HEADERS)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${src} COMPILE_OPTIONS)
    get_source_file_property(incs ${src} INCLUDE_DIRECTORIES)
    file(STRINGS ${src} own_moc REGEX "#include +\"[^\"]*\\.moc\"")
    if(NOT (skip OR nopch OR defs OR opts OR incs OR own_moc OR rel IN_LIST CORVANE_UNITY_ALONE))
      string(APPEND content "#include \"${rel}\"\n")
      set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL CORVANE_UNITY_BATCH)
      _corvane_unity_write()
    endif()
  endforeach()
  # moc's output for the target's headers joins the last batch: on its own it
  # was one more unit paying for the precompiled header, in every target.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp)
    set_source_files_properties(${mocs} PROPERTIES HEADER_FILE_ONLY ON)
    string(APPEND content "#include \"../${target}_autogen/mocs_compilation.cpp\"\n")
  endif()
  _corvane_unity_write()
  target_sources(${target} PRIVATE ${generated})
  # Anonymous-namespace fixtures are, to GCC, types from another file once
  # included; the warning means nothing for a unit that is a list of units.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
endfunction()

# What the unity batches ask of the libraries' code, checked by CTest: a
# using-directive at namespace scope would reach every later unit of its batch
# (tools/check-using-namespace.py names each offender); the second test runs
# the checker on small cases of its own.
function(corvane_house_checks)
  find_program(CORVANE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(CORVANE_PYTHON3 python3)
  if(NOT CORVANE_PYTHON3)
    message(FATAL_ERROR "python3 is needed by the house checks: run tools/setup.sh")
  endif()
  set(script ${CMAKE_SOURCE_DIR}/tools/check-using-namespace.py)
  add_test(NAME house/using-namespace COMMAND ${CORVANE_PYTHON3} ${script} ${CMAKE_SOURCE_DIR})
  add_test(NAME house/using-namespace-cases COMMAND ${CORVANE_PYTHON3} ${script} --self-test)
  set_tests_properties(house/using-namespace house/using-namespace-cases PROPERTIES TIMEOUT 60)
endfunction()

# One static library per subsystem folder, built from every source file in the
# folder and its concern subfolders, and one GoogleTest executable from every
# source file under its tests/. Globbing keeps parallel work on one subsystem
# from colliding in this file.
#
#   corvane_subsystem(<folder> [DEPENDS <targets...>])
function(corvane_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(lib corvane_${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/(tests|fuzz)/")
  set(has_cpp FALSE)
  foreach(s ${srcs})
    if(s MATCHES "\\.(cpp|c)$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${lib} STATIC ${srcs})
    target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${lib} PUBLIC ${ARG_DEPENDS})
    corvane_precompile(${lib} cmake/pch.h)
    corvane_unity(${lib})
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${lib} INTERFACE ${ARG_DEPENDS})
  endif()

  if(CORVANE_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
    # Plug-in fixtures may be written in C++Script: they are data, not code.
    list(FILTER tests EXCLUDE REGEX "/tests/plugins/")
    set(has_test FALSE)
    foreach(s ${tests})
      if(s MATCHES "\\.cpp$")
        set(has_test TRUE)
      endif()
    endforeach()
    if(has_test)
      corvane_test_program(${name} ${lib}_tests ${tests})
      target_link_libraries(${lib}_tests PRIVATE ${lib})
    endif()
  endif()
endfunction()

# The test program exe of name (a subsystem or app) from the units given,
# registered with CTest.
function(corvane_test_program name exe)
  add_executable(${exe} ${ARGN})
  target_link_libraries(${exe} PRIVATE corvane_testing GTest::gtest GTest::gmock)
  add_dependencies(${exe} corvane_data)
  corvane_test_optimization(${exe})
  corvane_precompile(${exe} cmake/pch_tests.h)
  corvane_unity(${exe})
  if(CORVANE_TEST_SHARDS)
    corvane_test_shards(${name} ${exe})
  else()
    # Listing a sanitizer build's cases on a busy machine takes longer than the
    # default five seconds the listing is given.
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endif()
endfunction()

# libFuzzer targets (clang only) of a subsystem: each <folder>/fuzz/*.cpp
# becomes one fuzzer; call after corvane_subsystem(<folder>).
#
# In the normal build with tests, each fuzzer becomes a replay program
# instead (<fuzzer>_replay: its unit, the folder's library and the main of
# testing/FuzzReplay.cpp), and the test "<folder>/<fuzzer>" runs it over
# <folder>/fuzz/corpus/<fuzzer>/: every input the fuzzer was seeded with or
# found, each through the fuzzer's own entry with a time limit, so a finding
# that comes back fails the suite, a hang included.
#
# The fuzzers of a folder link a library of their own, corvane_<folder>_fuzzing,
# made of just the units they reach: the .cpp beside every header of ours that
# a fuzzer includes, and so on through those units' includes. A fuzzing build
# then compiles some thirty units, not four whole libraries and their
# precompiled header. The walk follows the code as it changes; a unit it
# misses (one defining what a header of another name declares) fails the
# fuzzer's link, which CI builds, and is named in <folder>/fuzz/more-units.txt.
# The library is one unity batch, so every fuzzer of the folder needs all of
# it to link. Every unit carries the coverage instrumentation.
function(corvane_fuzzers name)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  if(NOT fuzzers)
    return()
  endif()
  if(NOT CORVANE_FUZZ)
    if(CORVANE_TESTS)
      _corvane_fuzz_replays(${name} ${fuzzers})
    endif()
    return()
  endif()
  # Units that define what a header of another name declares, which the walk
  # cannot find, one a line under the source root.
  set(more)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/more-units.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/more-units.txt)
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/more-units.txt lines REGEX "^[^#]")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${line})
        message(FATAL_ERROR "${name}/fuzz/more-units.txt names ${line}, which does not exist")
      endif()
      list(APPEND more ${CMAKE_SOURCE_DIR}/${line})
    endforeach()
  endif()
  _corvane_reached_units(units ${fuzzers} ${more})
  set(lib corvane_${name}_fuzzing)
  add_library(${lib} STATIC ${units})
  # The folders' own include paths, definitions and link libraries, without
  # their units: every subsystem library the folder's library links.
  set(todo corvane_${name})
  set(seen)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(libs ${t} LINK_LIBRARIES)
    foreach(l ${libs})
      if(l MATCHES "^corvane_")
        list(APPEND todo ${l})
      elseif(l MATCHES "::" AND NOT TARGET ${l})
        # Found in another folder for its units alone (the spelling
        # library): a unit reached here that needs it fails the link.
      elseif(l)
        target_link_libraries(${lib} PUBLIC ${l})
      endif()
    endforeach()
    get_target_property(incs ${t} INCLUDE_DIRECTORIES)
    if(incs)
      target_include_directories(${lib} PUBLIC ${incs})
    endif()
    get_target_property(defs ${t} COMPILE_DEFINITIONS)
    if(defs)
      target_compile_definitions(${lib} PUBLIC ${defs})
    endif()
  endwhile()
  corvane_unity(${lib})
  foreach(src ${fuzzers})
    get_filename_component(fuzzer ${src} NAME_WE)
    add_executable(${fuzzer} ${src})
    # Its one unit declares no Qt object: no moc step, no moc output to compile.
    set_target_properties(${fuzzer} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${fuzzer} PRIVATE ${lib})
    target_compile_definitions(${fuzzer} PRIVATE CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()

function(_corvane_fuzz_replays name)
  foreach(src ${ARGN})
    get_filename_component(fuzzer ${src} NAME_WE)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${fuzzer})
    add_executable(${fuzzer}_replay ${src})
    set_target_properties(${fuzzer}_replay PROPERTIES AUTOMOC OFF)
    target_link_libraries(${fuzzer}_replay PRIVATE corvane_fuzz_replay corvane_${name})
    target_compile_definitions(${fuzzer}_replay PRIVATE CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    corvane_test_optimization(${fuzzer}_replay)
    add_test(NAME ${name}/${fuzzer} COMMAND ${fuzzer}_replay --timeout=10 ${corpus}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    # A hang fails by the replay's own limit per input; this is the backstop.
    set_tests_properties(${name}/${fuzzer} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  endforeach()
endfunction()

# The units the given sources reach through the headers of ours they include
# (a header's unit is the .cpp beside it), with those headers, so that AUTOMOC
# sees them, and the given sources outside fuzz/ folders. The walk follows the
# units' own includes too. Every file read is a configure dependency: an
# include added later is seen by the next build.
function(_corvane_reached_units out)
  set(todo ${ARGN})
  set(seen)
  set(reached)
  while(todo)
    list(POP_FRONT todo f)
    if(f IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${f})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    if(NOT rel MATCHES "^[^/]+/fuzz/")
      list(APPEND reached ${f})
    endif()
    if(f MATCHES "^(.*)\\.h$")
      if(EXISTS ${CMAKE_MATCH_1}.cpp)
        list(APPEND todo ${CMAKE_MATCH_1}.cpp)
      endif()
    endif()
    get_filename_component(here ${f} DIRECTORY)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*" "\\1" inc "${line}")
      set(found)
      foreach(cand ${here}/${inc} ${CMAKE_SOURCE_DIR}/${inc})
        if(NOT found AND EXISTS ${cand} AND NOT IS_DIRECTORY ${cand})
          get_filename_component(found ${cand} ABSOLUTE)
        endif()
      endforeach()
      if(found)
        list(APPEND todo ${found})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# moc through a cache kept beside the compiler cache (cmake/moc-cache.py):
# moc preprocesses every header's whole include graph, and a fresh build
# folder otherwise spends a minute or two of a warm build re-running it.
# Call once, after every target is defined.
function(corvane_moc_cache)
  if(NOT CORVANE_MOC_CACHE OR NOT CCACHE_PROGRAM)
    return()
  endif()
  # The system's interpreter first: a version manager's shim can take seconds
  # a start, once per header.
  find_program(CORVANE_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(CORVANE_PYTHON3 python3)
  if(NOT CORVANE_PYTHON3 OR NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(moc Qt6::moc LOCATION)
  set(wrapper ${CMAKE_BINARY_DIR}/moc-cache)
  file(WRITE ${wrapper}.new
    "#!/bin/sh\n"
    "exec '${CORVANE_PYTHON3}' '${CMAKE_SOURCE_DIR}/cmake/moc-cache.py' '${moc}' '${CMAKE_SOURCE_DIR}' \\\n"
    "  \"\${CORVANE_MOC_CACHE_DIR:-\${XDG_CACHE_HOME:-\$HOME/.cache}/corvane-moc}\" \"\$@\"\n")
  file(CHMOD ${wrapper}.new PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(RENAME ${wrapper}.new ${wrapper})
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc)
        set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()

# Helpers shared by every folder: one library per folder, one test executable per library,
# benchmarks built but never run by CI.

# qvx_library(<target> [DEPS <targets...>] [PUBLIC_DEPS <targets...>])
# Compiles every .cpp directly in the calling folder; the folder's parent of parents is the
# include root, so headers are included as "linklib/comcrc.h", "desktop/core/str.h".
function(qvx_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} ${QVX_LIBRARY_TYPE} ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
  # A precompiled header pays for itself from about eight files on; below that its own compile
  # costs more than it saves.
  list(LENGTH sources count)
  if(count GREATER_EQUAL 8)
    qvx_precompiled_headers(${target})
  endif()
endfunction()

# qvx_tests(<target> DEPS <targets...> [TIMEOUT <seconds>])
# Compiles tests/*.cpp of the calling folder into one GoogleTest executable registered with CTest.
# A folder whose tests are whole runs of real processes gives each test a TIMEOUT in seconds; the
# others run in shards (qvx_test_shards).
function(qvx_tests target)
  if(NOT QVX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  # Every test program's main() keeps its tests to a scratch folder of their own (per-user folders
  # and the temporary folder), also when the program is started by hand.
  if(NOT TARGET qvx_test_main)
    add_library(qvx_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(qvx_test_main PUBLIC GTest::gtest)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} qvx_test_main GTest::gtest GTest::gmock)
  # The test files themselves compile without UndefinedBehaviorSanitizer's checks: at -O0 they
  # made a test batch take 1.7 times the CPU of AddressSanitizer alone (the type check on every
  # call through GoogleTest's and Qt's classes), and test files are half the build. The code under
  # test keeps every check, the program links the whole runtime, and AddressSanitizer stays on.
  if(QVX_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  qvx_precompiled_headers(${target} <gtest/gtest.h> <gmock/gmock.h>)
  # The checkout's absolute path lives in one generated header that only the files reading it
  # include: on every command line it would keep ccache from sharing test objects between two
  # checkouts of the same commit.
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated)
  # The toolkit's and the program's per-user folders (settings, the file dialog's history,
  # autostart entries, data, cache) are the test program's own, below the build folder: a test
  # neither reads what the user or an earlier program left in the user's folders nor leaves
  # anything there. scripts/test.sh empties them before a run. (The whole runs of real processes
  # set their own, per run: the test discovery cannot carry a list of variables.)
  set(home ${PROJECT_BINARY_DIR}/test-home/${target})
  set(xdg "XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_STATE_HOME=${home}/state")
  if(ARG_TIMEOUT)
    # Whole runs of real processes: one CTest entry per test, each with its own time limit, so a
    # hung run names itself and the long runs spread over the cores.
    # Listing the tests of a sanitized program takes seconds on a busy machine: the default
    # limit of 5 s failed the whole run before any test started.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
  else()
    qvx_test_shards(${target} "${sources}" "${xdg}")
  endif()
endfunction()

# qvx_test_shards(<target> <sources> <environment>)
# Unit tests run in shards of about 25 tests, one process per shard: starting a sanitized test
# process costs about half a second of CPU, which at one process per test was a third of the whole
# test run. GoogleTest splits the tests by itself (GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), so
# every test runs exactly once whatever the count below says; the count, read from the sources,
# only sets how many shards there are. A failing shard's output names the failing test.
function(qvx_test_shards target sources environment)
  set(count 0)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH tests n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  # Tests whose name holds "OnADisplay" check what a real X server lays out (fonts, window fit):
  # they run on their own under Xvfb with the xcb platform, and the offscreen shards skip them.
  set(display_tests 0)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} tests REGEX "^(TEST|TEST_F|TEST_P)\\([^,]*, *[A-Za-z0-9_]*OnADisplay")
    list(LENGTH tests n)
    math(EXPR display_tests "${display_tests} + ${n}")
  endforeach()
  set(filter "")
  if(display_tests GREATER 0)
    set(filter "--gtest_filter=-*OnADisplay*")
    set(name ${target}/display)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp"
             $<TARGET_FILE:${target}> --gtest_brief=1 --gtest_filter=*OnADisplay*)
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT
      "QT_QPA_PLATFORM=xcb;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/display-lsan.supp;${environment}")
  endif()
  math(EXPR shards "(${count} + 24) / 25")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name ${target}/${number}of${shards})
    add_test(NAME ${name} COMMAND ${target} --gtest_brief=1 ${filter})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};${environment}")
  endforeach()
endfunction()

# qvx_core_fonts_display_test(<target> <filter>)
# The target's display tests that <filter> names, once more under Xvfb on fonts-dejavu-core alone
# (the fonts file the report viewer's tests make), whatever other fonts the machine has: a style
# only another font package gives would otherwise pass unseen.
function(qvx_core_fonts_display_test target filter)
  set(name ${target}/display-core-fonts)
  set(home ${PROJECT_BINARY_DIR}/test-home/${target}-core-fonts)
  add_test(NAME ${name}
           COMMAND xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp"
                   $<TARGET_FILE:${target}> --gtest_brief=1 --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;FONTCONFIG_FILE=${PROJECT_BINARY_DIR}/desktop/viewer/core-fonts/fonts.conf;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/display-lsan.supp;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_STATE_HOME=${home}/state")
endfunction()

# qvx_precompiled_headers(<target> [<extra headers...>])
# The standard headers every file includes, and the Qt headers where the target links the widget
# layer, are compiled once per target instead of once per file. Test files pass GoogleTest's
# headers too: they are the heaviest units of the build.
#
# Not in unity builds: there a batch of eight files parses these headers once already, and
# compiling the header itself (18 s of CPU for a test target's, a 180 MB file to load again) cost
# more than the batches saved (under a second each, measured on the form framework's tests and
# the sample library).
function(qvx_precompiled_headers target)
  if(QVX_UNITY)
    return()
  endif()
  set(headers ${ARGN} <string> <vector> <memory> <functional> <map> <cstdint>)
  # Walk the link closure: a library or test over the widget layer gets the widget headers.
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen "")
  set(uses_widgets OFF)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib STREQUAL "Qt6::Widgets")
      set(uses_widgets ON)
      break()
    endif()
    get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND pending ${more})
    endif()
  endwhile()
  if(uses_widgets)
    list(APPEND headers <QtCore/QString> <QtWidgets/QApplication> <QtWidgets/QWidget>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# qvx_benchmarks(<target> DEPS <targets...>)
# Compiles bench/*.cpp of the calling folder into one Google Benchmark executable.
function(qvx_benchmarks target)
  if(NOT QVX_BUILD_BENCHMARKS OR NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# qvx_language_texts(<library> <file>)
# A folder's own language texts ("texts-<language>-<part>.tsv") lie beside the program, where the
# text table merges every such file it finds; the library depends on the copy.
function(qvx_language_texts library file)
  set(out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${file})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${out}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  add_custom_target(${library}_texts ALL DEPENDS ${out})
  add_dependencies(${library} ${library}_texts)
endfunction()

# How tests are registered with ctest: GoogleTest programs (unit and database tests) and script
# tests, each with its environment, labels and fixtures. Included once by the top CMakeLists.txt.
include_guard(GLOBAL)

# Every test program runs in a fixed time zone and locale and knows the source tree.
set(ZELTO_TEST_ENVIRONMENT "TZ=UTC;LC_ALL=C;ZELTO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
# For tests that reach the ODBC drivers: LeakSanitizer leaves out the drivers' own leaks, and the
# programs such a test starts inherit the setting.
set(ZELTO_DB_LSAN_OPTIONS
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/db/lsan.supp:print_suppressions=0")

# zelto_discover_tests(TARGET [ENVIRONMENT...] [LABELS...] [FIXTURES...]): registers every test of
# a GoogleTest program, with the given environment, labels and required fixtures on each.
# gtest_discover_tests' own PROPERTIES keeps only the first entry of a list value, so the
# properties are set by a script of our own that ctest reads after the list of tests.
function(zelto_discover_tests target)
  cmake_parse_arguments(ZD "" "" "ENVIRONMENT;LABELS;FIXTURES" ${ARGN})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  set(properties "")
  if(ZD_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT \"${ZD_ENVIRONMENT}\"")
  endif()
  if(ZD_FIXTURES)
    string(APPEND properties " FIXTURES_REQUIRED \"${ZD_FIXTURES}\"")
  endif()
  if(ZD_LABELS)
    string(APPEND properties " LABELS \"${ZD_LABELS}\"")
  endif()
  if(properties STREQUAL "")
    return()
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
  file(WRITE "${script}"
       "foreach(test IN LISTS ${target}_TESTS)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES${properties})\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# zelto_add_test(NAME SOURCES... LIBS... [DATABASES]): one GoogleTest program registered with
# ctest, run with ZELTO_TEST_ENVIRONMENT. DATABASES: the program talks to real databases; it links
# the test-support library zelto_dbtest, carries the label "db" and requires the ctest fixtures
# "postgres" and "mariadb", which start the throwaway PostgreSQL and MariaDB servers before the
# first such test and stop them after the last (tests/db/CMakeLists.txt).
function(zelto_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ZT "DATABASES" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES})
  if(ZT_DATABASES)
    target_link_libraries(${name} PRIVATE ${ZT_LIBS} zelto_dbtest GTest::gmock GTest::gtest_main)
    zelto_discover_tests(${name} ENVIRONMENT ${ZELTO_TEST_ENVIRONMENT} ${ZELTO_DB_LSAN_OPTIONS}
                         LABELS db FIXTURES postgres mariadb)
  else()
    target_link_libraries(${name} PRIVATE ${ZT_LIBS} GTest::gmock GTest::gtest_main)
    zelto_discover_tests(${name} ENVIRONMENT ${ZELTO_TEST_ENVIRONMENT})
  endif()
endfunction()

# zelto_add_script_test(NAME SCRIPT script [ARGS...] [LABELS...] [TIMEOUT seconds] [RUN_SERIAL]
#                       [SKIP_RETURN_CODE code] [ENVIRONMENT...] [FIXTURES...]
#                       [FIXTURES_SETUP fixture] [FIXTURES_CLEANUP fixture]):
# a test that runs SCRIPT (a path from the source tree's root) with ARGS. FIXTURES are the ctest
# fixtures it requires; FIXTURES_SETUP and FIXTURES_CLEANUP make it the start or the stop of one.
function(zelto_add_script_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ZS "RUN_SERIAL" "SCRIPT;TIMEOUT;SKIP_RETURN_CODE;FIXTURES_SETUP;FIXTURES_CLEANUP"
                        "ARGS;LABELS;ENVIRONMENT;FIXTURES" ${ARGN})
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/${ZS_SCRIPT} ${ZS_ARGS})
  foreach(property IN ITEMS LABELS TIMEOUT SKIP_RETURN_CODE ENVIRONMENT FIXTURES_SETUP
                            FIXTURES_CLEANUP)
    if(DEFINED ZS_${property})
      set_property(TEST ${name} PROPERTY ${property} ${ZS_${property}})
    endif()
  endforeach()
  if(ZS_FIXTURES)
    set_property(TEST ${name} PROPERTY FIXTURES_REQUIRED ${ZS_FIXTURES})
  endif()
  if(ZS_RUN_SERIAL)
    set_property(TEST ${name} PROPERTY RUN_SERIAL TRUE)
  endif()
endfunction()

# zelto_postgres_state_dir(VAR): the folder whose pg.env (ZELTO_PG_HOST, ZELTO_PG_PORT,
# ZELTO_PG_DATABASE, ZELTO_PG_USER, ZELTO_PG_PASSWORD) describes the fixture's server, for tests that
# are not GoogleTest programs (declare them with FIXTURES postgres).
function(zelto_postgres_state_dir var)
  set(${var} "${CMAKE_BINARY_DIR}/tests/db/postgres" PARENT_SCOPE)
endfunction()

# zelto_mariadb_state_dir(VAR): the folder whose my.env (ZELTO_MY_HOST, ZELTO_MY_PORT,
# ZELTO_MY_DATABASE, ZELTO_MY_USER, ZELTO_MY_PASSWORD, ZELTO_MY_SOCKET) describes the fixture's
# MariaDB server, for tests that are not GoogleTest programs (declare them with FIXTURES mariadb).
function(zelto_mariadb_state_dir var)
  set(${var} "${CMAKE_BINARY_DIR}/tests/db/mariadb" PARENT_SCOPE)
endfunction()

# zelto_add_db_test(NAME SOURCES... LIBS ...): a GoogleTest executable that talks to real databases.
# Like zelto_add_test, plus the test-support library zelto_dbtest and the ctest fixtures
# "postgres" and "mariadb": ctest starts the throwaway PostgreSQL and MariaDB servers before the
# first such test and stops them after the last (tests/db/CMakeLists.txt). Include this file from
# any folder's CMakeLists.txt.
include_guard(GLOBAL)

function(zelto_add_db_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} zelto_dbtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # Properties with list values do not survive gtest_discover_tests' PROPERTIES (only the first
  # entry of ENVIRONMENT arrives), so they are set on the discovered tests by a script of our own
  # that ctest reads after the list of tests.
  # LSAN_OPTIONS: leaks inside the ODBC drivers that are not ours; programs that a test starts
  # inherit the setting.
  set(environment "TZ=UTC;LC_ALL=C;ZELTO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lsan.supp:print_suppressions=0")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_db_properties.cmake")
  file(WRITE "${script}"
       "foreach(test IN LISTS ${name}_TESTS)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT \"${environment}\"\n"
       "                       FIXTURES_REQUIRED \"postgres;mariadb\" LABELS db)\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# zelto_postgres_state_dir(VAR): the folder whose pg.env (ZELTO_PG_HOST, ZELTO_PG_PORT,
# ZELTO_PG_DATABASE, ZELTO_PG_USER, ZELTO_PG_PASSWORD) describes the fixture's server, for tests that
# are not GoogleTest programs (declare them with FIXTURES_REQUIRED postgres).
function(zelto_postgres_state_dir var)
  set(${var} "${CMAKE_BINARY_DIR}/tests/db/postgres" PARENT_SCOPE)
endfunction()

# zelto_mariadb_state_dir(VAR): the folder whose my.env (ZELTO_MY_HOST, ZELTO_MY_PORT,
# ZELTO_MY_DATABASE, ZELTO_MY_USER, ZELTO_MY_PASSWORD, ZELTO_MY_SOCKET) describes the fixture's
# MariaDB server, for tests that are not GoogleTest programs (declare them with FIXTURES_REQUIRED
# mariadb).
function(zelto_mariadb_state_dir var)
  set(${var} "${CMAKE_BINARY_DIR}/tests/db/mariadb" PARENT_SCOPE)
endfunction()

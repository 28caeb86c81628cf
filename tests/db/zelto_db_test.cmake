# zelto_add_db_test(NAME SOURCES... LIBS ...): a GoogleTest executable that talks to real databases.
# Like zelto_add_test, plus the test-support library zelto_dbtest and the ctest fixture
# "postgres": ctest starts the throwaway PostgreSQL server before the first such test and stops it
# after the last (tests/db/CMakeLists.txt). Include this file from any folder's CMakeLists.txt.
include_guard(GLOBAL)

function(zelto_add_db_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ZT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ZT_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZT_LIBS} zelto_dbtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "TZ=UTC;LC_ALL=C;ZELTO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                                  FIXTURES_REQUIRED postgres
                                  LABELS db)
endfunction()

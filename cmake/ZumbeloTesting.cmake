# The helpers in tests/support that are more than a header, linked into
# every test program.
add_library(zumbelo_test_support STATIC ${CMAKE_SOURCE_DIR}/tests/support/temp_folder.cpp)
target_link_libraries(zumbelo_test_support PUBLIC GTest::gtest)

# tests/support/test_env.cpp, built once: it sets the environment up from a
# static object's constructor, which nothing refers to, so it is an object
# library (whose objects every program linking it takes whole) rather than a
# member of the static library above, which the linker would leave out. The
# source and build folders it passes on reach the tests' own sources too.
add_library(zumbelo_test_env OBJECT ${CMAKE_SOURCE_DIR}/tests/support/test_env.cpp)
target_compile_definitions(zumbelo_test_env PUBLIC
  ZUMBELO_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  ZUMBELO_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")

# zumbelo_add_gtest(<source> <libraries...>): one test executable per test
# source, so a broken test file never stops another area's tests from
# building. The executable is named after the source file and runs in its
# build folder; tests/support/test_env.cpp gives it SDL's dummy drivers and
# the source and build folders in its environment. Each case runs as a
# process of its own, and the cases of one folder write their fixtures under
# the same names there, so they run one at a time; the folders run side by
# side.
function(zumbelo_add_gtest source)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} zumbelo_test_env zumbelo_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES RESOURCE_LOCK ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

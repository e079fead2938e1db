# Reliability tests: the fuzz regression corpus replayed through the real reader, the table of
# bad inputs and settings faults against the real window. Included by tests/CMakeLists.txt.
pipe_add_test(tst_corpus SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_corpus.cpp LIBS pipehandbook pipe_csv)
add_dependencies(tst_corpus pipe-mdb-reader)
pipe_add_test(tst_badinput SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_badinput.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fixtures.cpp ${CMAKE_CURRENT_LIST_DIR}/fixtures.h LIBS pipehandbook jetwriter)
add_dependencies(tst_badinput pipe-mdb-reader)

# The start-step-quit run that tests/valgrind/memcheck.sh runs under memcheck (some ten seconds on
# the sample database). Valgrind cannot run a sanitizer build, so that build leaves it out.
find_program(PIPE_VALGRIND valgrind)
if(PIPE_VALGRIND AND NOT PIPE_SANITIZE)
  qt_add_executable(pipe_memcheck_driver ${CMAKE_CURRENT_LIST_DIR}/valgrind/driver.cpp)
  target_link_libraries(pipe_memcheck_driver PRIVATE pipehandbook)
  add_dependencies(pipe_memcheck_driver pipe-mdb-reader sample_database)
  add_test(NAME memcheck COMMAND ${CMAKE_CURRENT_LIST_DIR}/valgrind/memcheck.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(memcheck PROPERTIES TIMEOUT 300)
endif()

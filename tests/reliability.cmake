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

# The reader as it runs, with one forbidden action tried where libmdb would start, confined and
# not: each must work without the confinement and fail with it.
qt_add_executable(pipe-mdb-reader-probe ${CMAKE_SOURCE_DIR}/platform/reader/readermain.cpp ${CMAKE_CURRENT_LIST_DIR}/readerprobe.h)
target_compile_definitions(pipe-mdb-reader-probe PRIVATE PIPE_READER_PROBE=1)
target_include_directories(pipe-mdb-reader-probe PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pipe-mdb-reader-probe PRIVATE pipe_mdb pipe_confinement)
pipe_add_test(tst_confinement SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_confinement.cpp LIBS pipe_mdb)
add_dependencies(tst_confinement pipe-mdb-reader-probe)

# The fuzz targets build (a clang project of its own, fuzz/) and run clean for a few seconds each.
# Not in the sanitizer build: the targets carry their own sanitizers, and once is enough.
find_program(PIPE_CLANGXX clang++)
if(PIPE_CLANGXX AND NOT PIPE_SANITIZE)
  add_test(NAME fuzz_smoke COMMAND ${CMAKE_SOURCE_DIR}/fuzz/smoke.sh ${CMAKE_BINARY_DIR}/fuzz)
  set_tests_properties(fuzz_smoke PROPERTIES TIMEOUT 1500)
endif()

# The "no permission" cases, which a root run skips: once more as nobody (as-nobody.sh).
add_test(NAME tst_reading_as_nobody COMMAND ${CMAKE_CURRENT_LIST_DIR}/as-nobody.sh $<TARGET_FILE:tst_reading> failures)
add_test(NAME tst_badinput_as_nobody COMMAND ${CMAKE_CURRENT_LIST_DIR}/as-nobody.sh $<TARGET_FILE:tst_badinput>
         windowOpensOnAnyFile:unreadable settingsFaults unwritableSettingsFolder)
set_tests_properties(tst_reading_as_nobody tst_badinput_as_nobody PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=/usr/share/fonts")

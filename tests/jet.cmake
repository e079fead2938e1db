# Tests of the Jet writer, the pipe-db tool and the JIS data; included by tests/CMakeLists.txt.
pipe_add_test(tst_jetwriter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_jetwriter.cpp LIBS jetwriter pipe_mdb)
if(WIN32)
  # pipe-db.exe is run under wine beside the Linux pipe-db, byte for byte (windows/pipedb.sh):
  # this test drives it through POSIX processes.
  return()
endif()
pipe_add_test(tst_pipedb SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pipedb.cpp LIBS pipe_csv jetwriter pipe_mdb)
target_compile_definitions(tst_pipedb PRIVATE PIPE_DB_PROGRAM="$<TARGET_FILE:pipe-db>" PIPE_VERSION="${PROJECT_VERSION}")
add_dependencies(tst_pipedb pipe-db)

find_program(PIPE_PYTHON3 python3)
if(PIPE_PYTHON3)
  get_filename_component(_pipe_jis_dir ${CMAKE_CURRENT_LIST_DIR}/../data/jis ABSOLUTE)
  add_test(NAME jis_tables COMMAND ${PIPE_PYTHON3} ${_pipe_jis_dir}/check_tables.py)
  add_test(NAME jis_tables_catch_slips COMMAND ${PIPE_PYTHON3} ${_pipe_jis_dir}/check_tables.py --self-test)
endif()

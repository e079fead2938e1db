# Run by CPack's External generator on the staged installation: hands it to build-deb.sh,
# which makes the .deb that CPack then reports and copies to its output folder.
set(deb "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PIPE_DEB_FILE}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "SOURCE_DATE_EPOCH=${CPACK_PIPE_SOURCE_DATE_EPOCH}"
            sh "${CPACK_PIPE_DEB_SCRIPT}" "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_PIPE_DEB_CONTROL}"
            "${CPACK_PIPE_DEB_SOURCE_DIR}" "${CPACK_PIPE_DEB_DOCDIR}" "${CPACK_PIPE_DEB_EXTRA_DEPENDS}"
            "${deb}"
    RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "build-deb.sh failed")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${deb}")

# Installation, desktop integration and the Debian package, checked by the scripts in
# packaging/. Each test works in its own scratch folder under the build tree.

foreach(var PIPE_ICON_SIZES PIPE_DATA_INSTALL_DIR PIPE_LAUNCHER_REL_DATA PIPE_MAN_PAGES
            PIPE_DEB_VERSION)
  get_directory_property(${var} DIRECTORY "${CMAKE_SOURCE_DIR}/packaging" DEFINITION ${var})
endforeach()
set(pkg_prefix "${CMAKE_INSTALL_PREFIX}")
set(pkg_data "${pkg_prefix}/${PIPE_DATA_INSTALL_DIR}")
set(pkg_doc "${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/pipe-handbook")
set(pkg_args
    --program "${CMAKE_INSTALL_FULL_BINDIR}/pipe-handbook"
    --launcher "${CMAKE_INSTALL_FULL_BINDIR}/pipe-handbook-launcher"
    --reader "${PIPE_LIBEXEC_DIR}/pipe-mdb-reader"
    --desktop "${CMAKE_INSTALL_FULL_DATADIR}/applications/${PIPE_APP_ID}.desktop"
    --metainfo "${CMAKE_INSTALL_FULL_DATADIR}/metainfo/${PIPE_APP_ID}.metainfo.xml"
    --file "${pkg_doc}/copyright"
    --icon-dir "${CMAKE_INSTALL_FULL_DATADIR}/icons/hicolor")
foreach(page IN LISTS PIPE_MAN_PAGES)
  get_filename_component(page "${page}" NAME)
  list(APPEND pkg_args --file "${CMAKE_INSTALL_FULL_MANDIR}/man1/${page}.gz")
endforeach()
foreach(size IN LISTS PIPE_ICON_SIZES)
  list(APPEND pkg_args --icon-size ${size})
endforeach()
list(APPEND pkg_args --exec "${CMAKE_INSTALL_FULL_BINDIR}/pipe-db"
     --sample "${pkg_data}/pipe.mdb" --csv-dir "${pkg_data}")
file(GLOB pkg_csvs "${CMAKE_SOURCE_DIR}/data/jis/*.csv")
foreach(csv IN LISTS pkg_csvs)
  get_filename_component(csv "${csv}" NAME)
  list(APPEND pkg_args --csv "${csv}")
endforeach()

set(pkg_script "${CMAKE_SOURCE_DIR}/packaging/check-package.sh")
set(pkg_install_args --file "${pkg_doc}/SOURCES.md")
add_test(NAME packaging_install
    COMMAND sh "${pkg_script}" install "${CMAKE_BINARY_DIR}"
            "${CMAKE_CURRENT_BINARY_DIR}/packaging-install" "${PIPE_APP_ID}"
            ${pkg_args} ${pkg_install_args})

# In the .deb, as debhelper would have it: the changelog and large documents compressed.
set(pkg_deb_args --package pipe-handbook --version "${PIPE_DEB_VERSION}"
    --file "${pkg_doc}/changelog.Debian.gz" --file "${pkg_doc}/SOURCES.md.gz")
foreach(dep libc6 libgcc-s1 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6
            qt6-qpa-plugins qt6-wayland libmdb3 libxcb1 fonts-ipafont-gothic)
  list(APPEND pkg_deb_args --depends ${dep})
endforeach()
add_test(NAME packaging_deb
    COMMAND sh "${pkg_script}" deb "${CMAKE_BINARY_DIR}"
            "${CMAKE_CURRENT_BINARY_DIR}/packaging-deb" "${PIPE_APP_ID}" ${pkg_args} ${pkg_deb_args})
# lintian judges the .deb that packaging_deb leaves behind.
set_tests_properties(packaging_deb PROPERTIES FIXTURES_SETUP pipe_deb)
add_test(NAME packaging_lintian
    COMMAND sh "${CMAKE_SOURCE_DIR}/packaging/check-lintian.sh"
            "${CMAKE_CURRENT_BINARY_DIR}/packaging-deb/out" "${CMAKE_INSTALL_PREFIX}")
set_tests_properties(packaging_lintian PROPERTIES
    FIXTURES_REQUIRED pipe_deb SKIP_RETURN_CODE 77)

add_test(NAME packaging_manpages
    COMMAND sh "${CMAKE_SOURCE_DIR}/packaging/check-manpages.sh" ${PIPE_MAN_PAGES})

add_test(NAME packaging_launcher
    COMMAND sh "${CMAKE_SOURCE_DIR}/packaging/check-launcher.sh"
            "${CMAKE_BINARY_DIR}/packaging/pipe-handbook-launcher" "${PIPE_LAUNCHER_REL_DATA}"
            "${CMAKE_CURRENT_BINARY_DIR}/packaging-launcher")

set_tests_properties(packaging_install packaging_deb packaging_lintian packaging_launcher
                     packaging_manpages PROPERTIES
    TIMEOUT 600 LABELS packaging)

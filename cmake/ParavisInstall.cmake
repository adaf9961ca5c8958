# What `cmake --install` puts where (GNUInstallDirs), and the Debian package.
# The desktop program `paravis` is installed, with its desktop entry and its
# D-Bus activation file, once the build has that target.
include(GNUInstallDirs)
include(DesktopFiles)

set(PARAVIS_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/desktop)

set(paravis_programs)
foreach(program paravis paravis-cli zoomwell)
  if(TARGET ${program})
    list(APPEND paravis_programs ${program})
  endif()
endforeach()
if(paravis_programs)
  install(TARGETS ${paravis_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET paravis)
  set(paravis_with_paravis ON)
else()
  set(paravis_with_paravis OFF)
endif()

# File types, icons (the MIME types show the Paravis icon).
install(FILES ${PARAVIS_DESKTOP_DIR}/com.kelm.Paravis.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${PARAVIS_DESKTOP_DIR}/icons/com.kelm.Paravis.svg ${PARAVIS_DESKTOP_DIR}/icons/com.kelm.Zoomwell.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Desktop entries and the D-Bus activation file name the programs by their
# installed path, which is known only when installing (--prefix, or the
# package's /usr): they are written then.
install(CODE "
  set(PARAVIS_DESKTOP_DIR [==[${PARAVIS_DESKTOP_DIR}]==])
  set(PARAVIS_STAGE [==[${PROJECT_BINARY_DIR}/desktop-install]==])
  set(PARAVIS_BINDIR [==[${CMAKE_INSTALL_BINDIR}]==])
  set(PARAVIS_DATADIR [==[${CMAKE_INSTALL_DATADIR}]==])
  set(PARAVIS_WITH_PARAVIS ${paravis_with_paravis})
  include([==[${PROJECT_SOURCE_DIR}/cmake/DesktopInstallStep.cmake]==])
")

# Software-centre metadata (AppStream) with this version and its date.
set(paravis_metainfo ${PROJECT_BINARY_DIR}/desktop/com.kelm.Zoomwell.metainfo.xml)
if(paravis_with_paravis)
  list(APPEND paravis_metainfo ${PROJECT_BINARY_DIR}/desktop/com.kelm.Paravis.metainfo.xml)
endif()
foreach(file ${paravis_metainfo})
  get_filename_component(name ${file} NAME)
  configure_file(${PARAVIS_DESKTOP_DIR}/${name}.in ${file} @ONLY)
endforeach()
install(FILES ${paravis_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The package's copyright and change log, where Debian keeps them (the change
# log gzipped without a time stamp, so that builds are reproducible).
set(CPACK_PACKAGE_CONTACT "Paravis developers <paravis@kelm.invalid>")
execute_process(COMMAND env LC_ALL=C date -u -R -d "${PARAVIS_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE PARAVIS_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(paravis_changelog ${PROJECT_BINARY_DIR}/desktop/changelog.gz)
configure_file(${PARAVIS_DESKTOP_DIR}/changelog.in ${PROJECT_BINARY_DIR}/desktop/changelog @ONLY)
add_custom_command(OUTPUT ${paravis_changelog}
  COMMAND sh -c "gzip -9n -c changelog > changelog.gz.tmp && mv changelog.gz.tmp changelog.gz"
  DEPENDS ${PROJECT_BINARY_DIR}/desktop/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/desktop
  VERBATIM)
add_custom_target(paravis_changelog ALL DEPENDS ${paravis_changelog})
install(FILES ${PARAVIS_DESKTOP_DIR}/copyright ${paravis_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/paravis)

# The build tree's copies, for the configured prefix (checked by the tests).
paravis_write_desktop_files(${PARAVIS_DESKTOP_DIR} ${CMAKE_INSTALL_FULL_BINDIR} ${PROJECT_BINARY_DIR}/desktop)

# The Debian package: `cpack -G DEB` in the build folder (or `make deb`) makes
# paravis_<version>_<arch>.deb; its library dependencies come from dpkg-shlibdeps.
# The MIME, desktop and icon caches are refreshed by the triggers of the Debian
# packages that own them, so the package needs no scripts of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME paravis)
set(CPACK_PACKAGE_VENDOR KELM)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finds pictures that look alike; Zoomwell picture scaler")
# The long description in lines of at most 80 characters, as the package
# format asks.
set(CPACK_PACKAGE_DESCRIPTION "Paravis scans folders of pictures into a picture database and finds the
pictures that look alike: resized, recompressed, slightly cropped or retouched
copies, and exact copies. It shows them side by side, and deletes, moves or
copies the inferior copies; deleted contents are remembered and found again.
The paravis-cli command does the same work without a display.
Zoomwell is its scaling engine, for this computer or the network, and a bulk
picture scaler.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# EPS pictures are read through Ghostscript; the MIME types need the shared
# database; on a Wayland desktop the windows use Qt's Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ghostscript, shared-mime-info, qt6-wayland")
include(CPack)

# Tests of the installed files: desktop entries, MIME types, Exec quoting.
paravis_test(desktop_test SOURCES ${PARAVIS_DESKTOP_DIR}/desktop_test.cc LIBS paravis_support Qt6::Core)
if(TARGET desktop_test)
  add_dependencies(desktop_test ${paravis_programs} paravis_manual)
  target_compile_definitions(desktop_test PRIVATE
    PARAVIS_CMAKE_COMMAND="${CMAKE_COMMAND}"
    PARAVIS_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PARAVIS_INSTALL_FULL_BINDIR="${CMAKE_INSTALL_FULL_BINDIR}"
    PARAVIS_HAS_DESKTOP_PROGRAM=$<BOOL:${paravis_with_paravis}>)
endif()

# What a user meets after `cmake --install`: manual pages, completions,
# software-centre metadata.
if(PARAVIS_TESTS)
  add_test(NAME install_test COMMAND bash ${PARAVIS_DESKTOP_DIR}/install_test.sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
  set_tests_properties(install_test PROPERTIES TIMEOUT 300)
endif()

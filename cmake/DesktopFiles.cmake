# Writes the desktop entries and the D-Bus activation file for programs
# installed in BINDIR (an absolute path) into STAGE, from the templates in
# DESKTOP_DIR. Used at configure time (the build tree's copies, which the tests
# check) and at install time, when the final prefix is known (cmake --install
# --prefix, or the package's /usr).
include(${CMAKE_CURRENT_LIST_DIR}/DesktopExec.cmake)

function(paravis_write_desktop_files desktop_dir bindir stage)
  paravis_exec_quote(PARAVIS_EXEC "${bindir}/paravis" DESKTOP)
  paravis_exec_quote(ZOOMWELL_EXEC "${bindir}/zoomwell" DESKTOP)
  paravis_exec_quote(PARAVIS_DBUS_EXEC "${bindir}/paravis" DBUS)
  foreach(name com.kelm.Paravis.desktop com.kelm.Zoomwell.desktop com.kelm.Paravis.service)
    configure_file("${desktop_dir}/${name}.in" "${stage}/${name}" @ONLY)
  endforeach()
endfunction()

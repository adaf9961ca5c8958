# Install-time step (see ParavisInstall.cmake): writes the desktop entries and
# the D-Bus activation file for the prefix being installed to and installs them.
# Set by the caller: PARAVIS_DESKTOP_DIR, PARAVIS_STAGE, PARAVIS_BINDIR,
# PARAVIS_DATADIR (as GNUInstallDirs gives them), PARAVIS_WITH_PARAVIS.
include(${CMAKE_CURRENT_LIST_DIR}/DesktopFiles.cmake)

foreach(var PARAVIS_BINDIR PARAVIS_DATADIR)
  if(IS_ABSOLUTE "${${var}}")
    set(${var}_FULL "${${var}}")
  else()
    set(${var}_FULL "${CMAKE_INSTALL_PREFIX}/${${var}}")
  endif()
endforeach()

# One staging folder per destination, so that installs to different places
# (the tests make several at once) do not meet.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(PARAVIS_STAGE "${PARAVIS_STAGE}/${destination}")
file(REMOVE_RECURSE "${PARAVIS_STAGE}")
paravis_write_desktop_files("${PARAVIS_DESKTOP_DIR}" "${PARAVIS_BINDIR_FULL}" "${PARAVIS_STAGE}")
file(INSTALL DESTINATION "${PARAVIS_DATADIR_FULL}/applications" TYPE FILE FILES "${PARAVIS_STAGE}/com.kelm.Zoomwell.desktop")
if(PARAVIS_WITH_PARAVIS)
  file(INSTALL DESTINATION "${PARAVIS_DATADIR_FULL}/applications" TYPE FILE FILES "${PARAVIS_STAGE}/com.kelm.Paravis.desktop")
  file(INSTALL DESTINATION "${PARAVIS_DATADIR_FULL}/dbus-1/services" TYPE FILE FILES "${PARAVIS_STAGE}/com.kelm.Paravis.service")
endif()

# Quoting of a program path for the Exec line of a desktop entry (KIND DESKTOP)
# or of a D-Bus activation file (KIND DBUS): the rules of
# src/support/desktop_exec.h, which the generated files must follow as well.
#
# paravis_exec_quote(<out-var> <path> <DESKTOP|DBUS>)
#
# Run as a script, it writes the quoted form of PATH to OUT (the tests compare
# it with the program's own quoting):
#   cmake -DPATH=... -DKIND=DESKTOP -DOUT=file -P DesktopExec.cmake
function(paravis_exec_quote out path kind)
  set(s "${path}")
  if(s STREQUAL "" OR (kind STREQUAL "DBUS" AND s MATCHES "[\r\n]"))
    message(FATAL_ERROR "paravis_exec_quote: \"${path}\" cannot be written as a ${kind} Exec line")
  endif()
  if(s MATCHES "[ \t\n\r\"'\\\\><~|&;$*?#`=()]")
    string(REPLACE "\\" "\\\\" s "${s}")
    string(REPLACE "\"" "\\\"" s "${s}")
    string(REPLACE "`" "\\`" s "${s}")
    string(REPLACE "$" "\\$" s "${s}")
    set(s "\"${s}\"")
  endif()
  # Field codes (desktop entries only), then the key-file string escapes (both).
  if(kind STREQUAL "DESKTOP")
    string(REPLACE "%" "%%" s "${s}")
  elseif(NOT kind STREQUAL "DBUS")
    message(FATAL_ERROR "paravis_exec_quote: KIND is DESKTOP or DBUS, not \"${kind}\"")
  endif()
  string(REPLACE "\\" "\\\\" s "${s}")
  string(REPLACE "\t" "\\t" s "${s}")
  string(REPLACE "\n" "\\n" s "${s}")
  string(REPLACE "\r" "\\r" s "${s}")
  set(${out} "${s}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED OUT)
  paravis_exec_quote(quoted "${PATH}" "${KIND}")
  file(WRITE "${OUT}" "${quoted}")
endif()

#pragma once
/// Quoting of a program path for the Exec line of a desktop entry and of a
/// D-Bus activation file. The build's install rules apply the same rules in
/// cmake/DesktopExec.cmake; keep both in step (desktop_exec_test checks them
/// against each other).

#include <optional>
#include <string>
#include <string_view>

namespace paravis {

/// The Exec= text (field codes such as " %f" are appended by the caller) that
/// starts `program` from a desktop entry. An argument holding a reserved
/// character (space, tab, newline, " ' \ > < ~ | & ; $ * ? # ` = ( )) is put in
/// double quotes with " ` $ \ preceded by a backslash; '%' becomes "%%"; then
/// the key-file string escapes follow (every backslash doubled, tab, newline
/// and carriage return as \t \n \r). None when `program` is empty, holds a NUL
/// byte or is not UTF-8: a desktop entry cannot name such a file.
std::optional<std::string> DesktopExecQuote(std::string_view program);

/// The same quoting for the Exec line of a D-Bus activation file, which the bus
/// reads with the key-file escapes and splits like a shell command line, but
/// without field codes: '%' stays single. None in the same cases, and for a
/// line break.
std::optional<std::string> DBusExecQuote(std::string_view program);

}  // namespace paravis

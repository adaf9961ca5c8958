# Turns one manual page written in Markdown into roff (section 1), gzipped as
# Debian installs manual pages.
# Set by the caller: CMARK (the converter), IN (the .md page), FRAGMENTS (the
# folder of the sections made from the command-line tables), PROGRAM, VERSION,
# DATE, OUT (the .1 file; OUT.gz is written beside it).
# A line @COMMANDS@, @ROLES@ or @OPTIONS@ stands for FRAGMENTS/PROGRAM.commands.md,
# .roles.md or .options.md.
file(READ "${IN}" text)
foreach(section commands roles options)
  string(TOUPPER "${section}" key)
  if(text MATCHES "@${key}@")
    file(READ "${FRAGMENTS}/${PROGRAM}.${section}.md" fragment)
    string(REPLACE "@${key}@" "${fragment}" text "${text}")
  endif()
endforeach()
file(WRITE "${OUT}.md.tmp" "${text}")
execute_process(COMMAND "${CMARK}" --to man "${OUT}.md.tmp"
                OUTPUT_VARIABLE roff RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE "${OUT}.md.tmp")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmark failed on ${IN}: ${err}")
endif()
# Headings on the line of their request, as manual pages write them; the NAME
# line follows its heading directly, for whatis and apropos.
string(REGEX REPLACE "(^|\n)\\.(SH|SS)\n([^\n]*)" "\\1.\\2 \\3" roff "${roff}")
string(REPLACE ".SH NAME\n.PP\n" ".SH NAME\n" roff "${roff}")
string(TOUPPER "${PROGRAM}" title)
set(page ".TH \"${title}\" \"1\" \"${DATE}\" \"Paravis ${VERSION}\" \"User Commands\"\n${roff}")
# Written beside the targets and renamed, so that no half page is ever left.
file(WRITE "${OUT}.tmp" "${page}")
execute_process(COMMAND gzip -9n -c "${OUT}.tmp" OUTPUT_FILE "${OUT}.gz.tmp" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUT}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
file(RENAME "${OUT}.gz.tmp" "${OUT}.gz")

# Turns one Markdown page of the manual into a whole HTML page.
# Set by the caller: CMARK (the converter), IN (the .md file), OUT (the .html file).
# Links between pages are written to the .md files (so that they work where the
# Markdown is read) and point to the .html files here.
execute_process(COMMAND "${CMARK}" --to html "${IN}"
                OUTPUT_VARIABLE body RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmark failed on ${IN}: ${err}")
endif()
string(REGEX REPLACE "href=\"([^\":/#]+)\\.md([^\"]*)\"" "href=\"\\1.html\\2\"" body "${body}")

# Headings of plain text get an id, so that a topic may name a section
# ("zoomwell#scale"): the text in lower case, other characters than letters
# and digits as "-".
string(REGEX MATCHALL "<h[23]>[^<]*</h[23]>" headings "${body}")
foreach(h IN LISTS headings)
  string(REGEX REPLACE "^<h([23])>([^<]*)</h[23]>$" "\\1" level "${h}")
  string(REGEX REPLACE "^<h[23]>([^<]*)</h[23]>$" "\\1" text "${h}")
  string(TOLOWER "${text}" id)
  string(REGEX REPLACE "[^a-z0-9]+" "-" id "${id}")
  string(REGEX REPLACE "^-|-$" "" id "${id}")
  string(REPLACE "${h}" "<h${level} id=\"${id}\">${text}</h${level}>" body "${body}")
endforeach()

# The title is the page's first heading.
file(STRINGS "${IN}" heading REGEX "^# " LIMIT_COUNT 1)
string(REGEX REPLACE "^# +" "" title "${heading}")
string(REPLACE "&" "&amp;" title "${title}")
string(REPLACE "<" "&lt;" title "${title}")

set(page "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<style>
body { font-family: sans-serif; max-width: 50em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }
pre { background: #f4f4f0; padding: 0.6em; overflow-x: auto; }
code { font-size: 0.95em; }
</style>
</head>
<body>
${body}</body>
</html>
")
# Written beside the target and renamed, so that no half page is ever left.
file(WRITE "${OUT}.tmp" "${page}")
file(RENAME "${OUT}.tmp" "${OUT}")

# Makes, from the one source of the user-interface texts, the table the
# programs read and the header of the named ids that code passes to GetString,
# so that an id and its text cannot drift apart.
#
#   cmake -DSOURCE=<assets/texts/en.txt> -DHEADER=<TextIds.h> -DTABLE=<table> -P GenerateTextIds.cmake
#
# Source: one "<id> <Name>=<text>" a line; lines starting with '#' and blank
# lines are comments. The table gets "<id>=<text>" with the text byte for byte
# (its escapes are read at run time); the header an enumerator Name = id.
# A malformed line, a repeated id or a repeated name stops the build.
#
# The source is walked as one string, never as a CMake list, because texts may
# hold ';' and brackets.

foreach(var SOURCE HEADER TABLE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GenerateTextIds: -D${var}=... is required")
  endif()
endforeach()

file(READ "${SOURCE}" content)
string(LENGTH "${content}" length)

set(table "# Generated from assets/texts/en.txt by tools/GenerateTextIds.cmake; edit that file.\n")
set(enumerators "")
set(position 0)
set(lineNo 0)
while(position LESS length)
  math(EXPR lineNo "${lineNo} + 1")
  string(SUBSTRING "${content}" ${position} -1 rest)
  string(FIND "${rest}" "\n" newline)
  if(newline EQUAL -1)
    set(line "${rest}")
    set(position ${length})
  else()
    string(SUBSTRING "${rest}" 0 ${newline} line)
    math(EXPR position "${position} + ${newline} + 1")
  endif()
  string(REGEX REPLACE "\r$" "" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+) ([A-Za-z][A-Za-z0-9]*)=(.*)$")
    message(FATAL_ERROR "${SOURCE}:${lineNo}: not \"<id> <Name>=<text>\": ${line}")
  endif()
  set(id "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  set(text "${CMAKE_MATCH_3}")
  # Leading zeros would make two spellings of one id.
  string(LENGTH "${id}" digits)
  if(id MATCHES "^0[0-9]" OR digits GREATER 10 OR id GREATER 2147483647)
    message(FATAL_ERROR "${SOURCE}:${lineNo}: id ${id} is not a plain 32-bit number")
  endif()
  if(DEFINED seen_id_${id})
    message(FATAL_ERROR "${SOURCE}:${lineNo}: id ${id} is already used on line ${seen_id_${id}}")
  endif()
  if(DEFINED seen_name_${name})
    message(FATAL_ERROR "${SOURCE}:${lineNo}: name ${name} is already used on line ${seen_name_${name}}")
  endif()
  set(seen_id_${id} ${lineNo})
  set(seen_name_${name} ${lineNo})
  string(APPEND table "${id}=${text}\n")
  string(APPEND enumerators "    ${name} = ${id},\n")
endwhile()

set(header "#pragma once
// Generated from assets/texts/en.txt by tools/GenerateTextIds.cmake; edit that file.
// The ids of the user-interface texts, for Stringconstants::GetString.

namespace Stringconstants {

enum class TTextId : int {
${enumerators}};

}  // namespace Stringconstants
")

# Written only when different: the header holds no texts, so editing a text
# rebuilds nothing that includes it.
foreach(pair "HEADER;header" "TABLE;table")
  list(GET pair 0 pathVar)
  list(GET pair 1 textVar)
  set(old "")
  if(EXISTS "${${pathVar}}")
    file(READ "${${pathVar}}" old)
  endif()
  if(NOT old STREQUAL "${${textVar}}")
    file(WRITE "${${pathVar}}" "${${textVar}}")
  endif()
endforeach()

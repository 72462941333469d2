# SPDX-License-Identifier: Apache-2.0
# Writes the Debian changelog from CHANGELOG.md, so that the package and the archives tell the same
# history. CHANGELOG.md holds, after any text of its own, one section per release, newest first:
#
#   ## VERSION - YYYY-MM-DD
#
#   - An item, which may go on
#     on lines indented by two blanks.
#
# Each section becomes an entry of Debian revision REVISION, its items wrapped under 80 columns,
# signed by MAINTAINER at noon UTC of its date. The newest must be of VERSION.
# Usage: cmake -DINPUT=CHANGELOG.md -DOUTPUT=... -DVERSION=... -DREVISION=... -DMAINTAINER=...
#              -P debian-changelog.cmake

# The text goes through CMake lists: its semicolons and brackets stand in for themselves only once
# the entry is written.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
function(restore variable)
  string(REPLACE "${semicolon}" ";" text "${${variable}}")
  string(REPLACE "${open}" "[" text "${text}")
  string(REPLACE "${close}" "]" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${INPUT} source)
string(REPLACE ";" "${semicolon}" source "${source}")
string(REPLACE "[" "${open}" source "${source}")
string(REPLACE "]" "${close}" source "${source}")
string(REPLACE "\n" ";" lines "${source}")

# Days since 1970-01-01 of a proleptic Gregorian date, for its day of the week.
function(weekday year month day result)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted "${month} + 9")
  else()
    math(EXPR shifted "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  math(EXPR doy "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR index "(${days} + 4) % 7")  # 1970-01-01 was a Thursday
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${index} name)
  set(${result} ${name} PARENT_SCOPE)
endfunction()

set(output "")
set(entry "")     # the entry being written, up to its items
set(item "")      # the item being gathered, its lines joined
set(signature "")
# Appends the gathered item to the entry, wrapped at 79 columns: "  * " first, then four blanks.
macro(end_item)
  if(NOT item STREQUAL "")
    string(REPLACE " " ";" words "${item}")
    set(wrapped "  *")
    foreach(word IN LISTS words)
      string(LENGTH "${wrapped} ${word}" length)
      if(length GREATER 79 AND NOT wrapped STREQUAL "  *" AND NOT wrapped STREQUAL "   ")
        string(APPEND entry "${wrapped}\n")
        set(wrapped "   ")
      endif()
      string(APPEND wrapped " ${word}")
    endforeach()
    string(APPEND entry "${wrapped}\n")
    set(item "")
  endif()
endmacro()
macro(end_entry)
  end_item()
  if(NOT entry STREQUAL "")
    if(NOT output STREQUAL "")
      string(APPEND output "\n")
    endif()
    string(APPEND output "${entry}\n${signature}")
    set(entry "")
  endif()
endmacro()

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(newest "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    set(month ${CMAKE_MATCH_3})
    set(day ${CMAKE_MATCH_4})
    end_entry()
    if(newest STREQUAL "")
      set(newest ${version})
    endif()
    math(EXPR month_number "${month}")  # without its leading zero
    math(EXPR day_number "${day}")
    weekday(${year} ${month_number} ${day_number} name)
    math(EXPR month_index "${month_number} - 1")
    list(GET months ${month_index} month_name)
    set(entry "recompose (${version}-${REVISION}) unstable; urgency=medium\n\n")
    set(signature " -- ${MAINTAINER}  ${name}, ${day} ${month_name} ${year} 12:00:00 +0000\n")
  elseif(newest STREQUAL "" OR line STREQUAL "")
    # The text before the first release, and the blank lines between items.
  elseif(line MATCHES "^- (.*)$")
    set(text "${CMAKE_MATCH_1}")
    end_item()
    set(item "${text}")
  elseif(line MATCHES "^  ([^ ].*)$" AND NOT item STREQUAL "")
    string(APPEND item " ${CMAKE_MATCH_1}")
  else()
    restore(line)
    message(FATAL_ERROR "${INPUT}:${number}: neither a release heading nor an item: ${line}")
  endif()
endforeach()
end_entry()

if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${INPUT}: the newest release is '${newest}', not the project's ${VERSION}")
endif()
restore(output)
file(WRITE ${OUTPUT} "${output}")

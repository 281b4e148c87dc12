# The one reader of the project's Markdown pages: the checks of a page (the README's listings and
# compiler lines, PLATFORMS.md's presets and install lines) and CI's scripts that run a page's
# commands read the page through it, so that all of them read a page alike.
# Included, it gives the functions below. Run with
# `cmake -DPAGE=<file> -DHEADING=<heading> [-DLANGUAGE=<language>] -P` this file, it prints the
# lines of the code blocks (of LANGUAGE only, when it is given) in the section HEADING of PAGE, as
# they stand there, and fails when there are none; `.ci/readme-block` runs it so.
#
# It knows of Markdown what the pages use: headings written with hashes, code blocks between two
# fences of three backticks (the first may name a language, as in ```sh), inline code spans in
# single backticks, tables whose rows begin with a bar, and list items that begin with `-`, `*` or
# a number and a full stop. Nothing inside a code block is a heading, a span, a row or an item.
#
# A function that gives several things gives a list, in the page's order, each with its `;`
# written `\;`, as file(STRINGS) writes them, so that foreach(), list(GET) and list(JOIN) give it
# back whole (but for a `[` without its `]`, which joins it with the next, as in any CMake list);
# a function that gives one text gives it as it stands.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# `_markdown_next_line()`, for the functions below: takes the first line off `rest` into `line`,
# and tells what it is, following `fenced` (whether a code block is open) from line to line:
# `kind` becomes `fence` (a line that opens or closes a block; one that opens it sets
# `fence_language` to what follows its backticks), `code` (a line inside a block), `heading`
# (with `heading_level`, its number of hashes, and `heading_title`, the text after them), `blank`
# or `prose`.
macro(_markdown_next_line)
  string(FIND "${rest}" "\n" _markdown_end)
  if(_markdown_end EQUAL -1)
    set(line "${rest}")
    set(rest "")
  else()
    string(SUBSTRING "${rest}" 0 ${_markdown_end} line)
    math(EXPR _markdown_end "${_markdown_end} + 1")
    string(SUBSTRING "${rest}" ${_markdown_end} -1 rest)
  endif()
  if(line MATCHES "^```(.*)$")
    set(kind fence)
    if(fenced)
      set(fenced OFF)
    else()
      set(fenced ON)
      set(fence_language "${CMAKE_MATCH_1}")
    endif()
  elseif(fenced)
    set(kind code)
  elseif(line MATCHES "^(#+) (.*)$")
    set(kind heading)
    string(LENGTH "${CMAKE_MATCH_1}" heading_level)
    set(heading_title "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^[ \t]*$")
    set(kind blank)
  else()
    set(kind prose)
  endif()
endmacro()

# `markdown_section(<text> <heading> <out_var>)`: sets out_var to the section of `text` (a page,
# or a part of one) under the first heading that is `heading` as written, hashes included
# (`## Windows`), or whose text is `heading`, at any level (`Windows`): that heading's line and the
# lines after it, up to the next heading of the same or a higher level. It is empty where there
# is no such heading.
function(markdown_section text heading out_var)
  set(rest "${text}")
  set(fenced OFF)
  set(section "")
  set(level 0)
  while(NOT rest STREQUAL "")
    _markdown_next_line()
    if(kind STREQUAL "heading")
      if(level GREATER 0 AND heading_level LESS_EQUAL level)
        break()
      endif()
      if(level EQUAL 0 AND (line STREQUAL heading OR heading_title STREQUAL heading))
        set(level ${heading_level})
      endif()
    endif()
    if(level GREATER 0)
      string(APPEND section "${line}\n")
    endif()
  endwhile()
  set(${out_var} "${section}" PARENT_SCOPE)
endfunction()

# `markdown_code(<text> <language> <out_var>)`: sets out_var to the lines of the code blocks in
# `text` whose fence names `language`, or of every code block where `language` is empty, as one
# text, each line with its line end.
function(markdown_code text language out_var)
  set(rest "${text}")
  set(fenced OFF)
  set(code "")
  set(wanted OFF)
  while(NOT rest STREQUAL "")
    _markdown_next_line()
    if(kind STREQUAL "fence" AND fenced)
      set(wanted OFF)
      if(language STREQUAL "" OR fence_language STREQUAL language)
        set(wanted ON)
      endif()
    elseif(kind STREQUAL "code" AND wanted)
      string(APPEND code "${line}\n")
    endif()
  endwhile()
  set(${out_var} "${code}" PARENT_SCOPE)
endfunction()

# `markdown_code_blocks(<text> <language> <out_var>)`: as markdown_code, but sets out_var to a
# list of the blocks, each one text.
function(markdown_code_blocks text language out_var)
  set(rest "${text}")
  set(fenced OFF)
  set(blocks "")
  set(wanted OFF)
  while(NOT rest STREQUAL "")
    _markdown_next_line()
    if(kind STREQUAL "fence" AND fenced)
      set(block "")
      set(wanted OFF)
      if(language STREQUAL "" OR fence_language STREQUAL language)
        set(wanted ON)
      endif()
    elseif(kind STREQUAL "fence" AND wanted)
      string(REPLACE ";" "\\;" block "${block}")
      list(APPEND blocks "${block}")
      set(wanted OFF)
    elseif(kind STREQUAL "code" AND wanted)
      string(APPEND block "${line}\n")
    endif()
  endwhile()
  # A block that the text ends in, with no fence to close it, is a block too, as markdown_code
  # has it.
  if(fenced AND wanted)
    string(REPLACE ";" "\\;" block "${block}")
    list(APPEND blocks "${block}")
  endif()
  set(${out_var} "${blocks}" PARENT_SCOPE)
endfunction()

# `markdown_code_spans(<text> <out_var>)`: sets out_var to the inline code spans of `text`, as a
# list, each without its backticks. A span that the prose wraps onto the next line is given with
# a space for the line end; none runs on past its paragraph.
function(markdown_code_spans text out_var)
  set(rest "${text}")
  set(fenced OFF)
  # The prose alone, each heading a paragraph of its own, and a blank line for each line of code.
  set(prose "")
  while(NOT rest STREQUAL "")
    _markdown_next_line()
    if(kind STREQUAL "prose")
      string(APPEND prose "${line}\n")
    elseif(kind STREQUAL "heading")
      string(APPEND prose "\n${line}\n\n")
    else()
      string(APPEND prose "\n")
    endif()
  endwhile()
  string(REPLACE ";" "\\;" prose "${prose}")
  string(REGEX MATCHALL "`[^`\n]+(\n[^`\n]+)*`" spans "${prose}")
  string(REPLACE "`" "" spans "${spans}")
  string(REPLACE "\n" " " spans "${spans}")
  set(${out_var} "${spans}" PARENT_SCOPE)
endfunction()

# `markdown_table_rows(<text> <out_var>)`: sets out_var to the rows of the tables in `text`, as a
# list, each as written: of each table, its header row and then its other rows, without the row
# of dashes under the header.
function(markdown_table_rows text out_var)
  set(rest "${text}")
  set(fenced OFF)
  set(rows "")
  set(row_in_table 0)
  while(NOT rest STREQUAL "")
    _markdown_next_line()
    if(kind STREQUAL "prose" AND line MATCHES "^[ \t]*\\|")
      math(EXPR row_in_table "${row_in_table} + 1")
      if(NOT row_in_table EQUAL 2)
        string(REPLACE ";" "\\;" line "${line}")
        list(APPEND rows "${line}")
      endif()
    else()
      set(row_in_table 0)
    endif()
  endwhile()
  set(${out_var} "${rows}" PARENT_SCOPE)
endfunction()

# `markdown_list_items(<text> <out_var>)`: sets out_var to the items of the lists in `text`, nested
# ones included, as a list, each without its `-`, `*` or number: an item that the prose wraps
# onto more lines is given as one line, each line end a space.
function(markdown_list_items text out_var)
  set(rest "${text}")
  set(fenced OFF)
  set(items "")
  set(item "")
  set(in_item OFF)
  while(TRUE)
    set(kind end)
    if(NOT rest STREQUAL "")
      _markdown_next_line()
    endif()
    set(starts OFF)
    if(kind STREQUAL "prose" AND line MATCHES "^[ \t]*([-*]|[0-9]+\\.)[ \t]+(.*)$")
      set(starts ON)
      set(text_of_line "${CMAKE_MATCH_2}")
    endif()
    if(in_item AND kind STREQUAL "prose" AND NOT starts)
      string(STRIP "${line}" line)
      string(APPEND item " ${line}")
      continue()
    endif()
    if(in_item)
      string(REPLACE ";" "\\;" item "${item}")
      list(APPEND items "${item}")
      set(in_item OFF)
    endif()
    if(starts)
      set(item "${text_of_line}")
      set(in_item ON)
    endif()
    if(kind STREQUAL "end")
      break()
    endif()
  endwhile()
  set(${out_var} "${items}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED PAGE OR NOT DEFINED HEADING)
    message(FATAL_ERROR "usage: cmake -DPAGE=<file> -DHEADING=<heading> [-DLANGUAGE=<language>] "
                        "-P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  file(READ "${PAGE}" page)
  markdown_section("${page}" "${HEADING}" section)
  markdown_code("${section}" "${LANGUAGE}" code)
  if(code STREQUAL "")
    if("${LANGUAGE}" STREQUAL "")
      set(kind "code")
    else()
      set(kind "${LANGUAGE} code")
    endif()
    message(FATAL_ERROR "${PAGE}: no ${kind} under the heading \"${HEADING}\"")
  endif()
  # echo ends the text with the line end that it is given without.
  string(REGEX REPLACE "\n$" "" code "${code}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${code}")
endif()

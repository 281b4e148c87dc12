# Builds the variants of this folder with each compiler (g++, clang++) and linker (bfd, gold,
# lld) the machine has, at -O0 and -O2, runs them and prints what they did as tables: how many
# entries ptrmap's naive variants list, where their "willi" literals landed (read by readelf),
# in which order they list, what the other keys give, and what the unchecked downcast does,
# plainly and under the sanitizers; then what clang-tidy, with the project's .clang-tidy, says of
# each wrong variant. Each way of building, running and reading is first shown to work on a
# program known to pass and to refuse one known to fail; where it cannot work here, its rows say
# so in the tool's words. Last, it compares every table and block with the one on this folder's
# page, README.md, for the tools whose versions are those the page names, and fails when they
# differ, showing the rows.
# Run with `cmake -DSOURCE_DIR=<root> -DWORK_DIR=<folder> -DSTANDARD=<17...>
# -DWARNINGS=<flags, space-separated> [-DWARNINGS_AS_ERRORS=ON] -P` this file.
cmake_minimum_required(VERSION 3.25)

include("${SOURCE_DIR}/cmake/markdown.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/tables.cmake")

separate_arguments(warnings UNIX_COMMAND "${WARNINGS}")
set(flags "-std=c++${STANDARD}" ${warnings} "-I${SOURCE_DIR}")
# The downcast's variants are built without -Werror, since what the compilers say of them is
# part of what they show.
set(flags_that_warn ${flags})
if(WARNINGS_AS_ERRORS)
  list(APPEND flags -Werror)
endif()
set(compilers g++ clang++)
set(linkers bfd gold lld)
set(levels -O0 -O2)
set(no_merging -fno-merge-constants)
set(undefined -fsanitize=undefined)
set(address -fsanitize=address)
# AddressSanitizer's leak check at exit is no part of these lessons, and cannot run everywhere
# (not under a tracer, say).
set(ENV{ASAN_OPTIONS} detect_leaks=0)
set(pitfalls "${SOURCE_DIR}/pitfalls")
# The compilers' words in English, whatever the learner's locale.
set(plain_words "${CMAKE_COMMAND}" -E env LC_ALL=C)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
set(side_by_side ${cores})
if(side_by_side GREATER 8)
  set(side_by_side 8)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(diagnostics "")
set(reasons "")

# The programs of the tables of ptrmap's variants, each `<name>` with its sources in
# `<name>_sources` and its extra compiler flag, if any, in `<name>_flag`. Each also links
# scores/scores.cpp.
set(counted one_file one_file_unmerged two_files two_files_unmerged)
set(ordered literals arrays pool)
set(keyed buffer less strcmp view string)
set(programs ${counted} ${ordered} ${keyed})
set(one_file_sources pitfalls/separate_willi.cpp)
set(one_file_unmerged_sources ${one_file_sources})
set(one_file_unmerged_flag ${no_merging})
set(two_files_sources pitfalls/willi_in_two_files.cpp pitfalls/second_willi.cpp)
set(two_files_unmerged_sources ${two_files_sources})
set(two_files_unmerged_flag ${no_merging})
set(literals_sources pitfalls/four_literals.cpp)
set(arrays_sources pitfalls/named_arrays.cpp)
set(pool_sources ptrmap/19.cpp)
set(buffer_sources pitfalls/reused_buffer.cpp)
set(less_sources pitfalls/transparent_less.cpp pitfalls/second_willi.cpp)
set(strcmp_sources pitfalls/strcmp_keys.cpp pitfalls/second_willi.cpp)
set(view_sources pitfalls/string_view_keys.cpp)
set(string_sources pitfalls/string_keys_find.cpp)

# --- Running tools ---------------------------------------------------------------------------

# Sets `out` to the first line that COMMAND... prints, or to "not installed" when it cannot run.
function(first_line out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_QUIET)
  if(NOT status EQUAL 0 OR text STREQUAL "")
    set(${out} "not installed" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "\n.*" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Runs COMMAND... and sets `<out>_status` and `<out>_said` (stdout and stderr together).
function(run out)
  execute_process(COMMAND ${plain_words} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE said
                  ERROR_VARIABLE said)
  set(${out}_status "${status}" PARENT_SCOPE)
  set(${out}_said "${said}" PARENT_SCOPE)
endfunction()

# Sets `out` to the first line of TEXT that names an error, or else its first line: a tool's
# own words for why it failed.
function(tool_words out text)
  string(REGEX MATCH "[^\n]*(error|Error|cannot|not found|No such)[^\n]*" line "${text}")
  if(line STREQUAL "")
    string(REGEX REPLACE "\n.*" "" line "${text}")
  endif()
  string(STRIP "${line}" line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Compiles or links with COMMAND..., and stops the script when that fails. What the tool says
# when it succeeds is kept in `diagnostics`, for the end of the run.
function(build)
  run(built ${ARGN})
  list(JOIN ARGN " " command)
  if(NOT built_status EQUAL 0)
    message(FATAL_ERROR "${command}\nfailed:\n${built_said}")
  endif()
  if(NOT built_said STREQUAL "")
    set(diagnostics "${diagnostics}${command}\n${built_said}" PARENT_SCOPE)
  endif()
endfunction()

# Queues COMMAND... for run_queued(), which runs the queued commands side by side.
set(queued 0)
macro(queue)
  math(EXPR queued "${queued} + 1")
  set(queued_${queued} ${ARGN})
endmacro()

# Runs the queued commands, `side_by_side` at a time (execute_process runs the commands of one
# call at once), and empties the queue. A group in which a command fails or says something is
# run again one command at a time, as build() runs it, so that each says its own words; with
# QUIET, what the commands print is theirs to print, and only a failure stops the script.
function(run_queued)
  set(first 1)
  while(first LESS_EQUAL queued)
    math(EXPR last "${first} + ${side_by_side} - 1")
    if(last GREATER queued)
      set(last ${queued})
    endif()
    set(arguments "")
    foreach(job RANGE ${first} ${last})
      list(APPEND arguments COMMAND ${plain_words} ${queued_${job}})
    endforeach()
    execute_process(${arguments} RESULTS_VARIABLE statuses OUTPUT_VARIABLE said ERROR_VARIABLE said)
    string(REGEX REPLACE "[0;]" "" failed "${statuses}")
    if(ARGV0 STREQUAL "QUIET" AND NOT failed STREQUAL "")
      message(FATAL_ERROR "Of these commands, one or more failed (${statuses}):\n"
                          "${arguments}\n${said}")
    elseif(ARGV0 STREQUAL "QUIET")
      set(said "")
    endif()
    if(NOT failed STREQUAL "" OR NOT said STREQUAL "")
      foreach(job RANGE ${first} ${last})
        build(${queued_${job}})
      endforeach()
    endif()
    math(EXPR first "${last} + 1")
  endwhile()
  set(diagnostics "${diagnostics}" PARENT_SCOPE)
  set(queued 0 PARENT_SCOPE)
endfunction()

# Runs PROGRAM and sets `<out>_status`, `<out>_out` and `<out>_err`.
function(run_program out program)
  execute_process(COMMAND "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE text
                  ERROR_VARIABLE error)
  set(${out}_status "${status}" PARENT_SCOPE)
  set(${out}_out "${text}" PARENT_SCOPE)
  set(${out}_err "${error}" PARENT_SCOPE)
endfunction()

# Sets `out` to the names that the listing TEXT holds, each by its first letter, in its order
# ("w o a c" for willi, otto, anton, caesar), or to "" when TEXT is not a listing: a line that
# is not "name: value" is no entry.
function(listed_initials out text)
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(initials "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([a-z])[a-z]*: -?[0-9.]+$")
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    list(APPEND initials "${CMAKE_MATCH_1}")
  endforeach()
  list(JOIN initials " " initials)
  set(${out} "${initials}" PARENT_SCOPE)
endfunction()

# Runs the listing program PROGRAM and sets `out` to its names' initials; stops the script when
# the program fails, writes to stderr or prints what is no listing.
function(listing out program)
  run_program(ran "${program}")
  listed_initials(initials "${ran_out}")
  if(NOT ran_status EQUAL 0 OR NOT ran_err STREQUAL "" OR initials STREQUAL "")
    message(FATAL_ERROR "${program} ended with ${ran_status}, printing\n${ran_out}${ran_err}")
  endif()
  set(${out} "${initials}" PARENT_SCOPE)
endfunction()

# The reader of listings, shown to read one and to refuse what is none.
listed_initials(read "willi: 7.7\notto: 8.8\nanton: 10.1\ncaesar: 11.11\n")
listed_initials(refused "willi: 7.7\nwilli 9.9\n")
if(NOT read STREQUAL "w o a c" OR NOT refused STREQUAL "")
  message(FATAL_ERROR "The reader of listings reads a listing as \"${read}\" and a broken one as "
                      "\"${refused}\"")
endif()

# --- The tools, their versions, and proofs that each way of using them works ------------------

# The probes: one that every way must take, and, for each way, one that it must refuse.
set(probe_dir "${WORK_DIR}/probes")
file(MAKE_DIRECTORY "${probe_dir}")
file(WRITE "${probe_dir}/good.cpp" "int main() { return 0; }\n")
file(WRITE "${probe_dir}/broken.cpp" "int main() { return undeclared; }\n")
file(WRITE "${probe_dir}/unresolved.cpp" "int missing();\nint main() { return missing(); }\n")
file(WRITE "${probe_dir}/overflow.cpp"
     "int main(int count, char**) {\n  int big = 2147483647;\n  big += count;\n"
     "  return big < 0 ? 0 : 1;\n}\n")
file(WRITE "${probe_dir}/out_of_bounds.cpp"
     "int main(int count, char**) {\n  int one[1] = {0};\n  return one[count];\n}\n")
file(WRITE "${probe_dir}/two_willis.cpp"
     "extern const char first[] = \"willi\";\nextern const char second[] = \"willi\";\n")
file(WRITE "${probe_dir}/zero.cpp"
     "int main() {\n  int* none = 0;\n  return none == nullptr ? 0 : 1;\n}\n")

foreach(compiler IN LISTS compilers)
  find_program(path NAMES ${compiler} NO_CACHE)
  set(path_${compiler} "")
  set(version_${compiler} "not installed")
  if(path)
    set(version_option -dumpversion)
    if(compiler STREQUAL "g++")
      set(version_option -dumpfullversion)
    endif()
    first_line(version_${compiler} "${path}" ${version_option})
    set(path_${compiler} "${path}")
  endif()
  unset(path)
endforeach()
foreach(linker IN LISTS linkers)
  first_line(version_${linker} ld.${linker} --version)
endforeach()
first_line(version_readelf readelf --version)
find_program(clang_tidy NAMES clang-tidy NO_CACHE)
set(version_clang-tidy "not installed")
if(clang_tidy)
  execute_process(COMMAND "${clang_tidy}" --version OUTPUT_VARIABLE text ERROR_QUIET)
  string(REGEX MATCH "[^\n]*version [^\n]*" version_clang-tidy "${text}")
  string(STRIP "${version_clang-tidy}" version_clang-tidy)
endif()
set(tools ${compilers} ${linkers} readelf clang-tidy)

# Each way is tried on its probes; `usable_<way>` is TRUE where it works, and otherwise
# `reason_<way>` says why, in the tool's words, in the list above the tables. The rows of a way
# that cannot work here point at that list and are compared with nothing (their tools include
# `unusable`, which the page names no version of).
set(cannot_compile "cannot compile, as said above")
set(cannot_link "cannot link, as said above")
set(cannot_run "cannot run, as said above")
macro(unusable way)
  string(CONCAT _reason ${ARGN})
  set(usable_${way} FALSE)
  set(reason_${way} "${_reason}")
  list(APPEND reasons "${_reason}")
  if(NOT _reason MATCHES ": not installed$")
    list(APPEND broken "${_reason}")
  endif()
endmacro()
set(broken "")

foreach(compiler IN LISTS compilers)
  set(cxx "${path_${compiler}}")
  set(usable_${compiler} FALSE)
  if(cxx STREQUAL "")
    unusable(${compiler} "${compiler}: not installed")
    continue()
  endif()
  set(probe "${probe_dir}/${compiler}")
  # Compiling with the strict flags: a clean program without a word, a broken one refused.
  run(good "${cxx}" ${flags} -O2 -c "${probe_dir}/good.cpp" -o "${probe}.good.o")
  run(broken "${cxx}" ${flags} -O2 -c "${probe_dir}/broken.cpp" -o "${probe}.broken.o")
  if(NOT good_status EQUAL 0 OR NOT good_said STREQUAL "")
    tool_words(words "${good_said}")
    unusable(${compiler} "${compiler} ${flags}: ${words}")
    continue()
  elseif(broken_status EQUAL 0)
    unusable(${compiler} "${compiler} compiles a program that uses an undeclared name")
    continue()
  endif()
  set(usable_${compiler} TRUE)

  # Linking with each linker: a program links and runs, one that calls a function defined
  # nowhere is refused.
  run(unresolved "${cxx}" -c "${probe_dir}/unresolved.cpp" -o "${probe}.unresolved.o")
  foreach(linker IN LISTS linkers)
    set(way ${compiler}_${linker})
    set(usable_${way} FALSE)
    if(version_${linker} STREQUAL "not installed")
      unusable(${way} "ld.${linker}: not installed")
      continue()
    endif()
    run(linked "${cxx}" -fuse-ld=${linker} "${probe}.good.o" -o "${probe}.${linker}")
    run(refused "${cxx}" -fuse-ld=${linker} "${probe}.unresolved.o" -o "${probe}.unresolved")
    if(NOT linked_status EQUAL 0)
      tool_words(words "${linked_said}")
      unusable(${way} "${compiler} -fuse-ld=${linker}: ${words}")
      continue()
    endif()
    run_program(ran "${probe}.${linker}")
    if(NOT ran_status EQUAL 0)
      unusable(${way} "${compiler} -fuse-ld=${linker}: the program it links ends with "
               "${ran_status}")
    elseif(refused_status EQUAL 0)
      unusable(${way} "${compiler} -fuse-ld=${linker} links a call of a function defined nowhere")
    else()
      set(usable_${way} TRUE)
    endif()
  endforeach()

  # Each sanitizer: a clean program runs clean, a planted fault is reported.
  foreach(sanitizer IN ITEMS undefined address)
    set(way ${compiler}_${sanitizer})
    set(usable_${way} FALSE)
    set(faulty overflow)
    set(report "runtime error: signed integer overflow")
    if(sanitizer STREQUAL "address")
      set(faulty out_of_bounds)
      set(report "ERROR: AddressSanitizer: stack-buffer-overflow")
    endif()
    run(clean "${cxx}" ${${sanitizer}} "${probe_dir}/good.cpp" -o "${probe}.${sanitizer}")
    run(planted "${cxx}" -O0 ${${sanitizer}} "${probe_dir}/${faulty}.cpp" -o
        "${probe}.${sanitizer}.planted")
    if(NOT clean_status EQUAL 0)
      tool_words(words "${clean_said}")
      unusable(${way} "${compiler} ${${sanitizer}}: ${words}")
      continue()
    endif()
    run_program(ran_clean "${probe}.${sanitizer}")
    run_program(ran_planted "${probe}.${sanitizer}.planted")
    if(NOT ran_clean_status EQUAL 0 OR NOT ran_clean_err STREQUAL "")
      tool_words(words "${ran_clean_err}")
      unusable(${way} "${compiler} ${${sanitizer}}: a clean program ends with "
               "${ran_clean_status}: ${words}")
    elseif(NOT ran_planted_err MATCHES "${report}")
      unusable(${way} "${compiler} ${${sanitizer}}: a planted fault goes unreported")
    else()
      set(usable_${way} TRUE)
    endif()
  endforeach()
endforeach()

# Sets `<out>_count` to how many "willi" strings readelf finds in the sections named .rodata*
# of FILE, and `<out>_sections` to the sections that hold them, each with its flags as readelf
# gives them (".rodata.str1.1 AMS").
function(willis out file)
  execute_process(COMMAND readelf -W -S "${file}" OUTPUT_VARIABLE listed ERROR_QUIET)
  set(row " (\\.rodata[^ ]*) +PROGBITS +[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ +[A-Z]*")
  string(REGEX MATCHALL "${row}" lines "${listed}")
  set(dumps "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^ ([^ ]+) .* ([A-Z]*)$" line "${line}")
    set(flags_of_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    list(APPEND dumps "${CMAKE_MATCH_1}")
  endforeach()
  set(count 0)
  set(sections "")
  foreach(section IN LISTS dumps)
    execute_process(COMMAND readelf -W -p "${section}" "${file}" OUTPUT_VARIABLE dumped ERROR_QUIET)
    # readelf shows each string from where the bytes before it stop being text, so a "willi"
    # right after other data ends a line of its own.
    string(REGEX MATCHALL "willi\n" found "${dumped}")
    list(LENGTH found found)
    if(found GREATER 0)
      math(EXPR count "${count} + ${found}")
      list(APPEND sections "${section} ${flags_of_${section}}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sections)
  list(JOIN sections " + " sections)
  set(${out}_count ${count} PARENT_SCOPE)
  set(${out}_sections "${sections}" PARENT_SCOPE)
endfunction()

# readelf, shown to find two "willi" arrays, which the language keeps apart, and the pool's one.
set(usable_readelf FALSE)
if(version_readelf STREQUAL "not installed")
  unusable(readelf "readelf: not installed")
else()
  foreach(compiler IN LISTS compilers)
    if(usable_${compiler})
      set(probe "${probe_dir}/${compiler}")
      run(two "${path_${compiler}}" ${flags} -O2 -c "${probe_dir}/two_willis.cpp" -o
          "${probe}.two.o")
      run(one "${path_${compiler}}" ${flags} -O2 -c "${SOURCE_DIR}/ptrmap/19.cpp" -o
          "${probe}.one.o")
      willis(two "${probe}.two.o")
      willis(one "${probe}.one.o")
      if(two_count EQUAL 2 AND one_count EQUAL 1)
        set(usable_readelf TRUE)
      else()
        unusable(readelf "readelf finds ${two_count} \"willi\" in two arrays that hold one each, "
                 "and ${one_count} in the name pool")
      endif()
      break()
    endif()
  endforeach()
endif()

# clang-tidy, with the project's .clang-tidy as the lint preset runs it, shown to pass a clean
# program and to flag a planted 0 for a null pointer. It writes the checks it fires to a file.
set(tidy_flags -- ${flags_that_warn})
set(usable_clang-tidy FALSE)
function(tidy_checks out file fixes)
  execute_process(COMMAND "${clang_tidy}" "--config-file=${SOURCE_DIR}/.clang-tidy"
                          "--export-fixes=${fixes}" "${file}" ${tidy_flags} RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_QUIET)
  checks_in(checks "${fixes}")
  set(${out} "${checks}" PARENT_SCOPE)
endfunction()
function(checks_in out fixes)
  set(checks "")
  if(EXISTS "${fixes}")
    file(STRINGS "${fixes}" names REGEX "DiagnosticName:")
    foreach(name IN LISTS names)
      string(REGEX REPLACE ".*DiagnosticName: +" "" name "${name}")
      list(APPEND checks "${name}")
    endforeach()
  endif()
  list(REMOVE_DUPLICATES checks)
  list(JOIN checks " " checks)
  set(${out} "${checks}" PARENT_SCOPE)
endfunction()
if(NOT clang_tidy)
  unusable(clang-tidy "clang-tidy: not installed")
else()
  tidy_checks(clean "${probe_dir}/good.cpp" "${probe_dir}/good.yaml")
  tidy_checks(planted "${probe_dir}/zero.cpp" "${probe_dir}/zero.yaml")
  if(NOT clean STREQUAL "" OR NOT planted MATCHES "(^| )modernize-use-nullptr( |$)")
    unusable(clang-tidy "clang-tidy flags a clean program with \"${clean}\" and a planted 0 for "
             "a null pointer with \"${planted}\"")
  else()
    set(usable_clang-tidy TRUE)
  endif()
endif()

# --- Building --------------------------------------------------------------------------------

# Whether each compiler takes -fno-merge-constants as it is, or accepts it with a warning, which
# may mean that it ignores it (then its objects show whether it does), or refuses it.
foreach(compiler IN LISTS compilers)
  if(NOT usable_${compiler})
    continue()
  endif()
  run(merging "${path_${compiler}}" ${no_merging} -c "${probe_dir}/good.cpp" -o
      "${probe_dir}/${compiler}.merging.o")
  if(NOT merging_status EQUAL 0)
    set(no_merging_${compiler} refused)
  elseif(merging_said STREQUAL "")
    set(no_merging_${compiler} taken)
  else()
    set(no_merging_${compiler} warned)
    tool_words(words "${merging_said}")
    add_entry(flag_words "${compiler}" "${compiler}: ${words}")
  endif()
endforeach()

# The objects, in `<compiler><level>/`: `<stem>.o`, and `<stem>.unmerged.o` with the flag.
foreach(compiler IN LISTS compilers)
  if(NOT usable_${compiler})
    continue()
  endif()
  set(cxx "${path_${compiler}}")
  foreach(level IN LISTS levels)
    set(objects "${WORK_DIR}/${compiler}${level}")
    file(MAKE_DIRECTORY "${objects}")
    set(sources scores/scores.cpp)
    foreach(program IN LISTS programs)
      list(APPEND sources ${${program}_sources})
    endforeach()
    list(REMOVE_DUPLICATES sources)
    foreach(source IN LISTS sources)
      get_filename_component(stem "${source}" NAME_WE)
      queue("${cxx}" ${flags} ${level} -c "${SOURCE_DIR}/${source}" -o "${objects}/${stem}.o")
    endforeach()
    if(no_merging_${compiler} STREQUAL "taken")
      foreach(source IN LISTS one_file_sources two_files_sources)
        get_filename_component(stem "${source}" NAME_WE)
        queue("${cxx}" ${flags} ${no_merging} ${level} -c "${SOURCE_DIR}/${source}" -o
              "${objects}/${stem}.unmerged.o")
      endforeach()
    endif()
    # The downcast's variants; the one that reads past the object is built further down, to
    # keep what the compiler says of it.
    set(plain ${flags_that_warn} ${level} -c)
    queue("${cxx}" ${plain} "${pitfalls}/unchecked_downcast.cpp" -o "${objects}/unchecked.o")
    queue("${cxx}" ${plain} "${SOURCE_DIR}/downcast/family.cpp" -o "${objects}/family.o")
    queue("${cxx}" ${plain} "${pitfalls}/reference_downcast.cpp" -o "${objects}/reference.o")
    if(usable_${compiler}_undefined)
      queue("${cxx}" ${plain} ${undefined} "${pitfalls}/unchecked_downcast.cpp" -o
            "${objects}/unchecked.undefined.o")
      queue("${cxx}" ${plain} ${undefined} -fno-sanitize-recover=undefined
            "${pitfalls}/unchecked_downcast.cpp" -o "${objects}/unchecked.fatal.o")
      queue("${cxx}" ${plain} ${undefined} "${SOURCE_DIR}/downcast/family.cpp" -o
            "${objects}/family.undefined.o")
    endif()
  endforeach()
endforeach()
run_queued()
# A warned flag is built without -Werror, which would make its warning an error, and what the
# compiler says of it is said once, above the table.
foreach(compiler IN LISTS compilers)
  if(usable_${compiler} AND no_merging_${compiler} STREQUAL "warned")
    foreach(level IN LISTS levels)
      foreach(source IN LISTS one_file_sources two_files_sources)
        get_filename_component(stem "${source}" NAME_WE)
        queue("${path_${compiler}}" ${flags_that_warn} ${no_merging} ${level} -c
              "${SOURCE_DIR}/${source}" -o "${WORK_DIR}/${compiler}${level}/${stem}.unmerged.o")
      endforeach()
    endforeach()
  endif()
endforeach()
run_queued(QUIET)

# The objects of a program, for COMPILER at LEVEL.
function(program_objects out program compiler level)
  set(objects "${WORK_DIR}/${compiler}${level}")
  set(suffix "")
  if(${program}_flag)
    set(suffix ".unmerged")
  endif()
  set(result "")
  foreach(source IN LISTS ${program}_sources)
    get_filename_component(stem "${source}" NAME_WE)
    list(APPEND result "${objects}/${stem}${suffix}.o")
  endforeach()
  list(APPEND result "${objects}/scores.o")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# A cell for the flag's programs where the flag is refused, or ignored: accepted with a warning,
# and the objects, byte for byte, those built without it.
foreach(compiler IN LISTS compilers)
  foreach(level IN LISTS levels)
    foreach(program IN LISTS counted)
      set(cell_${compiler}${level}_${program} "")
      if(NOT ${program}_flag)
        continue()
      endif()
      if(no_merging_${compiler} STREQUAL "refused")
        set(cell_${compiler}${level}_${program} "no flag")
      elseif(no_merging_${compiler} STREQUAL "warned")
        set(ignored TRUE)
        foreach(source IN LISTS ${program}_sources)
          get_filename_component(stem "${source}" NAME_WE)
          file(SHA256 "${WORK_DIR}/${compiler}${level}/${stem}.o" without_flag)
          file(SHA256 "${WORK_DIR}/${compiler}${level}/${stem}.unmerged.o" with_flag)
          if(NOT with_flag STREQUAL without_flag)
            set(ignored FALSE)
          endif()
        endforeach()
        if(ignored)
          set(cell_${compiler}${level}_${program} ignored)
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# Links each program with each linker, side by side.
foreach(compiler IN LISTS compilers)
  foreach(linker IN LISTS linkers)
    if(NOT usable_${compiler} OR NOT usable_${compiler}_${linker})
      continue()
    endif()
    foreach(level IN LISTS levels)
      foreach(program IN LISTS programs)
        if(NOT "${cell_${compiler}${level}_${program}}" STREQUAL "")
          continue()
        endif()
        program_objects(objects ${program} ${compiler} ${level})
        queue("${path_${compiler}}" -fuse-ld=${linker} ${objects} -o
              "${WORK_DIR}/${compiler}${level}/${program}.${linker}")
      endforeach()
    endforeach()
  endforeach()
endforeach()
run_queued()

# --- The tables of ptrmap's variants ---------------------------------------------------------

set(count_header compiler linker level "one file" "one, flag" "two files" "two, flag")
set(landing_header compiler level layout "willis in the objects" ${linkers})
set(order_header compiler linker level literals arrays pool)
set(keys_header compiler linker level buffer "less<>" strcmp view string)
set(find_header compiler linker level "less<>" "less<std::string>")
set(layouts one_file one_file_unmerged two_files two_files_unmerged)
set(one_file_layout "one file")
set(one_file_unmerged_layout "one, flag")
set(two_files_layout "two files")
set(two_files_unmerged_layout "two, flag")
set(any_five FALSE)
set(order_differs FALSE)
foreach(compiler IN LISTS compilers)
  foreach(linker IN LISTS linkers)
    set(row_tools "${compiler},${linker}")
    if(NOT usable_${compiler})
      foreach(table IN ITEMS count order keys find)
        add_row(${table} "${row_tools},unusable" ${compiler} ${linker} "" "${cannot_compile}")
      endforeach()
      continue()
    endif()
    if(NOT usable_${compiler}_${linker})
      foreach(table IN ITEMS count order keys find)
        add_row(${table} "${row_tools},unusable" ${compiler} ${linker} "" "${cannot_link}")
      endforeach()
      continue()
    endif()
    foreach(level IN LISTS levels)
      set(built "${WORK_DIR}/${compiler}${level}")
      foreach(program IN LISTS programs)
        set(${program} "${cell_${compiler}${level}_${program}}")
        if(${program} STREQUAL "" AND NOT program STREQUAL "string")
          listing(${program} "${built}/${program}.${linker}")
        endif()
      endforeach()
      foreach(program IN LISTS counted)
        if(NOT "${cell_${compiler}${level}_${program}}" STREQUAL "")
          continue()
        endif()
        string(REPLACE " " ";" names "${${program}}")
        list(LENGTH names ${program})
        if(${program} EQUAL 5)
          set(any_five TRUE)
        endif()
      endforeach()
      if(NOT literals STREQUAL pool OR NOT arrays STREQUAL pool)
        set(order_differs TRUE)
      endif()
      # The program with std::string keys ends its listing with the allocations of its finds.
      run_program(ran "${built}/string.${linker}")
      set(counts_line "^(.*)allocations of find: ([0-9]+) with std::less<>, ([0-9]+) with "
                      "std::less<std::string>\n$")
      string(JOIN "" counts_line ${counts_line})
      if(NOT ran_status EQUAL 0 OR NOT ran_err STREQUAL "" OR NOT ran_out MATCHES "${counts_line}")
        message(FATAL_ERROR "${built}/string.${linker} ended with ${ran_status}, printing\n"
                            "${ran_out}${ran_err}")
      endif()
      set(transparent ${CMAKE_MATCH_2})
      set(converting ${CMAKE_MATCH_3})
      listed_initials(string "${CMAKE_MATCH_1}")
      add_row(count "${row_tools}" ${compiler} ${linker} ${level} ${one_file} ${one_file_unmerged}
              ${two_files} ${two_files_unmerged})
      add_row(order "${row_tools}" ${compiler} ${linker} ${level} "${literals}" "${arrays}"
              "${pool}")
      add_row(keys "${row_tools}" ${compiler} ${linker} ${level} "${buffer}" "${less}" "${strcmp}"
              "${view}" "${string}")
      add_row(find "${row_tools}" ${compiler} ${linker} ${level} ${transparent} ${converting})
    endforeach()
  endforeach()
endforeach()

# Where each "willi" landed: the sections of the objects that hold one, and how many the
# program holds, as readelf reads them.
string(REPLACE ";" "," linker_tools "${linkers};readelf")
foreach(compiler IN LISTS compilers)
  set(row_tools "${compiler},${linker_tools}")
  if(NOT usable_${compiler} OR NOT usable_readelf)
    set(reason "${cannot_run}")
    if(NOT usable_${compiler})
      set(reason "${cannot_compile}")
    endif()
    add_row(landing "${row_tools},unusable" ${compiler} "" "" "${reason}")
    continue()
  endif()
  foreach(level IN LISTS levels)
    set(built "${WORK_DIR}/${compiler}${level}")
    foreach(layout IN LISTS layouts)
      if(NOT "${cell_${compiler}${level}_${layout}}" STREQUAL "no flag")
        program_objects(objects ${layout} ${compiler} ${level})
        list(REMOVE_AT objects -1)
        set(counts "")
        set(sections "")
        foreach(object IN LISTS objects)
          willis(object "${object}")
          list(APPEND counts ${object_count})
          list(APPEND sections "${object_sections}")
        endforeach()
        list(REMOVE_DUPLICATES sections)
        list(JOIN counts "+" counts)
        list(JOIN sections " / " sections)
        set(cells "${counts} ${sections}")
      else()
        set(cells "no flag")
      endif()
      foreach(linker IN LISTS linkers)
        set(cell "-")
        # An ignored flag's program is the one built without it.
        set(program ${layout})
        if(NOT "${cell_${compiler}${level}_${layout}}" STREQUAL "")
          string(REGEX REPLACE "_unmerged$" "" program "${layout}")
        endif()
        if(usable_${compiler}_${linker} AND NOT "${cell_${compiler}${level}_${layout}}" STREQUAL
                                            "no flag")
          willis(linked "${built}/${program}.${linker}")
          set(cell ${linked_count})
        endif()
        list(APPEND cells ${cell})
      endforeach()
      set(tools_of_row "${row_tools}")
      if("-" IN_LIST cells)
        string(APPEND tools_of_row ",unusable")
      endif()
      add_row(landing "${tools_of_row}" ${compiler} ${level} "${${layout}_layout}" ${cells})
    endforeach()
  endforeach()
endforeach()

set(count_heading "How many entries")
set(count_keys 3)
string(
  CONCAT
    count_title
    "How many entries ptrmap lists when steps 1 and 3 each write a \"willi\" literal of their "
    "own: 4 when the two literals are one object, 5 when they are two. one file: both in one "
    "file. two files: step 3's in a second file, which only the linker can merge with step 1's. "
    "one, flag and two, flag: the same, built with ${no_merging} (\"ignored\" where the compiler "
    "warns of the flag and builds, byte for byte, the objects it builds without it, \"no flag\" "
    "where it refuses it). What a compiler that warns says of the flag is below the tables.")
if(any_five)
  string(CONCAT count_sentence
                "The same source lists \"willi\" twice on some rows and once on others: "
                "whether two equal literals are one object is the toolchain's choice.")
else()
  string(CONCAT count_sentence
                "Every row lists \"willi\" once here, but whether two equal literals are "
                "one object is the toolchain's choice, which another one may make otherwise.")
endif()
set(landing_heading "Where each willi landed")
set(landing_keys 3)
string(
  CONCAT
    landing_title
    "Where the \"willi\" literals landed, as readelf reads them: how many each object holds, in "
    "which section, with its flags (M: the linker may merge equal strings in it), and how many "
    "the program holds, linked by each linker.")
string(
  CONCAT landing_sentence
         "Two literals in one file are one object already. In two files they become one only where "
         "the compiler put them in a mergeable section (flag M), and then every linker merges them."
)
set(order_heading "The order of the listing")
set(order_keys 3)
string(
  CONCAT
    order_title
    "The order of the listing, each name by its first letter (w o a c: willi otto anton caesar), "
    "with the names stored as four separate literals, as four named arrays (inline constexpr "
    "char willi[] = \"willi\" and so on), and in the project's name pool.")
if(order_differs)
  string(CONCAT order_sentence
                "Only the pool gives the same order on every row: separate literals or "
                "arrays in first-use order are luck, which another linker or level takes away.")
else()
  string(CONCAT order_sentence "Every row gives the pool's order here, but only the pool's is "
                "guaranteed: separate literals or arrays may lie in any order.")
endif()
set(keys_heading "Other keys")
set(keys_keys 3)
string(
  CONCAT
    keys_title
    "The same script with other keys: each name copied into one char buffer whose address is the "
    "key, const char* with std::less<>, const char* with a strcmp comparator, std::string_view "
    "over the name pool, and std::string with std::less<>. The three last are the fixes.")
string(
  CONCAT keys_sentence
         "Only keys compared by their text (strcmp, view, string) give one table everywhere: "
         "std::less<> still compares the pointers, and the buffer leaves one entry, the last name.")
set(find_heading "A find without a copy")
set(find_keys 3)
string(
  CONCAT
    find_title
    "How many allocations find(\"maximilian-bartholomew-ferdinand\") takes, by a const char*, in "
    "a table keyed by std::string, with std::less<> and with std::less<std::string>.")
string(
  CONCAT find_sentence
         "std::less<std::string> copies the name into a std::string for each find, and a name this "
         "long does not fit in the string itself, while std::less<> compares it as it stands.")
list(APPEND tables count landing order keys find)

# --- The downcast's variants -----------------------------------------------------------------

# Each runs with each compiler's own linker: the linker plays no part in what a cast does.
set(downcast_header compiler level "foo()" dynamic_cast UBSan "UBSan, stops")
set(past_header compiler level said count again)
set(sanitized_header compiler level UBSan ASan)
set(forms_header compiler level "dynamic_cast<C&>" "no virtual function")

# Sets `out` to what follows PREFIX in the one line TEXT, or to TEXT itself where it is not so.
function(after_prefix out text prefix)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(LENGTH "${prefix}" length)
  string(FIND "${text}" "${prefix}" at)
  if(at EQUAL 0 AND NOT text MATCHES "\n")
    string(SUBSTRING "${text}" ${length} -1 text)
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Sets `out` to the kind of a sanitizer's first report in ERR and the STATUS the run ended with
# ("downcast, 0"), or to "no report, STATUS".
function(report_kind out err status)
  if(err MATCHES "runtime error: ([a-z ]+) (of|on|within) address")
    set(kind "${CMAKE_MATCH_1}")
  elseif(err MATCHES "ERROR: AddressSanitizer: ([a-z-]+)")
    set(kind "${CMAKE_MATCH_1}")
  else()
    set(kind "no report")
  endif()
  set(${out} "${kind}, ${status}" PARENT_SCOPE)
endfunction()

set(non_polymorphic "${pitfalls}/non_polymorphic_downcast.cpp")
set(asan_missed FALSE)
foreach(compiler IN LISTS compilers)
  set(cxx "${path_${compiler}}")
  if(NOT usable_${compiler})
    foreach(table IN ITEMS downcast past sanitized forms)
      add_row(${table} "${compiler},unusable" ${compiler} "" "${cannot_compile}")
    endforeach()
    continue()
  endif()
  foreach(level IN LISTS levels)
    set(built "${WORK_DIR}/${compiler}${level}")
    set(plain ${flags_that_warn} ${level})
    # static_cast<C*> of a B, C without a member of its own.
    build("${cxx}" "${built}/unchecked.o" "${built}/family.o" -o "${built}/unchecked")
    run_program(ran "${built}/unchecked")
    string(REGEX MATCH "^[^\n]*\n" first "${ran_out}")
    string(REPLACE "${first}" "" second "${ran_out}")
    after_prefix(foo "${first}" "static_cast<C*>(a)->foo(): ")
    after_prefix(checked "${second}" "dynamic_cast<C*>(a): ")
    if(NOT ran_status EQUAL 0 OR NOT ran_err STREQUAL "")
      set(checked "${checked} (ended with ${ran_status})")
    endif()
    set(undefined_cell "${cannot_run}")
    set(fatal_cell "${cannot_run}")
    set(row_tools "${compiler},unusable")
    if(usable_${compiler}_undefined)
      set(row_tools "${compiler}")
      build("${cxx}" ${undefined} "${built}/unchecked.undefined.o" "${built}/family.undefined.o" -o
            "${built}/unchecked.undefined")
      build("${cxx}" ${undefined} "${built}/unchecked.fatal.o" "${built}/family.undefined.o" -o
            "${built}/unchecked.fatal")
      run_program(ran "${built}/unchecked.undefined")
      report_kind(undefined_cell "${ran_err}" ${ran_status})
      run_program(ran "${built}/unchecked.fatal")
      report_kind(fatal_cell "${ran_err}" ${ran_status})
    endif()
    add_row(downcast "${row_tools}" ${compiler} ${level} "${foo}" "${checked}" "${undefined_cell}"
            "${fatal_cell}")

    # The same cast to a C with a member: what the compiler says, and two runs.
    set(past_source "${pitfalls}/downcast_past_the_object.cpp")
    run(past "${cxx}" ${plain} "${past_source}" -o "${built}/past")
    if(NOT past_status EQUAL 0)
      message(FATAL_ERROR "${compiler} ${level} failed to build ${past_source}:\n${past_said}")
    endif()
    string(REGEX MATCHALL "\\[-W[a-z0-9=-]+\\]" said "${past_said}")
    list(REMOVE_DUPLICATES said)
    string(REGEX REPLACE "[][]" "" said "${said}")
    list(JOIN said " " said)
    if(said STREQUAL "")
      set(said nothing)
    endif()
    set(values "")
    foreach(run_number RANGE 1 2)
      run_program(ran "${built}/past")
      after_prefix(value "${ran_out}" "static_cast<C*>(a)->count: ")
      if(NOT ran_status EQUAL 0 OR NOT ran_err STREQUAL "")
        set(value "${value} (ended with ${ran_status})")
      endif()
      list(APPEND values "${value}")
    endforeach()
    add_row(past "${compiler}" ${compiler} ${level} "${said}" ${values})

    # And under each sanitizer; what the compiler says there is what it said above.
    set(cells "")
    set(row_tools "${compiler}")
    foreach(sanitizer IN ITEMS undefined address)
      if(NOT usable_${compiler}_${sanitizer})
        list(APPEND cells "${cannot_run}")
        set(row_tools "${compiler},unusable")
        continue()
      endif()
      run(sanitized "${cxx}" ${plain} ${${sanitizer}} "${past_source}" -o
          "${built}/past.${sanitizer}")
      if(NOT sanitized_status EQUAL 0)
        message(FATAL_ERROR "${compiler} ${level} ${${sanitizer}} failed to build "
                            "${past_source}:\n${sanitized_said}")
      endif()
      run_program(ran "${built}/past.${sanitizer}")
      report_kind(cell "${ran_err}" ${ran_status})
      if(cell MATCHES "^no report")
        set(asan_missed TRUE)
      endif()
      list(APPEND cells "${cell}")
    endforeach()
    add_row(sanitized "${row_tools}" ${compiler} ${level} ${cells})

    # The reference form, and a root without a virtual function.
    build("${cxx}" "${built}/reference.o" "${built}/family.o" -o "${built}/reference")
    run_program(ran "${built}/reference")
    after_prefix(reference "${ran_out}" "dynamic_cast<C&>(a): ")
    if(NOT ran_status EQUAL 0 OR NOT ran_err STREQUAL "")
      set(reference "${reference} (ended with ${ran_status})")
    endif()
    run(refused "${cxx}" ${plain} -c "${non_polymorphic}" -o "${built}/non_polymorphic.o")
    set(refusal "compiles")
    if(NOT refused_status EQUAL 0)
      set(refusal "refused, as below")
    endif()
    add_row(forms "${compiler}" ${compiler} ${level} "${reference}" "${refusal}")
    if(level STREQUAL "-O0")
      string(REGEX MATCH "error: [^\n]*" words "${refused_said}")
      if(words STREQUAL "")
        tool_words(words "${refused_said}")
      endif()
      add_entry(refusals "${compiler}" "${compiler}: ${words}")
    endif()
  endforeach()
endforeach()

set(downcast_heading "The unchecked downcast, as printed")
set(downcast_keys 2)
string(
  CONCAT
    downcast_title
    "unchecked_downcast.cpp: static_cast<C*> of an object that is only a B, then foo() through "
    "it, beside dynamic_cast<C*>, built plainly, with UndefinedBehaviorSanitizer (${undefined}), "
    "and with it stopping at its first report (-fno-sanitize-recover=undefined). A sanitizer's "
    "cell is the kind of its first report and the run's status.")
string(
  CONCAT downcast_sentence
         "The wrong cast seems to work, without a word from the compilers, while UBSan sees it and "
         "dynamic_cast tells the truth: the object is no C.")
set(past_heading "Reading past the object")
set(past_keys 2)
set(past_kinds 3 4)
string(
  CONCAT past_title
         "downcast_past_the_object.cpp: the same cast, to a C with an int member of its own, which "
         "the run reads and prints, twice, and what the compiler said, as its warnings' names.")
string(
  CONCAT
    past_sentence
    "The member is not there: the value is whatever lies past the B, and may change from run to "
    "run, so only its kind, a number, is compared with the page.")
set(sanitized_heading "Reading past the object, under the sanitizers")
set(sanitized_keys 2)
string(CONCAT sanitized_title
              "downcast_past_the_object.cpp under UndefinedBehaviorSanitizer (${undefined}) and "
              "AddressSanitizer (${address}): the kind of the first report, and the run's status.")
string(
  CONCAT sanitized_sentence
         "UBSan sees the wrong cast and lets the run go on, ASan sees the read past the object and "
         "stops it")
if(asan_missed)
  string(APPEND sanitized_sentence ", but only where the optimiser has left the read as written.")
else()
  string(APPEND sanitized_sentence ".")
endif()
set(forms_heading "The other forms of the check")
set(forms_keys 2)
string(
  CONCAT
    forms_title "reference_downcast.cpp: dynamic_cast<C&> of a B, and what it throws. "
    "non_polymorphic_downcast.cpp: dynamic_cast from a root without a virtual function, a build "
    "that is meant to fail.")
string(
  CONCAT
    forms_sentence
    "The reference form throws where the pointer form gives null, and without a virtual function "
    "there is no dynamic type to check, so the compiler refuses.")
list(APPEND tables downcast past sanitized forms)
set(refusals_heading "What the compilers say of a root without a virtual function")
string(CONCAT refusals_title "What each compiler said, refusing non_polymorphic_downcast.cpp:")
list(APPEND blocks refusals)
set(flag_words_heading "What clang++ does with `${no_merging}`")
set(flag_words_title "What each compiler that warns of ${no_merging} said of it:")
if(flag_words_entries)
  list(APPEND blocks flag_words)
endif()

# --- What clang-tidy says of each wrong variant -----------------------------------------------

set(tidy_header variant clang-tidy)
set(tidied separate_willi willi_in_two_files four_literals named_arrays reused_buffer
           transparent_less unchecked_downcast downcast_past_the_object)
# One run over all of them, which writes each finding with the file it is in.
set(tidy_fixes "${WORK_DIR}/tidy.yaml")
if(usable_clang-tidy)
  set(files "")
  foreach(variant IN LISTS tidied)
    list(APPEND files "${pitfalls}/${variant}.cpp")
  endforeach()
  execute_process(COMMAND "${clang_tidy}" "--config-file=${SOURCE_DIR}/.clang-tidy"
                          "--export-fixes=${tidy_fixes}" ${files} ${tidy_flags}
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "clang-tidy failed on the variants:\n${said}")
  endif()
endif()
set(checks_of "")
if(EXISTS "${tidy_fixes}")
  file(STRINGS "${tidy_fixes}" lines REGEX "DiagnosticName:|FilePath:")
  set(name "")
  foreach(line IN LISTS lines)
    if(line MATCHES "DiagnosticName: +(.*)$")
      set(name "${CMAKE_MATCH_1}")
    elseif(NOT name STREQUAL "" AND line MATCHES "FilePath: +'.*/([^/]+)\\.cpp'")
      list(APPEND checks_of_${CMAKE_MATCH_1} "${name}")
      set(name "")
    endif()
  endforeach()
endif()
foreach(variant IN LISTS tidied)
  set(checks "${cannot_run}")
  set(row_tools "clang-tidy,unusable")
  if(usable_clang-tidy)
    set(row_tools clang-tidy)
    set(checks nothing)
    if(checks_of_${variant})
      list(REMOVE_DUPLICATES checks_of_${variant})
      list(JOIN checks_of_${variant} " " checks)
    endif()
  endif()
  add_row(tidy "${row_tools}" ${variant} "${checks}")
endforeach()
set(tidy_heading "What clang-tidy says")
set(tidy_keys 1)
string(
  CONCAT tidy_title
         "What clang-tidy, with the project's .clang-tidy as the lint preset runs it, says of each "
         "wrong variant: the checks that fire, or nothing.")
string(
  CONCAT tidy_sentence
         "clang-tidy sees the unchecked downcast, and nothing of the keys that compare addresses.")
list(APPEND tables tidy)

# --- What was printed, and the page --------------------------------------------------------

set(shown "The variants of ptrmap and downcast that pitfalls/README.md explains, built with\n")
foreach(tool IN LISTS tools)
  wrapped(line "- ${tool}: ${version_${tool}}" 2)
  string(APPEND shown "${line}\n")
endforeach()
if(reasons)
  string(APPEND shown "\nWhat cannot run here, in the tools' words:\n")
  foreach(reason IN LISTS reasons)
    wrapped(line "- ${reason}" 2)
    string(APPEND shown "${line}\n")
  endforeach()
endif()
message("${shown}")
foreach(table IN LISTS tables)
  printed_table(text ${table})
  message("${text}")
endforeach()
foreach(block IN LISTS blocks)
  printed_block(text ${block})
  message("${text}")
endforeach()
if(diagnostics)
  string(REGEX MATCHALL "[^\n]+" lines "${diagnostics}")
  set(text "")
  foreach(line IN LISTS lines)
    wrapped(line "${line}" 2)
    string(APPEND text "${line}\n")
  endforeach()
  message("What the tools said while building the variants:\n${text}")
endif()

# The page's versions, read as every check of a page reads it (cmake/markdown.cmake).
set(page "${pitfalls}/README.md")
set(versions_heading "## What the preset printed")
file(READ "${page}" page_text)
markdown_section("${page_text}" "${versions_heading}" section)
if(section STREQUAL "")
  message(FATAL_ERROR "${page} has no heading ${versions_heading}")
endif()
markdown_list_items("${section}" items)
foreach(item IN LISTS items)
  if(item MATCHES "^([^:]+): (.*)$")
    set(page_version_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()

set(compared "")
set(differences "")
compare_with_page()
if(differences)
  message("The tables of pitfalls/README.md, printed with the same versions, differ:\n\n"
          "${differences}")
  message(FATAL_ERROR "pitfalls/README.md differs from this run, as shown above")
endif()
# CI installs every tool that the preset uses (.ci/install): there, a way that cannot work with
# a tool that is there is a fault, not a lack.
if(broken AND "$ENV{CI}" STREQUAL "true")
  message(FATAL_ERROR "Under CI, each installed tool must work, as said above")
endif()
if(compared)
  list(JOIN compared "\n- " compared)
  message("The tables of pitfalls/README.md, printed with the same versions, show the same:\n"
          "- ${compared}")
else()
  set(named "")
  foreach(tool IN LISTS tools)
    if(DEFINED page_version_${tool})
      string(APPEND named "\n- ${tool}: ${page_version_${tool}}")
    endif()
  endforeach()
  message("Compared nothing: no tool here has the version that the tables of "
          "pitfalls/README.md were printed with:${named}")
endif()

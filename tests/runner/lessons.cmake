# The lessons of tests/lessons.txt as the build reads them, to give each lesson the case that proves
# it (CMakeLists.txt beside this file); the runner reads the same file as a case fails, to name the
# lesson of its run (lessons.cpp).

set(lessons_file "${CMAKE_CURRENT_LIST_DIR}/../lessons.txt")

# Sets `lessons` in the caller to the names of the lessons of `file`, in its order, and
# lesson_<name>_<field> to each field's value, a continued value joined with single spaces.
function(read_lessons file)
  file(STRINGS "${file}" lines)
  set(names "")
  set(name "")
  set(field "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      set(field "")
    elseif(line MATCHES "^([a-z-]+): (.*)$")
      set(field "${CMAKE_MATCH_1}")
      set(value "${CMAKE_MATCH_2}")
      if(field STREQUAL "lesson")
        set(name "${value}")
        list(APPEND names "${name}")
      elseif(name STREQUAL "")
        message(FATAL_ERROR "${file}: '${line}' comes before the first 'lesson:' line")
      endif()
      set(lesson_${name}_${field} "${value}" PARENT_SCOPE)
      set(lesson_${name}_${field} "${value}")
    elseif(line MATCHES "^  (.*)$" AND NOT field STREQUAL "")
      string(APPEND lesson_${name}_${field} " ${CMAKE_MATCH_1}")
      set(lesson_${name}_${field} "${lesson_${name}_${field}}" PARENT_SCOPE)
    else()
      message(FATAL_ERROR "${file}: '${line}' is neither a field, its continuation nor a comment")
    endif()
  endforeach()
  set(lessons "${names}" PARENT_SCOPE)
endfunction()

# How the build makes the runner (the C++ beside this file): its parts, a library that its
# in-process tests link too, and the program itself. Included by add_case.cmake for the build's
# own targets, and by host/CMakeLists.txt, which builds the runner apart with the compiler of the
# machine that runs the tests, in a cross build.
set(runner_source_dir "${CMAKE_CURRENT_LIST_DIR}")
include("${runner_source_dir}/options.cmake")

# `add_runner_parts()`: the library runner_parts, of every part of the runner but its main, with
# the registry of options written as its header runner_options.h.
function(add_runner_parts)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/runner_generated")
  write_options_header("${generated}/runner_options.h")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                         "${runner_source_dir}/options.cmake")
  set(parts verdict lessons judges elf system_calls settings needs units start run_program sweep
            prove words)
  list(TRANSFORM parts PREPEND "${runner_source_dir}/")
  list(TRANSFORM parts APPEND ".cpp")
  add_library(runner_parts STATIC ${parts})
  target_compile_features(runner_parts PUBLIC cxx_std_17)
  target_include_directories(runner_parts PUBLIC "${runner_source_dir}" "${generated}")
  # The launcher's quoting of a Windows command line, with which the runner starts a program too,
  # and which its tables prove in both character types.
  target_include_directories(runner_parts PUBLIC "${runner_source_dir}/../launcher")
  target_link_libraries(runner_parts PRIVATE project_warnings)
  # The lessons are data that the runner reads where they are kept, as a learner edits them.
  target_compile_definitions(runner_parts
                             PRIVATE "RUNNER_LESSONS_FILE=\"${runner_source_dir}/../lessons.txt\""
                                     $<$<CXX_COMPILER_ID:MSVC>:_CRT_SECURE_NO_WARNINGS>)
  if(WIN32)
    target_link_libraries(runner_parts PUBLIC shell32)
  endif()
endfunction()

# `add_runner_program()`: the runner, runner_parts and its main, in the folder runner-program of
# the current build folder, apart from the folders the build makes for its rooms.
function(add_runner_program)
  add_executable(runner "${runner_source_dir}/main.cpp")
  target_link_libraries(runner PRIVATE runner_parts project_warnings)
  set_target_properties(runner PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                          "${CMAKE_CURRENT_BINARY_DIR}/runner-program")
endfunction()

# The flags proven, not assumed: each warning of the strict list, and -Werror where CI asks for it,
# shown to act on a doctored source compiled through project_warnings as the programs' own code is,
# and the standard shown to be C++ without the compiler's extensions. Included by CMakeLists.txt
# beside this file, for the case flags.proven (flags_proven.cmake) and its tries.

# Each doctored kind: the flag it proves, the flag that the compiler's message names (GCC's and
# clang's names, where they differ), and its source. `none` is a clean source, which must build
# without a word; `extensions` uses a GNU keyword that standard C++ does not have.
set(doctored_kinds none all extra pedantic shadow conversion sign_conversion old_style_cast
                   non_virtual_dtor overloaded_virtual cast_qual format undef extensions)
set(doctored_none_flag "")
set(doctored_none_source "int doctored_none(int value) { return value + 1; }")
set(doctored_all_flag -Wall)
set(doctored_all_named unused-variable)
set(doctored_all_source "int doctored_all() { int unused = 0; return 0; }")
set(doctored_extra_flag -Wextra)
set(doctored_extra_named unused-parameter)
set(doctored_extra_source "int doctored_extra(int unused) { return 0; }")
set(doctored_pedantic_flag -Wpedantic)
set(doctored_pedantic_named "vla[a-z-]*")
set(doctored_pedantic_source
    "int doctored_pedantic(int count) { int values[count]; values[0] = 1; return values[0]; }")
set(doctored_shadow_flag -Wshadow)
set(doctored_shadow_named shadow)
set(doctored_shadow_source
    "int doctored_shadow(int value) { if (value > 0) { int value = 2; return value; } return 0; }")
set(doctored_conversion_flag -Wconversion)
set(doctored_conversion_named "conversion|implicit-int-conversion")
set(doctored_conversion_source "short doctored_conversion(int value) { return value; }")
set(doctored_sign_conversion_flag -Wsign-conversion)
set(doctored_sign_conversion_named sign-conversion)
set(doctored_sign_conversion_source
    "unsigned doctored_sign_conversion(int value) { return value; }")
set(doctored_old_style_cast_flag -Wold-style-cast)
set(doctored_old_style_cast_named old-style-cast)
set(doctored_old_style_cast_source
    "int doctored_old_style_cast(double value) { return (int)value; }")
set(doctored_non_virtual_dtor_flag -Wnon-virtual-dtor)
set(doctored_non_virtual_dtor_named non-virtual-dtor)
set(doctored_non_virtual_dtor_source "struct Doctored { virtual int f() { return 0; } };")
set(doctored_overloaded_virtual_flag -Woverloaded-virtual)
set(doctored_overloaded_virtual_named overloaded-virtual)
string(CONCAT doctored_overloaded_virtual_source
              "struct Base { virtual ~Base() = default; virtual int f(int) { return 0; } };\n"
              "struct Derived : Base { int f(double) { return 1; } };")
set(doctored_cast_qual_flag -Wcast-qual)
set(doctored_cast_qual_named cast-qual)
set(doctored_cast_qual_source "char* doctored_cast_qual(const char* text) { return (char*)text; }")
set(doctored_format_flag -Wformat=2)
set(doctored_format_named format-nonliteral)
string(CONCAT doctored_format_source "#include <cstdio>\n"
              "void doctored_format(const char* format) { std::printf(format, 1); }")
set(doctored_undef_flag -Wundef)
set(doctored_undef_named undef)
set(doctored_undef_source "#if DOCTORED_UNDEFINED\n#endif")
set(doctored_extensions_flag "-std=c++${CMAKE_CXX_STANDARD}")
set(doctored_extensions_source
    "int doctored_extensions(int value) { typeof(value) copy = value; return copy; }")

get_target_property(warning_list project_warnings INTERFACE_COMPILE_OPTIONS)
if(NOT warning_list)
  set(warning_list "")
endif()
# A flag added to the list is proven, or configuring stops.
set(proven_flags "")
foreach(kind IN LISTS doctored_kinds)
  list(APPEND proven_flags ${doctored_${kind}_flag})
endforeach()
foreach(flag IN LISTS warning_list)
  if(NOT MSVC AND NOT flag IN_LIST proven_flags)
    message(FATAL_ERROR "The warning ${flag} of cmake/warnings.cmake has no doctored source that "
                        "proves it: add its kind in tests/checks/flags.cmake")
  endif()
endforeach()

# `add_doctored(<target> <kind> [<property> <value>]...)`: the object library <target>, built only
# when a case asks, of <kind>'s source, with the programs' warnings and the given properties.
set(doctored_dir "${CMAKE_CURRENT_BINARY_DIR}/doctored")
function(add_doctored target kind)
  set(source "${doctored_dir}/${target}.cpp")
  file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT "${doctored_${kind}_source}\n")
  add_library(${target} OBJECT EXCLUDE_FROM_ALL "${source}")
  target_link_libraries(${target} PRIVATE project_warnings)
  # Made to warn, not to be linted.
  set_target_properties(${target} PROPERTIES CXX_CLANG_TIDY "" ${ARGN})
endfunction()

set(flag_settings "")
foreach(kind IN LISTS doctored_kinds)
  add_doctored(doctored_${kind} ${kind})
  list(APPEND flag_settings "-D${kind}_TARGET=doctored_${kind}"
       "-D${kind}_SOURCE=${doctored_dir}/doctored_${kind}.cpp"
       "-D${kind}_FLAG=${doctored_${kind}_flag}" "-D${kind}_NAMED=${doctored_${kind}_named}")
endforeach()
set(flags_check
    "${CMAKE_COMMAND}" "-DBUILD_DIR=${PROJECT_BINARY_DIR}" "-DGENERATOR=${CMAKE_GENERATOR}"
    "-DSTRICT_WARNINGS=${STRICT_WARNINGS}" "-DFRONTEND=${frontend}")
set(flags_script -P "${CMAKE_CURRENT_SOURCE_DIR}/flags_proven.cmake")
string(REPLACE ";" "$<SEMICOLON>" kinds "${doctored_kinds}")
add_test(NAME flags.proven COMMAND ${flags_check} "-DKINDS=${kinds}" ${flag_settings}
                                   -DNAME=flags.proven ${flags_script})
judged_by_verdict(flags.proven)
# The cases build in the build's own tree, one at a time.
set_tests_properties(flags.proven PROPERTIES RESOURCE_LOCK build_tree)

# Tried on the shadowed source built with -Wshadow dropped from a copy of the list, and with the
# warnings left warnings where CI asks for errors; on the GNU keyword with the extensions on; and
# on a compiler that cannot compile at all (plant_tool), where the case skips.
set(list_without_shadow ${warning_list})
list(REMOVE_ITEM list_without_shadow -Wshadow)
add_doctored(doctored_shadow_without_flag shadow)
set_target_properties(doctored_shadow_without_flag PROPERTIES LINK_LIBRARIES "")
target_compile_options(doctored_shadow_without_flag PRIVATE ${list_without_shadow})
add_doctored(doctored_shadow_as_warning shadow COMPILE_WARNING_AS_ERROR OFF)
add_doctored(doctored_extensions_on extensions CXX_EXTENSIONS ON)
set(tries shadow_without_flag shadow_as_warning extensions_on)
set(shadow_without_flag_refused "-Wshadow: the doctored source built without .*shadow")
set(shadow_as_warning_refused "-Wshadow: .*a warning, not an error")
set(extensions_on_refused "-std=c\\+\\+[0-9]+: the doctored source.*typeof")
plant_tool(compiler_not_found "" "echo 'error: unable to build C object: FileNotFound' >&2; exit 1"
           planted_launcher)
if(planted_launcher)
  add_doctored(doctored_none_unbuildable none CXX_COMPILER_LAUNCHER "${planted_launcher}")
endif()
foreach(try IN LISTS tries)
  string(REGEX REPLACE "_(without_flag|as_warning|on)$" "" kind "${try}")
  set(name checks.flags_proven.refuses_${try})
  add_refusal(${name} "${${try}_refused}" ${flags_check} "-DKINDS=${kind}"
              "-D${kind}_TARGET=doctored_${try}"
              "-D${kind}_SOURCE=${doctored_dir}/doctored_${try}.cpp"
              "-D${kind}_FLAG=${doctored_${kind}_flag}" "-D${kind}_NAMED=${doctored_${kind}_named}"
              -DNAME=${name} ${flags_script})
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK build_tree ENVIRONMENT_MODIFICATION
                                          "CI=set:true")
endforeach()
if(planted_launcher)
  set(name checks.flags_proven.skips_a_compiler_that_cannot_compile)
  add_skip_try(${name} "cannot compile a clean source through project_warnings here.*FileNotFound"
               ${flags_check} -DKINDS=none -Dnone_TARGET=doctored_none_unbuildable
               "-Dnone_SOURCE=${doctored_dir}/doctored_none_unbuildable.cpp" -DNAME=${name}
               ${flags_script})
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK build_tree ENVIRONMENT_MODIFICATION
                                          "TESTS_MUST_FIND=unset:")
endif()

# The presets' build types, as DEVELOPING.md tells them (build_types_documented.cmake), tried on
# copies of the preset files with the run preset built Debug, the bench at -O1, and the test
# preset built Release.
set(build_types_check "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}")
set(build_types_script -P "${CMAKE_CURRENT_SOURCE_DIR}/build_types_documented.cmake")
add_test(NAME build_types.documented COMMAND ${build_types_check} -DNAME=build_types.documented
                                             ${build_types_script})
judged_by_verdict(build_types.documented)
set(preset_files CMakePresets.json cmake/presets/suite.json cmake/presets/ci.json)
foreach(file IN LISTS preset_files)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${file}")
endforeach()
# Each try: the file doctored, what in it is replaced and by what, and the failure due.
set(build_type_tries a_debug_run a_bench_at_o1 a_release_test)
set(a_debug_run_edit CMakePresets.json [["CMAKE_BUILD_TYPE": "Release", "BUILD_TESTING": "OFF"}]]
                     [["CMAKE_BUILD_TYPE": "Debug", "BUILD_TESTING": "OFF"}]])
set(a_debug_run_refused "`run`: DEVELOPING.md says its build is optimised.* gives Debug")
set(a_bench_at_o1_edit cmake/presets/ci.json [["BENCH": "ON"}]]
                       [["BENCH": "ON", "CMAKE_CXX_FLAGS_RELEASE": "-O1 -DNDEBUG"}]])
set(a_bench_at_o1_refused "`bench`: the preset bench sets an optimisation level of its own")
set(a_release_test_edit cmake/presets/suite.json [["CMAKE_BUILD_TYPE": "Debug"]]
                        [["CMAKE_BUILD_TYPE": "Release"]])
set(a_release_test_refused "`test`: DEVELOPING.md says its build is debug.* gives Release")
foreach(try IN LISTS build_type_tries)
  set(copy "${CMAKE_CURRENT_BINARY_DIR}/presets_with_${try}")
  list(GET ${try}_edit 0 doctored)
  list(GET ${try}_edit 1 before)
  list(GET ${try}_edit 2 after)
  foreach(file IN LISTS preset_files)
    file(READ "${PROJECT_SOURCE_DIR}/${file}" text)
    if(file STREQUAL doctored)
      string(FIND "${text}" "${before}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "checks.build_types_documented.refuses_${try}: ${file} no longer "
                            "holds ${before}, which the try replaces")
      endif()
      string(REPLACE "${before}" "${after}" text "${text}")
    endif()
    file(CONFIGURE OUTPUT "${copy}/${file}" @ONLY CONTENT "${text}")
  endforeach()
  add_refusal(checks.build_types_documented.refuses_${try} "${${try}_refused}" ${build_types_check}
              "-DPRESETS=${copy}/CMakePresets.json" -DNAME=build_types.documented
              ${build_types_script})
endforeach()

# .clang-tidy names each check it runs (clang_tidy_named.cmake), tried on a copy that turns a
# family on again by its glob.
set(tidy_check "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}")
set(tidy_script -P "${CMAKE_CURRENT_SOURCE_DIR}/clang_tidy_named.cmake")
add_test(NAME clang_tidy.checks_named COMMAND ${tidy_check} -DNAME=clang_tidy.checks_named
                                              ${tidy_script})
judged_by_verdict(clang_tidy.checks_named)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/.clang-tidy")
file(READ "${PROJECT_SOURCE_DIR}/.clang-tidy" text)
string(REPLACE "\n  -*,\n" "\n  -*,\n  readability-*,\n" text "${text}")
file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/clang-tidy.with_a_glob" @ONLY CONTENT "${text}")
add_refusal(checks.clang_tidy_checks_named.refuses_a_glob "readability-\\*: a glob" ${tidy_check}
            "-DCONFIG=${CMAKE_CURRENT_BINARY_DIR}/clang-tidy.with_a_glob"
            -DNAME=clang_tidy.checks_named ${tidy_script})

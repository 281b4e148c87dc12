# The warnings the project holds its own code to, on the targets that link project_warnings and
# on no other. They are off unless asked for (the test presets ask), so that a new warning in a
# newer compiler never stops a user's build; CI also turns them into errors.
option(STRICT_WARNINGS "Compile the project's own code with its strict warning list" OFF)

add_library(project_warnings INTERFACE)
if(STRICT_WARNINGS)
  if(MSVC)
    target_compile_options(project_warnings INTERFACE /W4 /permissive-)
  else()
    target_compile_options(project_warnings
                           INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                     -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
                                     -Woverloaded-virtual -Wcast-qual -Wformat=2 -Wundef)
  endif()
endif()

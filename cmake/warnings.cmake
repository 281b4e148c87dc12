# The warnings the project holds its own code to. They are off unless asked for (the test
# presets ask), so that a new warning in a newer compiler never stops a user's build; CI also
# turns them into errors.
option(STRICT_WARNINGS "Compile the project's own code with its strict warning list" OFF)

if(STRICT_WARNINGS)
  if(MSVC)
    add_compile_options(/W4 /permissive-)
  else()
    add_compile_options(
      -Wall
      -Wextra
      -Wpedantic
      -Wshadow
      -Wconversion
      -Wsign-conversion
      -Wold-style-cast
      -Wnon-virtual-dtor
      -Woverloaded-virtual
      -Wcast-qual
      -Wformat=2
      -Wundef)
  endif()
endif()

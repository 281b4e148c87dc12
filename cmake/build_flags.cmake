# Flags that every target of the build takes, GoogleTest's as much as the project's own: each one
# changes what the compiler emits, and code built with and without it does not mix.
option(SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer. Nothing recovers: the
# first finding ends the program with an error, so the test that ran it fails.
if(SANITIZE)
  if(MSVC)
    add_compile_options(/fsanitize=address)
  else()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

# GCC's link-time optimisation leaves objects that only a linker with GCC's plugin (bfd, gold)
# can read; fat objects also carry machine code, which any other linker (lld) can link.
if(CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-ffat-lto-objects)
endif()

# The tests and the bench run the programs under valgrind, whose DWARF reader (3.19, Debian 12's)
# cannot read the DWARF 5 forms clang emits.
if((BUILD_TESTING OR BENCH) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND NOT MSVC)
  add_compile_options(-gdwarf-4)
endif()

# MinGW links its C++ runtime, libgcc and winpthread as DLLs by default, and such a program starts
# only where those DLLs are on PATH. Linked in, they leave a program that imports Windows' own
# DLLs alone, so it starts from Explorer, cmd or PowerShell wherever it is copied.
if(MINGW)
  add_link_options(-static)
endif()

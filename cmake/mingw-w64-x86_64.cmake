# 64-bit Windows console programs (PE32+, x86-64), built with MinGW-w64.
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# On Debian, the package of the compiler.
set(DEBIAN_PACKAGES g++-mingw-w64-x86-64-posix)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")

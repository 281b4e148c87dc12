# 32-bit Windows console programs (PE32, i686), built with MinGW-w64.
set(MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
# On Debian, the package of the compiler.
set(DEBIAN_PACKAGES g++-mingw-w64-i686-posix)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")

# Linux on 32-bit x86 (i686), run under qemu-user.
set(LINUX_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QEMU_PROGRAM qemu-i386)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")

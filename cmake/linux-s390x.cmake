# Linux on 64-bit big-endian IBM Z (s390x), run under qemu-user.
set(LINUX_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QEMU_PROGRAM qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")

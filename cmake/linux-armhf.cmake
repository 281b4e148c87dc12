# Linux on 32-bit ARM with hardware floating point (armhf), run under qemu-user.
set(LINUX_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7)
set(QEMU_PROGRAM qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")

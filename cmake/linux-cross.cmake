# Shared by the Linux cross toolchain files, which set LINUX_TRIPLE, CMAKE_SYSTEM_PROCESSOR and
# QEMU_PROGRAM. Debian's cross compilers (g++-<triple>) build the programs; qemu-user runs them,
# with the target's C and C++ libraries taken from where those compilers keep them. On Debian,
# these are the packages.
set(DEBIAN_PACKAGES g++-${LINUX_TRIPLE} qemu-user)
set(CMAKE_SYSTEM_NAME Linux)
# GoogleTest's own project also enables C.
set(CMAKE_C_COMPILER ${LINUX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L makes the cross tree the guest's root, so the guest's /lib is /usr/<triple>/lib. Naming it
# first keeps the loader off the host's cache, which would send a 32-bit x86 guest to the host's
# own i386 libraries where those are installed.
set(CMAKE_CROSSCOMPILING_EMULATOR "${QEMU_PROGRAM};-L;/usr/${LINUX_TRIPLE};-E;LD_LIBRARY_PATH=/lib")

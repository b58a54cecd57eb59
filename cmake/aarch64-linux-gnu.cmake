# Cross build for the unit (Linux on AArch64) on an x86_64 Debian machine, with
# Debian's cross compiler and the arm64 multiarch libraries that
# scripts/install-deps.sh installs. Programs built here (the test programs
# when ctest lists and runs them, too) run under qemu-user with the arm64
# libraries of the machine (or the cross toolchain's folder) as library root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(ORVL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
# The loader must come from the same C library build as the libc it loads: the
# arm64 multiarch packages (libc6:arm64) may be newer than the cross
# toolchain's copy, and a loader of one build with the libc of another hangs
# in the first pthread_create. So the machine's own root is the library root
# when its arm64 loader is there; the cross toolchain's folder otherwise.
if(EXISTS /lib/ld-linux-aarch64.so.1)
  set(ORVL_QEMU_ROOT /)
else()
  set(ORVL_QEMU_ROOT /usr/aarch64-linux-gnu)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVL_QEMU_AARCH64} -L ${ORVL_QEMU_ROOT})

# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Cross build for the unit (Linux on AArch64) on an x86_64 Debian machine, with
# Debian's cross compiler and the arm64 multiarch libraries that
# scripts/install-deps.sh installs. Programs built here (the test programs
# when ctest lists and runs them, too) run under qemu-user with the cross
# toolchain's folder as library root; the loader falls back to the machine's
# own /lib/aarch64-linux-gnu and /usr/lib/aarch64-linux-gnu for the rest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(ORVL_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVL_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)

# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

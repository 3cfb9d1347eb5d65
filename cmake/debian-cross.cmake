# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building on Debian: its cross toolchain (crossbuild-essential-ARCH), the ARCH development
# packages through multiarch (libncurses-dev:ARCH ...), and qemu-user to run what was built (the
# bash completion, the tests):
#   cmake -S . -B b -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DSW7240_CROSS=aarch64-linux-gnu
# (arm64; arm-linux-gnueabihf for armhf). make check-cross builds both.
set(SW7240_CROSS "" CACHE STRING "GNU triplet of the target: aarch64-linux-gnu, arm-linux-gnueabihf")
if(NOT SW7240_CROSS)
  message(FATAL_ERROR "cmake/debian-cross.cmake: name the target with -DSW7240_CROSS=TRIPLET")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SW7240_CROSS)

string(REGEX MATCH "^[^-]+" cpu "${SW7240_CROSS}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cpu})
set(CMAKE_C_COMPILER ${SW7240_CROSS}-gcc)
set(CMAKE_CXX_COMPILER ${SW7240_CROSS}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${SW7240_CROSS})
set(PKG_CONFIG_EXECUTABLE ${SW7240_CROSS}-pkg-config CACHE FILEPATH "pkg-config of the target")
find_program(SW7240_QEMU NAMES qemu-${cpu} qemu-${cpu}-static)
if(SW7240_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SW7240_QEMU})
endif()

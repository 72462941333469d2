# SPDX-License-Identifier: Apache-2.0
# Cross build for 64-bit ARM Linux (arm64, aarch64) with Debian's g++-aarch64-linux-gnu. Tests run
# under qemu-user, which finds the target's loader and libraries in the cross toolchain's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(RECOMPOSE_TARGET_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${RECOMPOSE_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Header-only libraries of the build machine that the target may use as they are.
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/nlohmann_json CACHE PATH "")

# The Debian architecture of the package, and the one whose libraries dpkg-shlibdeps reads.
set(RECOMPOSE_DEB_ARCH arm64)

find_program(QEMU_AARCH64 NAMES qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L ${RECOMPOSE_TARGET_ROOT})
endif()

# Building for 64-bit Arm with Debian's cross compiler (g++-aarch64-linux-gnu), and running the
# tests there through qemu-user, which ctest starts as the emulator:
#
#   cmake --preset test -B build/aarch64 --toolchain cmake/aarch64.cmake \
#     -DMCNR_BUILD_BENCHMARKS=OFF -DGTest_DIR="$PWD/GTEST/lib/cmake/GTest"
#   cmake --build build/aarch64 && ctest --test-dir build/aarch64
#
# GTEST is GoogleTest built for aarch64, for instance from the sources that libgtest-dev ships:
#
#   cmake -S /usr/src/googletest -B build/gtest-aarch64 --toolchain "$PWD/cmake/aarch64.cmake"
#   cmake --build build/gtest-aarch64 && cmake --install build/gtest-aarch64 --prefix GTEST
#
# Tests that start a program of their own (mcnr-denoise, mcnr-scene, and the install test's
# consumers) need the kernel to hand Arm programs to qemu (qemu-user-binfmt); the others run
# without.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's C and C++ runtimes, which the emulator loads in place of the host's.
set(MCNR_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${MCNR_AARCH64_SYSROOT})

# Cross-building the Windows programs with Debian's mingw-w64 (64-bit):
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model: the win32 one has no std::mutex (googletest needs it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NV_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${NV_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NV_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing to ship beside the programs: the C and C++ runtimes and
# winpthreads go into each executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

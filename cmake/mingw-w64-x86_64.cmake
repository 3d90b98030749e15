# Cross-compiles the 64-bit Windows program with Debian's mingw-w64 toolchain,
# and runs what the build runs (test discovery, CTest) under Wine.
#
# The posix-threads variant of the compiler is named explicitly: the win32
# variant's C++ library has no std::mutex or std::thread, and the unsuffixed
# compiler name points to it on Debian.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A static runtime: the .exe imports only system DLLs, so it runs where it is
# copied with nothing beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian puts `wine` on PATH and wine64 under /usr/lib/wine; `wine` starts a
# 64-bit .exe with wine64.
find_program(WINE_EXECUTABLE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(WINE_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_EXECUTABLE})
endif()

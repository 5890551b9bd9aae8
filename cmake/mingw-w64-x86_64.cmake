# Cross-builds the Windows command line and the Qt-free tests with Debian's mingw-w64 (posix
# threads, for std::thread and std::mutex), and runs what it builds under Wine:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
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

# The C and C++ runtimes go into each program, so an .exe runs alone, under Wine and on a
# machine without mingw's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(KAVLO_GUI OFF CACHE BOOL "The window needs Qt for Windows" FORCE)

# Every program of the build, test discovery included, runs under Wine with a prefix of the
# build folder's own, so a build never touches the user's Wine setup.
find_program(KAVLO_WINE NAMES wine64 wine)
if(KAVLO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
      WINEDEBUG=-all ${KAVLO_WINE})
endif()

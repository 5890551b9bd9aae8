# Cross-builds for 64-bit Windows with Debian's mingw-w64, and runs what it builds under Wine:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The window needs Qt for Windows (scripts/windows-qt builds it): -DKAVLO_GUI=ON, its folder in
# CMAKE_PREFIX_PATH and the build machine's icon renderer in KAVLO_ICON_RENDER.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-compilers.cmake)

# Qt for Windows lives outside the target's root: its folders are searched as roots too.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

# The C and C++ runtimes go into each program, so an .exe runs alone, under Wine and on a
# machine without mingw's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(KAVLO_GUI OFF CACHE BOOL "The window, with Qt for Windows in CMAKE_PREFIX_PATH")

# Every program of the build, test discovery included, runs under Wine with a prefix of the
# build folder's own and without Wine's menu builder (wine-run sees to both), so a build never
# touches the user's Wine setup or home; a start that Wine itself drops is made again.
find_program(KAVLO_WINE NAMES wine64 wine)
if(KAVLO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
      WINEDEBUG=-all sh ${CMAKE_CURRENT_LIST_DIR}/wine-run ${KAVLO_WINE})
endif()

# Cross build for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix: the POSIX thread model, which std::thread and
# std::mutex need). Used by the `windows` preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALLYSCOPE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALLYSCOPE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALLYSCOPE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALLYSCOPE_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree only; programs (ccache, git)
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TALLYSCOPE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe carries the C++ runtime, libgcc and winpthread, so it runs alone
# on a machine without MinGW.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The test programs run under Wine (scripts/wine-run.sh keeps one Wine prefix
# per build folder), so ctest and gtest_discover_tests work as on Linux.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)

# Cross-build for 64-bit Windows with Debian's mingw-w64. The posix flavour of the
# compiler, because the page server needs std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CIBLE_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${CIBLE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CIBLE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${CIBLE_MINGW}-windres)
set(CMAKE_AR ${CIBLE_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${CIBLE_MINGW}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${CIBLE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-compiles the Windows DLL with Debian's mingw-w64 (POSIX threading variant, which the C++
# runtime's std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QRV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QRV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QRV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QRV_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${QRV_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QRV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler runtime goes inside every binary, so the DLL needs nothing but system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Windows test executables run under wine, headless.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/support/wine-run)

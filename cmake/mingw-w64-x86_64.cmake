# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model,
# so that std::thread and wxThread work). scripts/windows passes this file and
# RXX4_WX_PREFIX, the static wxMSW it built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_STRIP ${_triple}-strip CACHE FILEPATH "strips what the installer installs")
set(CMAKE_ASM_COMPILER ${_triple}-gcc-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${RXX4_WX_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything static: the programs import system DLLs only, so nothing has to be
# shipped beside them (no libstdc++, libgcc or winpthread DLL).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# The wx-config of the cross wxMSW, not the build machine's.
if(RXX4_WX_PREFIX)
    set(wxWidgets_CONFIG_EXECUTABLE ${RXX4_WX_PREFIX}/bin/wx-config CACHE FILEPATH "")
endif()

# Tests run under Wine (WINEPREFIX and the display come from scripts/windows).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

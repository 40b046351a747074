# Cross compiling the 32-bit Windows DLL with mingw-w64. The posix-threads
# variant of the compilers is the one with std::mutex and a locking
# std::call_once.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Everything static: the DLL and the test programs need only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The floor is Windows XP SP3 / Server 2003 SP2 on a P6-class processor:
# the headers then declare no function of a later Windows (a compile error
# in our code), and no instruction beyond the i686's is generated unless
# code asks for it and dispatches on CPUID (libdeflate's x86 routines);
# -march alone would also tune for the i686, -mtune keeps the default tuning.
# tests/xp_floor checks the built images.
set(CMAKE_C_FLAGS_INIT "-march=i686 -mtune=generic -D_WIN32_WINNT=0x0501 -DWINVER=0x0501")
set(CMAKE_CXX_FLAGS_INIT "-march=i686 -mtune=generic -D_WIN32_WINNT=0x0501 -DWINVER=0x0501")

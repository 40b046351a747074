# 32-bit Windows programs compiled as Visual C++ compiles them: clang for the
# i686-pc-windows-msvc target, linked by lld-link. Without a Visual C++
# runtime or Windows SDK on this machine they are freestanding, entry point
# KivHostMain (tests/msvc/msvc_host_support.h), KERNEL32 from mingw-w64's
# import library (KIV_KERNEL32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)  # no runtime to link a test program against
set(CMAKE_C_FLAGS_INIT "-ffreestanding -fno-stack-protector -mno-stack-arg-probe")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld-link -nostdlib -Xlinker /nodefaultlib -Xlinker /safeseh:no \
-Xlinker /entry:KivHostMain -Xlinker /subsystem:console")
# Not the Windows SDK's libraries that CMake names for every program.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every C program")

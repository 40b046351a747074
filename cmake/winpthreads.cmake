# winpthreads, compiled here for the Windows XP floor. Debian's
# libwinpthread.a is built for the headers' default _WIN32_WINNT (Windows 10)
# and imports GetTickCount64, which XP's KERNEL32 lacks: XP's loader then
# refuses every image that links it. Its sources keep their branch for older
# systems (QueryPerformanceCounter), which this build compiles. libstdc++
# reaches it for std::mutex, std::call_once and the guards of local statics,
# through the -lpthread that the compiler driver adds after libstdc++: this
# build's libpthread.a lies in a folder searched before the system's, and is
# built before kiv_core, which the DLL, kivtool and the tests link.
kiv_source_package(mingw_w64_dir mingw-w64-* mingw-w64-libraries/winpthreads/src/misc.c)
set(kiv_winpthreads_dir ${mingw_w64_dir}/mingw-w64-libraries/winpthreads)
file(GLOB kiv_winpthreads_sources ${kiv_winpthreads_dir}/src/*.c)
kiv_third_party_library(kiv_winpthreads ${kiv_winpthreads_sources})
target_include_directories(kiv_winpthreads PRIVATE ${kiv_winpthreads_dir}/include)
# As winpthreads' own Makefile.am builds it.
target_compile_definitions(kiv_winpthreads PRIVATE
  IN_WINPTHREAD WINPTHREAD_DBG=1 __USE_MINGW_ANSI_STDIO=0 WIN32_LEAN_AND_MEAN)
set_target_properties(kiv_winpthreads PROPERTIES
  OUTPUT_NAME pthread ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/winpthreads)
add_link_options(-L${CMAKE_BINARY_DIR}/winpthreads)
cmake_language(DEFER CALL add_dependencies kiv_core kiv_winpthreads)

# Release builds that anyone can make again, byte for byte, from the same
# commit in a folder of their own (KIV_REPRODUCIBLE, on in the package-*
# presets; scripts/package also fixes SOURCE_DATE_EPOCH, the archives' times,
# owners and order).
#
# The debug information and __FILE__ name the source tree "." and the build
# folder "build" instead of where they lie (GCC applies the last map that
# fits, so the build folder inside the source tree is mapped after it). The
# paths must reach the compiler absolute, as CMake writes them: ccache's
# base_dir would make them relative, so scripts/package turns it off.
# mingw-w64's linker stamps the time of the link into the PE header of the
# DLL and of each program unless told not to; nothing reads the stamp.
option(KIV_REPRODUCIBLE "Map build paths out of the binaries, leave time stamps out" OFF)
if(KIV_REPRODUCIBLE)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
  if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()

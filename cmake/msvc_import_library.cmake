# KivUtils.lib, the import library for hosts built by Visual C++: made by
# llvm-dlltool from the module definition file (Visual C++'s own linker reads
# it too), in lib/ of every Windows build, for the packages and the test hosts
# that msvc_host.cmake builds.
find_program(KIV_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)

set(KIV_MSVC_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/lib/KivUtils.lib)
add_custom_command(
  OUTPUT ${KIV_MSVC_IMPORT_LIBRARY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
  COMMAND ${KIV_LLVM_DLLTOOL} -m i386 -d ${KIV_DEF_FILE} -l ${KIV_MSVC_IMPORT_LIBRARY}
  DEPENDS ${KIV_DEF_FILE}
  COMMENT "Import library for Visual C++ hosts: lib/KivUtils.lib"
  VERBATIM)
add_custom_target(kiv_msvc_import_library ALL DEPENDS ${KIV_MSVC_IMPORT_LIBRARY})

# What a release holds, installed under the GNU folder names: scripts/package
# installs the package presets' builds, stripped (kivtool, and the shared
# object: a distribution builds its own), and packs
# KivUtils-<version>-win32.zip from the Windows build, a .tar.gz from the
# native one.
#
# Both: the library, kivtool, the header with its version header, the README
# and every guide, their links aimed inside the archive (shipped_guides.cmake).
# Windows: the stripped DLL with its debug information in KivUtils.dll.debug
# beside it (named by the DLL's .gnu_debuglink), the import libraries for
# mingw-w64 (libKivUtils.dll.a) and Visual C++ (KivUtils.lib) and the module
# definition file. Linux: the shared object with its SONAME links and
# KivUtils.pc. Both: the CMake package (KivUtils::KivUtils).
set(KIV_SUMMARY "Utility library of a desktop program that installs Android packages")

install(TARGETS KivUtils EXPORT KivUtilsTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS kivtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/KivUtils.h ${KIV_GENERATED_INCLUDE_DIR}/KivUtilsVersion.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
include(${CMAKE_CURRENT_LIST_DIR}/shipped_guides.cmake)
kiv_shipped_guides(kiv_guides)
install(FILES ${kiv_guides} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The CMake package, both archives: KivUtils::KivUtils over the shared object,
# or over KivUtils.dll and an import library that KivUtilsConfig.cmake
# chooses by the host's compiler. The version file refuses a host of the
# other pointer size.
set(kiv_cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KivUtils)
install(EXPORT KivUtilsTargets NAMESPACE KivUtils:: DESTINATION ${kiv_cmake_package_dir})
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KivUtilsConfigVersion.cmake VERSION ${KIV_RELEASE}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/KivUtilsConfig.cmake ${CMAKE_BINARY_DIR}/KivUtilsConfigVersion.cmake
        DESTINATION ${kiv_cmake_package_dir})

if(WIN32)
  install(FILES ${KIV_MSVC_IMPORT_LIBRARY} ${KIV_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  # Visual Studio cannot read the DWARF debug information that makes up most
  # of the built DLL: the installed DLL is stripped, and gdb and the binutils
  # find the debug information, taken from the build's DLL, through the
  # DLL's .gnu_debuglink (name and CRC-32 of the companion file).
  install(CODE "
    set(dll \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:KivUtils>\")
    message(STATUS \"Splitting the debug information off: \${dll}.debug\")
    execute_process(COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:KivUtils> \${dll}.debug
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_STRIP} --strip-all --remove-section=.gnu_debuglink \${dll}
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=\${dll}.debug \${dll}
                    COMMAND_ERROR_IS_FATAL ANY)")
else()
  # KivUtils.pc names its folders relative to its own place (pkg-config's
  # pcfiledir), so an unpacked archive works wherever it lies.
  file(RELATIVE_PATH kiv_pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" kiv_pc_up "${kiv_pc_up}")
  foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
      set(KIV_PC_${kind} ${CMAKE_INSTALL_${kind}})
    else()
      set(KIV_PC_${kind} "\${pcfiledir}/${kiv_pc_up}/${CMAKE_INSTALL_${kind}}")
    endif()
  endforeach()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/KivUtils.pc.in ${CMAKE_BINARY_DIR}/KivUtils.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/KivUtils.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

# find_package(KivUtils): the imported target KivUtils::KivUtils, the shared
# library with the folder of KivUtils.h as its include directory.
include(${CMAKE_CURRENT_LIST_DIR}/KivUtilsTargets.cmake)

# The Windows archive holds two import libraries of KivUtils.dll. The target
# names mingw-w64's, libKivUtils.dll.a; a host compiled as Visual C++ compiles
# (cl, clang-cl, clang for the *-windows-msvc targets) links KivUtils.lib, the
# one beside it.
if(WIN32 AND (MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC"))
  get_target_property(_kiv_configurations KivUtils::KivUtils IMPORTED_CONFIGURATIONS)
  foreach(_kiv_configuration IN LISTS _kiv_configurations)
    get_target_property(_kiv_implib KivUtils::KivUtils IMPORTED_IMPLIB_${_kiv_configuration})
    get_filename_component(_kiv_libdir "${_kiv_implib}" DIRECTORY)
    set_property(TARGET KivUtils::KivUtils PROPERTY IMPORTED_IMPLIB_${_kiv_configuration} "${_kiv_libdir}/KivUtils.lib")
  endforeach()
  unset(_kiv_configurations)
  unset(_kiv_configuration)
  unset(_kiv_implib)
  unset(_kiv_libdir)
endif()

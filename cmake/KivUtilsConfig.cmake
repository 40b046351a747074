# find_package(KivUtils): the imported target KivUtils::KivUtils, the shared
# library with the folder of KivUtils.h as its include directory.
include(${CMAKE_CURRENT_LIST_DIR}/KivUtilsTargets.cmake)

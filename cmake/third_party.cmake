# zlib (and, as later parts need them, the other Debian libraries): natively
# the system's -dev packages, for Windows the mingw-w64 zlib and the Debian
# source packages that scripts/setup fetched.
if(WIN32)
  add_library(kiv_zlib INTERFACE)
  target_link_libraries(kiv_zlib INTERFACE z)
else()
  find_package(ZLIB REQUIRED)
  add_library(kiv_zlib INTERFACE)
  target_link_libraries(kiv_zlib INTERFACE ZLIB::ZLIB)
endif()

# For Windows, and for the builds that must see inside the libraries (the
# fuzzer, ThreadSanitizer, which cannot see races in code it did not
# instrument), the Debian source packages.
if(WIN32 OR KIV_FUZZ OR KIV_TSAN)
  set(KIV_FROM_SOURCE ON)
else()
  set(KIV_FROM_SOURCE OFF)
endif()

# The folder of a Debian source package that scripts/setup fetched, found by
# a file it must hold.
function(kiv_source_package variable pattern marker)
  file(GLOB found LIST_DIRECTORIES true ${KIV_THIRD_PARTY_SOURCES}/${pattern})
  if(NOT EXISTS "${found}/${marker}")
    message(FATAL_ERROR "${pattern} sources missing under ${KIV_THIRD_PARTY_SOURCES}: run scripts/setup")
  endif()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# A Debian -dev package's header and library, as an interface target.
function(kiv_system_library target header library prefix)
  cmake_parse_arguments(ARG "" "" "PATH_SUFFIXES" ${ARGN})
  find_path(${prefix}_INCLUDE_DIR ${header} PATH_SUFFIXES ${ARG_PATH_SUFFIXES} REQUIRED)
  find_library(${prefix}_LIBRARY ${library} REQUIRED)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${${prefix}_INCLUDE_DIR})
  target_link_libraries(${target} INTERFACE ${${prefix}_LIBRARY})
endfunction()

# Third-party sources compiled here keep their own warnings to themselves.
function(kiv_third_party_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE -w)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden)
endfunction()

# TinyXML, compiled from Debian's source package on every target, with its
# character classes bound to the "C" locale's (src/common/tinyxml_c_locale.h):
# the C runtime's follow the locale of the host's process, and TinyXML must
# parse as the library's nesting bound measures whatever the host set.
# Debian's header forces TIXML_USE_STL, which changes class layouts:
# everything that includes it must see it defined.
kiv_source_package(tinyxml_dir tinyxml-* tinyxml.cpp)
kiv_third_party_library(kiv_tinyxml
  ${tinyxml_dir}/tinyxml.cpp ${tinyxml_dir}/tinystr.cpp
  ${tinyxml_dir}/tinyxmlerror.cpp ${tinyxml_dir}/tinyxmlparser.cpp)
target_include_directories(kiv_tinyxml SYSTEM PUBLIC ${tinyxml_dir})
target_compile_definitions(kiv_tinyxml PUBLIC TIXML_USE_STL)
target_compile_options(kiv_tinyxml PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/src/common/tinyxml_c_locale.h")

# jsoncpp: for Windows (and the fuzz and ThreadSanitizer builds) from the
# Debian source package, natively Debian's libjsoncpp-dev. Either way the
# header is <json/json.h>.
if(KIV_FROM_SOURCE)
  kiv_source_package(jsoncpp_dir libjsoncpp-* src/lib_json/json_value.cpp)
  kiv_third_party_library(kiv_jsoncpp
    ${jsoncpp_dir}/src/lib_json/json_reader.cpp ${jsoncpp_dir}/src/lib_json/json_value.cpp
    ${jsoncpp_dir}/src/lib_json/json_writer.cpp)
  target_include_directories(kiv_jsoncpp SYSTEM PUBLIC ${jsoncpp_dir}/include)
  target_include_directories(kiv_jsoncpp PRIVATE ${jsoncpp_dir}/src/lib_json)
else()
  kiv_system_library(kiv_jsoncpp json/json.h jsoncpp JSONCPP PATH_SUFFIXES jsoncpp)
endif()

# minizip 1.1: natively Debian's libminizip-dev; for Windows (and the fuzz
# and ThreadSanitizer builds) its unzip side compiled from the Debian source package. Either way
# the header is <unzip.h>.
if(KIV_FROM_SOURCE)
  kiv_source_package(minizip_dir minizip-* unzip.c)
  kiv_third_party_library(kiv_minizip ${minizip_dir}/unzip.c ${minizip_dir}/ioapi.c)
  target_include_directories(kiv_minizip SYSTEM PUBLIC ${minizip_dir})
  target_link_libraries(kiv_minizip PUBLIC kiv_zlib)
else()
  kiv_system_library(kiv_minizip unzip.h minizip MINIZIP PATH_SUFFIXES minizip)
  target_link_libraries(kiv_minizip INTERFACE kiv_zlib)
endif()

# libdeflate: CRC-32 (carry-less multiplication where the CPU has it, chosen
# at run time) and whole-buffer inflate. Natively Debian's libdeflate-dev; for
# Windows (and the fuzz and ThreadSanitizer builds) the parts used, from the Debian source
# package. Either way the header is <libdeflate.h>.
if(KIV_FROM_SOURCE)
  kiv_source_package(libdeflate_dir libdeflate-* lib/crc32.c)
  kiv_third_party_library(kiv_libdeflate
    ${libdeflate_dir}/lib/crc32.c ${libdeflate_dir}/lib/deflate_decompress.c ${libdeflate_dir}/lib/utils.c
    ${libdeflate_dir}/lib/x86/cpu_features.c)
  target_include_directories(kiv_libdeflate SYSTEM PUBLIC ${libdeflate_dir})
else()
  kiv_system_library(kiv_libdeflate libdeflate.h deflate LIBDEFLATE)
endif()

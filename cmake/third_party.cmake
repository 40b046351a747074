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

# On POSIX, a C runtime locale whose classes of bytes differ from the "C"
# locale's wherever TinyXML looks (tests/support/hostile_locale): a program
# sets it as KIV_HOSTILE_LOCALE with LOCPATH=${KIV_HOSTILE_LOCALE_DIR}. The
# target kiv_hostile_locale makes it with localedef.
set(KIV_HOSTILE_LOCALE kiv_hostile.ISO-8859-9)
set(KIV_HOSTILE_LOCALE_DIR ${CMAKE_BINARY_DIR}/locales)
if(TARGET kiv_hostile_locale)
  return()
endif()
find_program(KIV_LOCALEDEF localedef REQUIRED)
set(kiv_hostile_locale_source ${CMAKE_SOURCE_DIR}/tests/support/hostile_locale)
add_custom_command(OUTPUT ${KIV_HOSTILE_LOCALE_DIR}/${KIV_HOSTILE_LOCALE}/LC_CTYPE
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${KIV_HOSTILE_LOCALE_DIR}
                   COMMAND ${KIV_LOCALEDEF} -i ${kiv_hostile_locale_source} -f ISO-8859-9
                           ${KIV_HOSTILE_LOCALE_DIR}/${KIV_HOSTILE_LOCALE}
                   DEPENDS ${kiv_hostile_locale_source} VERBATIM)
add_custom_target(kiv_hostile_locale ALL DEPENDS ${KIV_HOSTILE_LOCALE_DIR}/${KIV_HOSTILE_LOCALE}/LC_CTYPE)

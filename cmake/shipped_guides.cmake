# The guides as the release archives ship them, all in one folder
# (share/doc/KivUtils): the README and docs/*.md with their relative links
# aimed at where the linked files lie in the unpacked archive. A link to a
# file the archive does not hold (the examples, the benchmarks, the Python
# decoder) keeps its text and loses the link, so that no link leads nowhere.
# tests/package/check_guide_links.py checks every link of the archives.
#
# kiv_shipped_guides(OUT_VARIABLE) writes them into the build folder at
# configure time and sets OUT_VARIABLE to their paths.

# Where a file of the source tree lies in an unpacked archive, or "" when the
# archive does not hold it. Paths are relative to the source tree and to the
# archive's top folder.
function(kiv_shipped_place variable source_path)
  set(place "")
  if(source_path STREQUAL "README.md")
    set(place ${CMAKE_INSTALL_DOCDIR}/README.md)
  elseif(source_path MATCHES "^docs/([^/]+\\.md)$")
    set(place ${CMAKE_INSTALL_DOCDIR}/${CMAKE_MATCH_1})
  elseif(source_path MATCHES "^include/(KivUtils|KivUtilsVersion)\\.h$")
    set(place ${CMAKE_INSTALL_INCLUDEDIR}/${CMAKE_MATCH_1}.h)
  endif()
  set(${variable} "${place}" PARENT_SCOPE)
endfunction()

# The text of the guide SOURCE_PATH with its relative links re-aimed.
function(kiv_reaim_links variable source_path text)
  kiv_shipped_place(guide_place "${source_path}")
  get_filename_component(guide_dir "/top/${guide_place}" DIRECTORY)
  get_filename_component(source_dir "${source_path}" DIRECTORY)
  set(done "")
  # [text](target) with a target of no scheme: neither "http:" nor "mailto:".
  set(link_pattern "\\[([^]]*)\\]\\(([^):#]+)(#[^)]*)?\\)")
  while(text MATCHES "${link_pattern}")
    set(whole "${CMAKE_MATCH_0}")
    set(label "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    set(anchor "${CMAKE_MATCH_3}")
    string(FIND "${text}" "${whole}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(LENGTH "${whole}" length)
    math(EXPR rest_at "${at} + ${length}")
    string(SUBSTRING "${text}" ${rest_at} -1 text)

    if(source_dir STREQUAL "")
      cmake_path(SET linked NORMALIZE "${target}")
    else()
      cmake_path(SET linked NORMALIZE "${source_dir}/${target}")
    endif()
    kiv_shipped_place(linked_place "${linked}")
    if(linked_place STREQUAL "")
      string(APPEND done "${before}${label}")
    else()
      file(RELATIVE_PATH relative "${guide_dir}" "/top/${linked_place}")
      string(APPEND done "${before}[${label}](${relative}${anchor})")
    endif()
  endwhile()
  set(${variable} "${done}${text}" PARENT_SCOPE)
endfunction()

function(kiv_shipped_guides variable)
  set(written)
  file(GLOB guides RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/docs/*.md)
  list(SORT guides)
  foreach(guide README.md ${guides})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${guide})
    file(READ ${CMAKE_SOURCE_DIR}/${guide} text)
    kiv_reaim_links(text "${guide}" "${text}")
    get_filename_component(name ${guide} NAME)
    set(out ${CMAKE_BINARY_DIR}/shipped-guides/${name})
    set(old "")
    if(EXISTS ${out})
      file(READ ${out} old)
    endif()
    if(NOT old STREQUAL text)  # written only when changed, as configure_file does
      file(WRITE ${out} "${text}")
    endif()
    list(APPEND written ${out})
  endforeach()
  set(${variable} ${written} PARENT_SCOPE)
endfunction()

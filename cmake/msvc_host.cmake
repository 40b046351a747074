# Programs built the way a Visual C++ host is built: clang's MSVC target for
# x86 (the Visual C++ class layout, vtables and __thiscall), linked by lld-link
# against KivUtils.lib, the import library that llvm-dlltool makes from the
# .def file (msvc_import_library.cmake) and that Visual C++'s own linker reads
# too.
#
# No Visual C++ runtime or Windows SDK exists on this machine, so these
# programs are freestanding: they bring their own entry point (KivHostMain,
# returning the exit code) and take KERNEL32 from mingw-w64's import library.
find_program(KIV_MSVC_CLANG NAMES clang clang-14 REQUIRED)
find_program(KIV_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)
find_file(KIV_MINGW_KERNEL32 libkernel32.a PATHS /usr/i686-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)

set(KIV_MSVC_COMPILE_OPTIONS
    --target=i686-pc-windows-msvc -O2 -Wall -Wextra -Werror -fno-exceptions -fno-rtti
    -fno-stack-protector -mno-stack-arg-probe -ffreestanding
    -I${CMAKE_SOURCE_DIR}/include -I${KIV_GENERATED_INCLUDE_DIR})

# kiv_add_msvc_host(NAME SOURCES a.c b.cpp [OPTIONS extra compile options])
# builds bin/NAME.exe beside KivUtils.dll.
function(kiv_add_msvc_host name)
  cmake_parse_arguments(ARG "" "" "SOURCES;OPTIONS" ${ARGN})
  set(objects)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source_path ${source} ABSOLUTE)
    get_filename_component(stem ${source} NAME)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${name}.dir/${stem}.obj)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${KIV_MSVC_CLANG} ${KIV_MSVC_COMPILE_OPTIONS} ${ARG_OPTIONS}
              -MD -MF ${object}.d -c ${source_path} -o ${object}
      DEPENDS ${source_path}
      DEPFILE ${object}.d
      COMMENT "Building ${stem} for the Visual C++ target"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(program ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.exe)
  add_custom_command(
    OUTPUT ${program}
    COMMAND ${KIV_LLD_LINK} /nologo /safeseh:no /nodefaultlib /entry:KivHostMain /subsystem:console
            ${objects} ${KIV_MSVC_IMPORT_LIBRARY} ${KIV_MINGW_KERNEL32} /out:${program}
    DEPENDS ${objects} ${KIV_MSVC_IMPORT_LIBRARY}
    COMMENT "Linking ${name}.exe with lld-link"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${program})
  add_dependencies(${name} KivUtils kiv_msvc_import_library)
endfunction()

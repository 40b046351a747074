# The sample's data files, made from the XML sources in this folder at build
# time: kiv_sample_data(DIR TARGET) puts UbrCustom.dat (the safety library),
# UbrConfig.dat (the driver catalogue) and ExampleApp.apk (a small zip) into
# DIR, made by the custom target TARGET.
#
# The data files are encoded by `kivtool dat encode` when a native kivtool is
# at hand: the one KIV_KIVTOOL names, or this build's own target natively
# (tools/kivtool comes before the callers). The Windows build never runs a
# Wine program to make them; without a native kivtool, encode_data_file.py
# does the same encoding.
set(KIV_KIVTOOL "" CACHE FILEPATH "A native kivtool that encodes the sample data files")

find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(kiv_sample_data dir target)
  set(source ${CMAKE_SOURCE_DIR}/samples/data)
  set(outputs)
  foreach(pair "safety-library.xml=UbrCustom.dat" "driver-catalogue.xml=UbrConfig.dat")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 xml)
    list(GET pair 1 dat)
    if(KIV_KIVTOOL AND EXISTS "${KIV_KIVTOOL}")
      set(encode ${KIV_KIVTOOL} dat encode)
      set(encoder_depends ${KIV_KIVTOOL})
    elseif(TARGET kivtool AND NOT CMAKE_CROSSCOMPILING)
      set(encode $<TARGET_FILE:kivtool> dat encode)
      set(encoder_depends kivtool)
    else()
      set(encode ${Python3_EXECUTABLE} ${source}/encode_data_file.py)
      set(encoder_depends)
    endif()
    add_custom_command(OUTPUT ${dir}/${dat}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                       COMMAND ${encode} ${source}/${xml} ${dir}/${dat}
                       DEPENDS ${source}/${xml} ${source}/encode_data_file.py ${encoder_depends}
                       COMMAND_EXPAND_LISTS VERBATIM
                       COMMENT "Encoding ${dat}")
    list(APPEND outputs ${dir}/${dat})
  endforeach()
  add_custom_command(OUTPUT ${dir}/ExampleApp.apk
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND ${Python3_EXECUTABLE} ${source}/make_sample_package.py ${dir}/ExampleApp.apk
                     DEPENDS ${source}/make_sample_package.py VERBATIM
                     COMMENT "Making ExampleApp.apk")
  list(APPEND outputs ${dir}/ExampleApp.apk)
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()

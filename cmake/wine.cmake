# Tests of the Windows build run under Wine (32-bit), in a prefix that
# belongs to this build folder.
set(KIV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

add_test(NAME wine_prefix_start COMMAND ${CMAKE_BINARY_DIR}/wine-run wineboot --init)
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine)
add_test(NAME wine_prefix_stop COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${KIV_WINEPREFIX} wineserver -k)
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine)

# Every test of this build needs the prefix.
function(kiv_needs_wine test_name)
  set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED wine)
endfunction()

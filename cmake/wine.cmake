# Tests of the Windows build run under Wine (32-bit), in a prefix that
# belongs to this build folder.
set(KIV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# A persistent server spares every test program the start of a new one.
add_test(NAME wine_prefix_start
         COMMAND sh -c "mkdir -p ${KIV_WINEPREFIX} && WINEPREFIX=${KIV_WINEPREFIX} wineserver -p >/dev/null 2>&1 </dev/null && ${CMAKE_BINARY_DIR}/wine-run wineboot --init >/dev/null 2>&1 </dev/null")
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine)
add_test(NAME wine_prefix_stop COMMAND sh -c "WINEPREFIX=${KIV_WINEPREFIX} wineserver -k || true")
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine)

# Every test of this build needs the prefix.
function(kiv_needs_wine test_name)
  set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED wine)
endfunction()

# One GoogleTest program per folder, built from the *_test.cpp files that sit beside the code they
# test; every test case becomes its own CTest test so that `ctest -j` spreads them over the cores.
find_package(GTest REQUIRED)
include(GoogleTest)

# The folder programs share one precompiled header of GoogleTest and the standard library,
# built once by a target of its own with the same flags.
set(SMSKIT_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <algorithm> <chrono> <condition_variable> <filesystem>
                    <fstream> <functional> <map> <memory> <mutex> <sstream> <string> <thread> <vector>)
set(SMSKIT_TEST_DEFINITIONS SMSKIT_BINARY_DIR="${CMAKE_BINARY_DIR}" SMSKIT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
file(WRITE ${CMAKE_BINARY_DIR}/test_pch.cpp "// Builds the tests' precompiled header.\n")
add_library(smskit_test_pch OBJECT ${CMAKE_BINARY_DIR}/test_pch.cpp)
target_compile_options(smskit_test_pch PRIVATE ${SMSKIT_WARNINGS})
target_compile_definitions(smskit_test_pch PRIVATE ${SMSKIT_TEST_DEFINITIONS})
target_link_libraries(smskit_test_pch PRIVATE GTest::gmock GTest::gtest)
target_precompile_headers(smskit_test_pch PRIVATE ${SMSKIT_TEST_PCH})

function(smskit_folder_tests name dir)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  target_compile_options(${name} PRIVATE ${SMSKIT_WARNINGS})
  target_link_libraries(${name} PRIVATE smskit_static smskit_sim ${ARGN} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ${SMSKIT_TEST_DEFINITIONS})
  target_precompile_headers(${name} REUSE_FROM smskit_test_pch)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120)
endfunction()

foreach(sub IN LISTS SMSKIT_SUBSYSTEMS)
  smskit_folder_tests(${sub}_tests smskit/${sub})
endforeach()
smskit_folder_tests(sim_tests sim)
smskit_folder_tests(sim_modem_tests sim/modem)
smskit_folder_tests(sim_hayes_tests sim/hayes)
smskit_folder_tests(sim_bmg_tests sim/bmg)
smskit_folder_tests(sim_smsc_tests sim/smsc)
if(SMSKIT_TOOL)
  smskit_folder_tests(tool_tests tools/smskit smskit_cli)
  set_target_properties(tool_tests PROPERTIES UNITY_BUILD ${SMSKIT_UNITY} UNITY_BUILD_BATCH_SIZE 0)
endif()

# The example programs build with the tree, so they stay in step with the library.
foreach(example send_sms)
  add_executable(example_${example} ${CMAKE_SOURCE_DIR}/examples/${example}/main.cpp)
  target_compile_options(example_${example} PRIVATE ${SMSKIT_WARNINGS})
  target_link_libraries(example_${example} PRIVATE smskit_static)
endforeach()

# The installed package, used from outside the tree.
if(EXISTS ${CMAKE_SOURCE_DIR}/examples/decode_pdu/main.cpp)
  set(install_check_flags "")
  if(SMSKIT_SANITIZE)
    set(install_check_flags "-fsanitize=address,undefined")
  endif()
  add_test(NAME InstallCheck.FindPackageAndPkgConfig
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/install_check.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/install-check "${install_check_flags}")
  set_tests_properties(InstallCheck.FindPackageAndPkgConfig PROPERTIES TIMEOUT 240)
endif()

# Library code includes only its own and lower layers, never test helpers, simulators or the
# tool, and no two components include each other.
add_test(NAME LayerCheck.NoUpwardIncludes
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/layer_check.cmake)

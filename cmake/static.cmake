# SPDX-License-Identifier: Apache-2.0
# A second program linked statically from the same objects, for the tarballs: it runs on any Linux
# of its architecture, with no loader, C library or C++ runtime installed.
option(RECOMPOSE_BUILD_STATIC "Also link a static program (Linux only), in static/ of the build" OFF)

if(RECOMPOSE_BUILD_STATIC)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    message(FATAL_ERROR "RECOMPOSE_BUILD_STATIC needs a Linux target")
  endif()
  add_executable(recompose_static ${PROJECT_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(recompose_static PRIVATE recompose_core)
  target_link_options(recompose_static PRIVATE -static)
  set_target_properties(recompose_static PROPERTIES OUTPUT_NAME recompose
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/static)
endif()

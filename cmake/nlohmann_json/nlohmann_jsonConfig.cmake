# SPDX-License-Identifier: Apache-2.0
# nlohmann/json for the cross build's tests: the build machine's header-only copy, offered without the
# rest of /usr/include, whose C library headers would shadow the target's.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(_nlohmann_json_root ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${_nlohmann_json_root})
  file(CREATE_LINK /usr/include/nlohmann ${_nlohmann_json_root}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                        INTERFACE_INCLUDE_DIRECTORIES ${_nlohmann_json_root})
  unset(_nlohmann_json_root)
endif()

# Installation and packages: the program and its manual page, a Debian package on Linux and a zip
# archive from the Windows build.

include(GNUInstallDirs)

if(WIN32)
  # What a Windows user unpacks: the program with its README beside it.
  install(TARGETS recompose RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
else()
  install(TARGETS recompose RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Manual pages are installed compressed; -n leaves the name and time out of the gzip header, so
  # that the package comes out the same on every build.
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  set(RECOMPOSE_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/recompose.1)
  add_custom_command(
    OUTPUT ${RECOMPOSE_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/man/recompose.1 ${RECOMPOSE_MAN_PAGE}
    COMMAND ${GZIP_EXECUTABLE} -9nf ${RECOMPOSE_MAN_PAGE}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/recompose.1
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(recompose_man ALL DEPENDS ${RECOMPOSE_MAN_PAGE}.gz)
  install(FILES ${RECOMPOSE_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(RECOMPOSE_PACKAGE_CONTACT
    "recompose maintainers <maintainers@users.noreply.c-seed-38e1ba9f.example>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME recompose)
set(CPACK_PACKAGE_VENDOR "recompose maintainers")
set(CPACK_PACKAGE_CONTACT "${RECOMPOSE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Write running Docker containers back as a compose file")
# Line breaks kept: Debian shows the long description as it stands, in lines of under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "recompose asks the docker client for the running containers and groups them\n"
       "into Docker Compose projects and Docker Swarm stacks by their labels. It lists\n"
       "those stacks, or writes one of them as a compose file: one service per\n"
       "container, with its image, its environment and its networks.")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends comes from dpkg-shlibdeps: only the runtimes that the binary really links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "docker.io | docker-ce-cli")
endif()

include(CPack)

# The package tests unpack what a user downloads and run the tools of a Unix host on it.
if(RECOMPOSE_BUILD_TESTS AND CMAKE_HOST_UNIX)
  if(NOT WIN32)
    add_test(NAME package_deb
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_test.sh ${CMAKE_BINARY_DIR}
                     ${PROJECT_VERSION} ${CMAKE_CPACK_COMMAND})
  elseif(CMAKE_OBJDUMP)
    add_test(NAME package_zip
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_zip_test.sh ${CMAKE_BINARY_DIR}
                     ${PROJECT_VERSION} ${CMAKE_CPACK_COMMAND} ${CMAKE_OBJDUMP}
                     ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
endif()

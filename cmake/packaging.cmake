# SPDX-License-Identifier: Apache-2.0
# Installation and packages: the program, its manual page and its shell completions, a Debian
# package on Linux, a tarball of the static program (RECOMPOSE_BUILD_STATIC) and a zip archive from
# the Windows build. Every one takes its version from the project's.

include(GNUInstallDirs)

# The packages are the project's: they name it, and no person, as their maintainer.
set(RECOMPOSE_MAINTAINER "recompose developers <developers@recompose.example>"
    CACHE STRING "Maintainer named in the packages: the project's name and address")
# The Debian revision of the package made from this version, and the Debian architecture.
set(RECOMPOSE_DEB_REVISION 1)
set(RECOMPOSE_DEB_VERSION ${PROJECT_VERSION}-${RECOMPOSE_DEB_REVISION})
if(NOT RECOMPOSE_DEB_ARCH AND NOT WIN32)
  # A cross toolchain file names the target's; natively it is the build machine's.
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE RECOMPOSE_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

if(WIN32)
  # What a Windows user unpacks: the program with its README, changelog and licences beside it.
  install(TARGETS recompose RUNTIME DESTINATION .)
  install(FILES README.md CHANGELOG.md LICENSE packaging/THIRD-PARTY-NOTICES DESTINATION .)
else()
  install(TARGETS recompose RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Files that Debian wants compressed are compressed with -n, which leaves the name and time out
  # of the gzip header, so that the package comes out the same on every build.
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  function(recompose_gzip target source)
    add_custom_command(
      OUTPUT ${source}.gz
      COMMAND ${GZIP_EXECUTABLE} -9nkf ${source}
      DEPENDS ${source}
      COMMENT "Compressing ${source}"
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${source}.gz)
  endfunction()

  # The manual page shows the version in its header.
  set(RECOMPOSE_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/recompose.1)
  configure_file(man/recompose.1 ${RECOMPOSE_MAN_PAGE} @ONLY)
  recompose_gzip(recompose_man ${RECOMPOSE_MAN_PAGE})
  install(FILES ${RECOMPOSE_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # Where each shell looks for the completions of installed packages.
  install(FILES completions/recompose.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME recompose)
  install(FILES completions/_recompose DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES completions/recompose.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

  # Debian's copyright file (machine-readable), changelog, and lintian's overrides, each with its
  # reason. The changelog is CHANGELOG.md's, which the archives carry as it is.
  set(RECOMPOSE_DEB_DOC ${CMAKE_CURRENT_BINARY_DIR}/deb)
  configure_file(packaging/deb/copyright ${RECOMPOSE_DEB_DOC}/copyright @ONLY)
  add_custom_command(
    OUTPUT ${RECOMPOSE_DEB_DOC}/changelog.Debian
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md
            -DOUTPUT=${RECOMPOSE_DEB_DOC}/changelog.Debian -DVERSION=${PROJECT_VERSION}
            -DREVISION=${RECOMPOSE_DEB_REVISION} -DMAINTAINER=${RECOMPOSE_MAINTAINER}
            -P ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.cmake
    DEPENDS CHANGELOG.md cmake/debian-changelog.cmake
    COMMENT "Writing the Debian changelog from CHANGELOG.md"
    VERBATIM)
  recompose_gzip(recompose_deb_changelog ${RECOMPOSE_DEB_DOC}/changelog.Debian)
  install(FILES ${RECOMPOSE_DEB_DOC}/copyright ${RECOMPOSE_DEB_DOC}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/recompose)
  install(FILES packaging/deb/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME recompose)
endif()

# The tarball of the static program, laid out as a prefix: it unpacks into /usr/local as it is.
if(RECOMPOSE_BUILD_STATIC)
  set(RECOMPOSE_TARBALL_NAME recompose-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(RECOMPOSE_TARBALL ${CMAKE_BINARY_DIR}/${RECOMPOSE_TARBALL_NAME}.tar.gz)
  add_custom_command(
    OUTPUT ${RECOMPOSE_TARBALL}
    COMMAND ${CMAKE_COMMAND} -DNAME=${RECOMPOSE_TARBALL_NAME} -DOUTPUT=${RECOMPOSE_TARBALL}
            -DWORK=${CMAKE_BINARY_DIR}/tarball -DSTRIP=${CMAKE_STRIP}
            -DPROGRAM=$<TARGET_FILE:recompose_static> -DMAN_PAGE=${RECOMPOSE_MAN_PAGE}.gz
            -DSOURCE=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/make-tarball.cmake
    DEPENDS recompose_static ${RECOMPOSE_MAN_PAGE}.gz ${PROJECT_SOURCE_DIR}/cmake/make-tarball.cmake
            LICENSE packaging/THIRD-PARTY-NOTICES README.md CHANGELOG.md completions/recompose.bash
            completions/_recompose completions/recompose.fish
    COMMENT "Packing ${RECOMPOSE_TARBALL_NAME}.tar.gz"
    VERBATIM)
  add_custom_target(recompose_tarball ALL DEPENDS ${RECOMPOSE_TARBALL})
endif()

set(CPACK_PACKAGE_NAME recompose)
set(CPACK_PACKAGE_VENDOR "recompose developers")
set(CPACK_PACKAGE_CONTACT "${RECOMPOSE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Write running Docker containers back as a compose file")
# Line breaks kept: Debian shows the long description as it stands, in lines of under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "recompose asks the docker client for the running containers and groups them\n"
       "into Docker Compose projects and Docker Swarm stacks by their labels. It lists\n"
       "those stacks, or writes one of them as a compose file: by default one service\n"
       "per container, with its image, its environment and its networks; with -full,\n"
       "a file that brings the stack back up, with ports, volumes, restart policy,\n"
       "command and the rest, and its networks and volumes declared.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${RECOMPOSE_DEB_REVISION})
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${RECOMPOSE_DEB_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends comes from dpkg-shlibdeps: only the runtimes that the binary really links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "docker.io | docker-ce-cli")
  if(CMAKE_CROSSCOMPILING)
    # A cross build: dpkg-shlibdeps reads the target's libraries (installed through multiarch)
    # and its objdump, as it does when Debian itself cross-builds a package.
    set(RECOMPOSE_CPACK_CONFIG ${CMAKE_BINARY_DIR}/recompose-cpack.cmake)
    file(WRITE ${RECOMPOSE_CPACK_CONFIG}
         "set(ENV{DEB_HOST_ARCH} ${RECOMPOSE_DEB_ARCH})\nset(ENV{CC} ${CMAKE_C_COMPILER})\n")
    set(CPACK_PROJECT_CONFIG_FILE ${RECOMPOSE_CPACK_CONFIG})
  endif()
endif()

# cpack packs what the build made and builds nothing: the package tests run it on the build that
# the other tests are running, and a cpack that first brought the build up to date would relink
# their programs under them whenever a source had changed since the build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

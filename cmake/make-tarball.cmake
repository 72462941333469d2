# SPDX-License-Identifier: Apache-2.0
# Packs the static program into NAME.tar.gz, laid out as an installation prefix.
# Usage: cmake -DNAME=... -DOUTPUT=... -DWORK=... -DSTRIP=... -DPROGRAM=... -DMAN_PAGE=...
#              -DSOURCE=... -P make-tarball.cmake
set(top ${WORK}/${NAME})
file(REMOVE_RECURSE ${WORK})

# The archive holds files only, no folder entries: unpacked over an existing prefix it then leaves
# the mode, owner and time of folders such as /usr/local/bin as they are, and every name it lists
# is a file that it installs.
set(files)
function(put source destination mode)
  get_filename_component(dir ${top}/${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${source} ${top}/${destination})
  file(CHMOD ${top}/${destination} PERMISSIONS ${mode})
  list(APPEND files ${NAME}/${destination})
  set(files ${files} PARENT_SCOPE)
endfunction()

set(rw OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(rwx ${rw} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
put(${PROGRAM} bin/recompose "${rwx}")
execute_process(COMMAND ${STRIP} ${top}/bin/recompose COMMAND_ERROR_IS_FATAL ANY)
put(${MAN_PAGE} share/man/man1/recompose.1.gz "${rw}")
put(${SOURCE}/completions/recompose.bash share/bash-completion/completions/recompose "${rw}")
# A zsh of any distribution searches site-functions under the prefix it was installed in.
put(${SOURCE}/completions/_recompose share/zsh/site-functions/_recompose "${rw}")
put(${SOURCE}/completions/recompose.fish share/fish/vendor_completions.d/recompose.fish "${rw}")
put(${SOURCE}/LICENSE share/doc/recompose/LICENSE "${rw}")
put(${SOURCE}/packaging/THIRD-PARTY-NOTICES share/doc/recompose/THIRD-PARTY-NOTICES "${rw}")
put(${SOURCE}/README.md share/doc/recompose/README.md "${rw}")
put(${SOURCE}/CHANGELOG.md share/doc/recompose/CHANGELOG.md "${rw}")

# Owner, group and modes as an installation's, whoever builds it; entries in name order.
list(SORT files)
execute_process(
  COMMAND tar --create --format=gnu --no-recursion --owner=0 --group=0 --numeric-owner
          --mode=u+w,go-w,a+rX -C ${WORK} ${files}
  COMMAND gzip -9n
  OUTPUT_FILE ${OUTPUT}
  COMMAND_ERROR_IS_FATAL ANY)

# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack between its staging install and the package: strips the binaries as dh_strip
# does, compresses the manual pages and the change log as Debian wants them (gzip -9n: no name,
# no time stamp), and refuses a package whose version is not the newest entry of the change log.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(changelog "${root}/${CPACK_SW7240_DOCDIR}/changelog")

file(READ "${changelog}" text LIMIT 200)
string(REGEX MATCH "^[^\n]*" top "${text}")
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${top}\"; "
                      "give version ${CPACK_PACKAGE_VERSION} an entry at its top")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed")
  endif()
endfunction()

file(GLOB programs "${root}/${CPACK_SW7240_BINDIR}/*")
foreach(file IN LISTS programs)
  run("${CPACK_SW7240_STRIP}" --remove-section=.comment --remove-section=.note "${file}")
endforeach()
file(GLOB pages "${root}/${CPACK_SW7240_MANDIR}/man*/*")
foreach(file IN LISTS pages ITEMS "${changelog}")
  run(gzip -9nf "${file}")
endforeach()

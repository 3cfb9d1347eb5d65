# Run by CPack between its staging install and the package: compresses the manual pages and the
# change log as Debian wants them (gzip -9n: no name, no time stamp), and refuses a package whose
# version is not the newest entry of the change log.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(changelog "${root}/${CPACK_SW7240_DOCDIR}/changelog")

file(STRINGS "${changelog}" top LIMIT_COUNT 1)
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${top}\"; "
                      "give version ${CPACK_PACKAGE_VERSION} an entry at its top")
endif()

file(GLOB pages "${root}/${CPACK_SW7240_MANDIR}/man*/*")
foreach(file IN LISTS pages ITEMS "${changelog}")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()

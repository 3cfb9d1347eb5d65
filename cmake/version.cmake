# SPDX-License-Identifier: GPL-3.0-or-later
# The project version is the one place a release is numbered: --version, the manual pages and
# the package take it from here. The newest entry of debian/changelog must be that version with a
# Debian revision (1.0.0-1), or the build stops saying so; its date dates the manual pages.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog SW7240_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT SW7240_CHANGELOG_TOP MATCHES "^sw7240 \\(([^)-]+)-[^)]+\\) ")
  message(FATAL_ERROR "debian/changelog starts with \"${SW7240_CHANGELOG_TOP}\", "
                      "not \"sw7240 (VERSION-REVISION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog's newest entry is version ${CMAKE_MATCH_1}, the project "
                      "${PROJECT_VERSION}: give ${PROJECT_VERSION} an entry at its top")
endif()

# " -- Name <address>  Tue, 22 Dec 2026 19:00:00 +0000": the first trailer is the newest.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog SW7240_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
if(NOT SW7240_CHANGELOG_TRAILER MATCHES ">  [A-Z][a-z][a-z], +[0-9]+ ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "debian/changelog: no date in \"${SW7240_CHANGELOG_TRAILER}\"")
endif()
set(months Jan January Feb February Mar March Apr April May May Jun June Jul July Aug August
    Sep September Oct October Nov November Dec December)
list(FIND months ${CMAKE_MATCH_1} index)
math(EXPR index "${index} + 1")
list(GET months ${index} month)
set(SW7240_RELEASE_MONTH "${month} ${CMAKE_MATCH_2}")

# The manual pages with the version and the month of the release in their .TH lines.
function(sw7240_manual_page source output)
  file(READ ${source} text)
  string(REPLACE "@SW7240_VERSION@" "${PROJECT_VERSION}" text "${text}")
  string(REPLACE "@SW7240_RELEASE_MONTH@" "${SW7240_RELEASE_MONTH}" text "${text}")
  file(WRITE ${output}.new "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${output}.new ${output})
  file(REMOVE ${output}.new)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

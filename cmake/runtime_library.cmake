# SPDX-License-Identifier: GPL-3.0-or-later
# The program opens some libraries itself when an action needs them instead of linking them
# (src/platform/shared_library.h). For such a library this finds, from the file the linker
# would have used, the SONAME that the program opens and the Debian package that installs it
# (for the message when it is missing; empty where dpkg does not know the file).
#
# sw7240_runtime_library(PREFIX NAMES...): sets PREFIX_SONAME and PREFIX_PACKAGE, or fails
# when no such library is found. NAMES are library names as for find_library (cups, zip).
function(sw7240_runtime_library prefix)
  find_library(${prefix}_LIBRARY_FILE NAMES ${ARGN} HINTS ${${prefix}_HINTS})
  if(NOT ${prefix}_LIBRARY_FILE)
    message(FATAL_ERROR "no library ${ARGN} found for ${prefix}")
  endif()
  set(soname "")
  if(CMAKE_OBJDUMP)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${${prefix}_LIBRARY_FILE}
                    OUTPUT_VARIABLE dump ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND dump MATCHES "SONAME[ \t]+([^ \t\r\n]+)")
      set(soname ${CMAKE_MATCH_1})
    endif()
  endif()
  if(soname STREQUAL "")
    # No objdump: the file the development link points to carries the SONAME's name up to
    # its first version number on every library this is used for.
    get_filename_component(real ${${prefix}_LIBRARY_FILE} REALPATH)
    get_filename_component(name ${real} NAME)
    string(REGEX REPLACE "^(.*\\.so\\.[0-9]+).*$" "\\1" soname ${name})
  endif()
  get_filename_component(folder ${${prefix}_LIBRARY_FILE} DIRECTORY)
  set(package "")
  find_program(SW7240_DPKG_QUERY dpkg-query)
  # On a merged /usr the package may list the file under /lib.
  string(REGEX REPLACE "^/usr/" "/" unmerged ${folder}/${soname})
  foreach(candidate ${folder}/${soname} ${unmerged})
    if(SW7240_DPKG_QUERY AND package STREQUAL "")
      execute_process(COMMAND ${SW7240_DPKG_QUERY} -S ${candidate}
                      OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE failed)
      if(NOT failed AND owner MATCHES "^([^:, \t\r\n]+)")
        set(package ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  set(${prefix}_SONAME ${soname} PARENT_SCOPE)
  set(${prefix}_PACKAGE "${package}" PARENT_SCOPE)
  message(STATUS "${prefix}: opened as ${soname} when needed (Debian package ${package})")
endfunction()

# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (make deb): cpack -G DEB on a build configured with prefix /usr.
set(SW7240_PACKAGE_MAINTAINER "sw7240 developers <sw7240@example.org>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sw7240)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SW7240_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "clone and edit the memory of the MR-K830 marine VHF/DSC radio")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "sw7240 reads the radio's whole memory over the serial cloning cable, shows\n"
    "its channels, flags and settings on nine table screens in the terminal, keeps\n"
    "it in .QLX clone data files and writes it back into the radio. Options without\n"
    "a screen check, show, export, import and compare clone data files and clone a\n"
    "fleet of radios.\n"
    "\n"
    "sw7240-radio-sim, a simulated radio on a pseudo-terminal, lets the program be\n"
    "tried without a radio or a cable.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binaries link (ncursesw, CUPS, the C++ runtime) as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Debian keeps manual pages and change logs compressed and binaries stripped as dh_strip does;
# make install leaves them as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb_files.cmake)
set(CPACK_SW7240_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_SW7240_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_SW7240_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_SW7240_STRIP ${CMAKE_STRIP})
include(CPack)

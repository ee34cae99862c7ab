# What the kit installs besides the targets (their install rules stand in
# their own folders, each in its component): the DOS build of vmexec, the
# CMake and pkg-config packages a workbench builds against, the manual pages,
# the documentation and samples, and the Debian packages (cpack -G DEB in the
# build tree).
#
# Components and the Debian packages made of them:
#   lib    libqueltopt0     the shared libraries a workbench loads (both builds, the window system)
#   dev    libqueltopt-dev  headers, .so links, CMake and pkg-config packages
#   quelt  quelt            the programs, their private library, manual pages, documentation
#   qt     quelt-qt         the Qt presenter plug-in and the Qt programs
# A file goes into a package by its install rule's COMPONENT; a program's
# manual page by quelt_manpage_*() below.
include(CMakePackageConfigHelpers)

# The DOS build of vmexec, once vmexec/dos/ makes it: beside vmexec.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/ DESTINATION ${QUELT_HELPER_DIR}
        USE_SOURCE_PERMISSIONS FILES_MATCHING PATTERN "*.[cC][oO][mM]")

# find_package(Quelt CONFIG): Quelt::queltopt, Quelt::queltopt_basic, Quelt::pmwin.
set(QUELT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quelt)
install(EXPORT QueltTargets NAMESPACE Quelt:: DESTINATION ${QUELT_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/QueltConfig.cmake.in ${CMAKE_BINARY_DIR}/QueltConfig.cmake
  INSTALL_DESTINATION ${QUELT_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QueltConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QueltConfig.cmake ${CMAKE_BINARY_DIR}/QueltConfigVersion.cmake
  DESTINATION ${QUELT_CMAKE_DIR} COMPONENT dev)

# queltopt.pc and queltopt-basic.pc, each with the window system's flags; the
# prefix is found from the file's own place, so a moved tree still works.
set(QUELT_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH QUELT_PC_TO_PREFIX /${QUELT_PC_DIR} /)
string(REGEX REPLACE "/$" "" QUELT_PC_TO_PREFIX "${QUELT_PC_TO_PREFIX}")
foreach(pc "queltopt|queltopt|full build, with the error-line parser"
           "queltopt-basic|queltopt-basic|basic build, without the error-line parser")
  string(REPLACE "|" ";" pc "${pc}")
  list(GET pc 0 QUELT_PC_NAME)
  list(GET pc 1 QUELT_PC_LIB)
  list(GET pc 2 QUELT_PC_BUILD)
  configure_file(cmake/queltopt.pc.in ${CMAKE_BINARY_DIR}/${QUELT_PC_NAME}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${QUELT_PC_NAME}.pc DESTINATION ${QUELT_PC_DIR} COMPONENT dev)
endforeach()

# Documentation, samples and the example workbench (with the programs).
set(QUELT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quelt)
install(FILES README.md DESTINATION ${QUELT_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${QUELT_DOC_DIR}/docs)
install(DIRECTORY samples/ DESTINATION ${QUELT_DOC_DIR}/samples)
install(DIRECTORY examples/ DESTINATION ${QUELT_DOC_DIR}/examples)

include(cmake/manpages.cmake)
quelt_manpage_from_help(quelt quelt)
quelt_manpage_written(vmgate 1 quelt)
quelt_manpage_written(rc2ini 1 quelt)
quelt_manpage_written(ini2rc 1 quelt)
quelt_manpage_dialogs(quelt)
if(TARGET quelt-workbench)
  quelt_manpage_from_help(quelt-workbench qt)
endif()

# ---- Debian packages -------------------------------------------------------
# One line per package: component, package name, section, summary. The
# package's long description is QUELT_DEB_<component>_TEXT below.
set(QUELT_SOVERSION ${PROJECT_VERSION_MAJOR})
set(QUELT_DEB_PACKAGES
  "lib|libqueltopt${QUELT_SOVERSION}|libs|Quelt compile-options library for a 16-bit C compiler"
  "dev|libqueltopt-dev|libdevel|Quelt compile-options library: development files"
  "quelt|quelt|devel|options workbench, DOS command relay and profile tools of the Quelt kit")
if(TARGET pmwin-qt OR TARGET quelt-workbench)
  list(APPEND QUELT_DEB_PACKAGES "qt|quelt-qt|x11|Qt windows of the Quelt kit: the options dialogs and the workbench")
endif()
set(QUELT_DEB_lib_TEXT "The compile-options library shows the options dialogs of a 16-bit C
compiler, keeps the choices in a compact binary options record and turns
them into the compiler's command line; its full build also maps compiler
messages to files and lines. This package holds both builds
(libqueltopt.so.${QUELT_SOVERSION}, libqueltopt-basic.so.${QUELT_SOVERSION}) and the window system they run
on (libpmwin.so.${QUELT_SOVERSION}). Real windows need quelt-qt; without it the dialogs run
from scripts.")
set(QUELT_DEB_dev_TEXT "Headers (<quelt/queltopt.h>, <quelt/pmwin.h>), the .so links, the
CMake package Quelt (find_package(Quelt CONFIG)) and the pkg-config
packages queltopt and queltopt-basic, for building a workbench against
the compile-options library. The reference of the calls is
/usr/share/doc/quelt/docs/api.md in the quelt package.")
set(QUELT_DEB_quelt_TEXT "The command-line workbench quelt, which loads the compile-options
library as a workbench does (invocation strings, records, the dialogs,
compiler messages to file and line, builds); vmgate, which runs a DOS
command line in a session of its own and relays its output and exit
status; rc2ini and ini2rc, which write and list OS/2 profile (.INI)
files. With the documentation, samples and an example workbench.")
set(QUELT_DEB_qt_TEXT "The plug-in that shows the Quelt compile-options dialogs in real windows
(Qt 6 Widgets), loaded by the window system when a display is there, and
quelt-workbench, the graphical workbench: a project's sources, options,
builds and compiler messages in one window.")
set(QUELT_DEB_lib_SUGGESTS "quelt-qt (= ${PROJECT_VERSION})")
set(QUELT_DEB_dev_DEPENDS "libqueltopt${QUELT_SOVERSION} (= ${PROJECT_VERSION})")
set(QUELT_DEB_dev_SUGGESTS "quelt (= ${PROJECT_VERSION}), pkg-config")
set(QUELT_DEB_quelt_DEPENDS "libqueltopt${QUELT_SOVERSION} (= ${PROJECT_VERSION})")
set(QUELT_DEB_quelt_RECOMMENDS "quelt-qt (= ${PROJECT_VERSION})")
# DOS sessions of vmgate (VMGATE_SESSION=dos) run in DOSBox.
set(QUELT_DEB_quelt_SUGGESTS "dosbox")
# quelt-workbench builds through vmgate and vmexec and reads its settings
# with libpmprofile, all of the quelt package (a private library, so
# dpkg-shlibdeps does not see it).
set(QUELT_DEB_qt_DEPENDS
    "libqueltopt${QUELT_SOVERSION} (= ${PROJECT_VERSION}), quelt (= ${PROJECT_VERSION})")

# Who answers for the packages: a project address, which a distributor
# replaces with their own.
set(QUELT_MAINTAINER "Quelt developers <developers@quelt.example>" CACHE STRING
    "Maintainer of the Debian packages")

# The changelog's newest entry must be this version's: packages and manual
# pages are dated by it.
file(STRINGS cmake/changelog QUELT_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QUELT_CHANGELOG_TOP MATCHES "^quelt \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/changelog: the newest entry is not for version ${PROJECT_VERSION}: "
                      "${QUELT_CHANGELOG_TOP}")
endif()
set(QUELT_DEB_DIR ${CMAKE_BINARY_DIR}/deb)
add_custom_command(OUTPUT ${QUELT_DEB_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUELT_DEB_DIR}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/cmake/changelog > ${QUELT_DEB_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/changelog
  COMMENT "Debian changelog")
add_custom_target(deb-changelog ALL DEPENDS ${QUELT_DEB_DIR}/changelog.gz)

# Exact dependencies are found by dpkg-shlibdeps, except for the library
# package: CPack would give a package with libraries in the loader's folders
# postinst and postrm scripts that call ldconfig, where Debian wants the
# ldconfig trigger alone. Its dependencies are found when cpack runs
# (deb_library_depends.cmake), its shlibs file is written here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_LIB_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(QUELT_DEB_LIBRARIES queltopt queltopt-basic pmwin)
set(shlibs "")
foreach(lib ${QUELT_DEB_LIBRARIES})
  string(APPEND shlibs "lib${lib} ${QUELT_SOVERSION} libqueltopt${QUELT_SOVERSION} (>= ${PROJECT_VERSION})\n")
endforeach()
file(WRITE ${QUELT_DEB_DIR}/lib/shlibs "${shlibs}")
file(WRITE ${QUELT_DEB_DIR}/lib/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${QUELT_DEB_DIR}/lib/shlibs ${QUELT_DEB_DIR}/lib/triggers)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_STRICT_PERMISSION ON)
file(GENERATE OUTPUT ${QUELT_DEB_DIR}/library_files.cmake CONTENT
  "set(QUELT_DEB_LIBRARY_FILES \"$<JOIN:$<TARGET_FILE:queltopt>;$<TARGET_FILE:queltopt-basic>;$<TARGET_FILE:pmwin>,;>\")\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/deb/cpack_project.cmake)
configure_file(cmake/deb_library_depends.cmake ${CPACK_PROJECT_CONFIG_FILE} @ONLY)

# vmgate is linked static-pie on purpose (its signal handlers are in before
# any loader code runs); lintian takes such a program for a library.
install(FILES cmake/quelt.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME quelt COMPONENT quelt)

set(CPACK_PACKAGE_NAME quelt)
set(CPACK_PACKAGE_VENDOR "The Quelt developers")
set(CPACK_PACKAGE_CONTACT "${QUELT_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_COMPONENTS_ALL "")
foreach(row ${QUELT_DEB_PACKAGES})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 comp)
  list(GET row 1 name)
  list(GET row 2 section)
  list(GET row 3 summary)
  string(TOUPPER ${comp} COMP)
  list(APPEND CPACK_COMPONENTS_ALL ${comp})
  set(CPACK_DEBIAN_${COMP}_PACKAGE_NAME ${name})
  set(CPACK_DEBIAN_${COMP}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${COMP}_DESCRIPTION "${summary}\n${QUELT_DEB_${comp}_TEXT}")
  foreach(field DEPENDS RECOMMENDS SUGGESTS)
    if(DEFINED QUELT_DEB_${comp}_${field})
      set(CPACK_DEBIAN_${COMP}_PACKAGE_${field} "${QUELT_DEB_${comp}_${field}}")
    endif()
  endforeach()
  # Every package: its copyright and changelog in its own doc folder.
  install(FILES cmake/copyright ${QUELT_DEB_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} COMPONENT ${comp})
endforeach()
include(CPack)

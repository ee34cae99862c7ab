# What the kit installs besides the targets (their install rules stand in
# their own folders): the DOS build of vmexec, the CMake and pkg-config
# packages a workbench builds against, the documentation and samples, and the
# Debian packages (cpack -G DEB in the build tree).
include(CMakePackageConfigHelpers)

# The DOS build of vmexec, once vmexec/dos/ makes it: beside vmexec.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/ DESTINATION ${QUELT_HELPER_DIR}
        USE_SOURCE_PERMISSIONS FILES_MATCHING PATTERN "*.[cC][oO][mM]")

# find_package(Quelt CONFIG): Quelt::queltopt, Quelt::queltopt_basic, Quelt::pmwin.
set(QUELT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quelt)
install(EXPORT QueltTargets NAMESPACE Quelt:: DESTINATION ${QUELT_CMAKE_DIR})
configure_package_config_file(cmake/QueltConfig.cmake.in ${CMAKE_BINARY_DIR}/QueltConfig.cmake
  INSTALL_DESTINATION ${QUELT_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/QueltConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/QueltConfig.cmake ${CMAKE_BINARY_DIR}/QueltConfigVersion.cmake
  DESTINATION ${QUELT_CMAKE_DIR})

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
  install(FILES ${CMAKE_BINARY_DIR}/${QUELT_PC_NAME}.pc DESTINATION ${QUELT_PC_DIR})
endforeach()

# Documentation, samples and the example workbench.
set(QUELT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quelt)
install(FILES README.md DESTINATION ${QUELT_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${QUELT_DOC_DIR}/docs)
install(DIRECTORY samples/ DESTINATION ${QUELT_DOC_DIR}/samples)
install(DIRECTORY examples/ DESTINATION ${QUELT_DOC_DIR}/examples)
# Every Debian package carries the copyright statement in its own doc folder.
install(FILES cmake/copyright DESTINATION ${QUELT_DOC_DIR})
if(TARGET pmwin-qt)
  install(FILES cmake/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quelt-qt COMPONENT qt)
endif()

# Debian packages: quelt (programs, libraries, headers, packages, docs) and
# quelt-qt (the Qt presenter plug-in, recommended by quelt): without it
# everything but real windows works.
set(CPACK_PACKAGE_NAME quelt)
set(CPACK_PACKAGE_VENDOR "Quelt")
set(CPACK_PACKAGE_CONTACT "Quelt maintainers <quelt@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL quelt qt)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The shlibs file: a workbench packaged against libqueltopt.so.0 or libpmwin.so.0 gets
# "quelt (>= VERSION)" from dpkg-shlibdeps. The libraries in the loader's folder are
# announced to the system's ldconfig trigger (besides the postinst CPack writes).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE ${CMAKE_BINARY_DIR}/deb/quelt/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_QUELT_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb/quelt/triggers)
set(CPACK_DEBIAN_QUELT_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# quelt-qt's plug-in needs libpmwin.so.0 of the quelt package: dpkg-shlibdeps
# finds it in the build tree (quelt-qt depends on quelt by name).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_QUELT_PACKAGE_NAME quelt)
set(CPACK_DEBIAN_QUELT_PACKAGE_RECOMMENDS "quelt-qt (= ${PROJECT_VERSION}), pkg-config")
# DOS sessions of vmgate (VMGATE_SESSION=dos) run in DOSBox.
set(CPACK_DEBIAN_QUELT_PACKAGE_SUGGESTS dosbox)
set(CPACK_DEBIAN_QT_PACKAGE_NAME quelt-qt)
set(CPACK_DEBIAN_QT_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_QUELT_DESCRIPTION "Compiler-options library and tools for a 16-bit C compiler
The compile-options library (full and basic builds) with its dialogs and
error-line parser, the window system it runs on, the command-line
workbench quelt, the DOS command relay vmgate and the profile tools rc2ini
and ini2rc, with headers and CMake and pkg-config packages for workbench
authors. Real windows need quelt-qt; without it the library runs headless
(scripted dialogs, builds without a dialog, the error-line parser).")
set(CPACK_DEBIAN_QT_DESCRIPTION "Qt presenter of the Quelt window system
The plug-in that shows the Quelt compile-options dialogs in real windows
(Qt 6 Widgets), loaded by the window system when a display is there.")
set(CPACK_DEBIAN_QT_PACKAGE_DEPENDS "quelt (= ${PROJECT_VERSION})")
include(CPack)

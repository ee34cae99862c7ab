# Read by cpack once per generator (CPACK_PROJECT_CONFIG_FILE): for the Debian
# packages, the dependencies of the library package, found by dpkg-shlibdeps
# in the libraries of the build tree, as CPack finds those of the others.
if(CPACK_GENERATOR STREQUAL "DEB")
  include("@QUELT_DEB_DIR@/library_files.cmake")
  set(work "@QUELT_DEB_DIR@/shlibdeps")
  file(REMOVE_RECURSE "${work}")
  file(WRITE "${work}/debian/control" "")
  execute_process(
    COMMAND dpkg-shlibdeps --ignore-missing-info "-l@CMAKE_BINARY_DIR@/bin" -O ${QUELT_DEB_LIBRARY_FILES}
    WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE found ERROR_VARIABLE why RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REMOVE_RECURSE "${work}")
  if(NOT rc EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of the libraries (${rc}): ${why}")
  endif()
  set(CPACK_DEBIAN_LIB_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()

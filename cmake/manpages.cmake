# Manual pages: one for every program in bin/, and quelt-dialogs(7) with the
# dialogs' control ids. Pages are made in build/man/, gzip'd without name and
# time (gzip -9n) and installed into share/man with their program's component.
# They are dated by the release (the newest entry of cmake/changelog).
#   quelt_manpage_from_help(TARGET COMPONENT)  from --help and --version (help2man),
#                                             with man/TARGET.h2m for NAME and the rest
#   quelt_manpage_written(NAME SECTION COMPONENT)  man/NAME.SECTION.in, versions and paths filled in
#   quelt_manpage_dialogs(COMPONENT)          quelt-dialogs(7) from the resource scripts
#                                             (the library's, and the workbench's when it is built)
# Pages need the programs to run at build time: a sanitizer build makes none.
set(QUELT_MAN_BUILD ${CMAKE_BINARY_DIR}/man)
option(QUELT_MANPAGES "Make and install the manual pages" ON)
if(QUELT_SANITIZE OR CMAKE_CROSSCOMPILING)
  set(QUELT_MANPAGES OFF)
endif()
find_program(QUELT_HELP2MAN help2man)
if(QUELT_MANPAGES AND NOT QUELT_HELP2MAN)
  message(WARNING "help2man not found: the pages made from the programs' help are left out")
endif()
add_custom_target(manpages ALL)

file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/changelog QUELT_RELEASE_LINE REGEX "^ -- .*  ")
list(GET QUELT_RELEASE_LINE 0 QUELT_RELEASE_LINE)
string(REGEX REPLACE "^.*>  " "" QUELT_RELEASE_STAMP "${QUELT_RELEASE_LINE}")
execute_process(COMMAND date -u -d "${QUELT_RELEASE_STAMP}" +%s
  OUTPUT_VARIABLE QUELT_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE)
if(QUELT_RELEASE_EPOCH MATCHES "^[0-9]+$")
  execute_process(COMMAND date -u -d @${QUELT_RELEASE_EPOCH} +%Y-%m-%d
    OUTPUT_VARIABLE QUELT_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  message(FATAL_ERROR "cmake/changelog: no date in its newest entry: ${QUELT_RELEASE_LINE}")
endif()
set(QUELT_MAN_HELPER_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/quelt)
set(QUELT_MAN_DOC_DIR ${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/quelt)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
  # The default prefix: the pages name the places the packages install to.
  set(QUELT_MAN_HELPER_DIR /usr/${CMAKE_INSTALL_LIBEXECDIR}/quelt)
  set(QUELT_MAN_DOC_DIR /usr/${CMAKE_INSTALL_DATAROOTDIR}/doc/quelt)
endif()

# Compresses PAGE (made by a custom command) and installs it.
function(quelt_manpage_install page section component)
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9nkf ${page}
    DEPENDS ${page} VERBATIM)
  add_custom_target(manpage-${name} DEPENDS ${page}.gz)
  add_dependencies(manpages manpage-${name})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()

function(quelt_manpage_from_help target component)
  if(NOT QUELT_MANPAGES OR NOT QUELT_HELP2MAN)
    return()
  endif()
  set(page ${QUELT_MAN_BUILD}/${target}.1)
  set(include ${PROJECT_SOURCE_DIR}/man/${target}.h2m)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUELT_MAN_BUILD}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DINCLUDE=${include} -DOUT=${page}
            -DHELP2MAN=${QUELT_HELP2MAN} -DEPOCH=${QUELT_RELEASE_EPOCH}
            -P ${PROJECT_SOURCE_DIR}/cmake/help2man.cmake
    DEPENDS ${target} ${include} ${PROJECT_SOURCE_DIR}/cmake/help2man.cmake
    COMMENT "Manual page of ${target}" VERBATIM)
  quelt_manpage_install(${page} 1 ${component})
endfunction()

function(quelt_manpage_written name section component)
  if(NOT QUELT_MANPAGES)
    return()
  endif()
  set(page ${QUELT_MAN_BUILD}/${name}.${section})
  configure_file(${PROJECT_SOURCE_DIR}/man/${name}.${section}.in ${page} @ONLY)
  quelt_manpage_install(${page} ${section} ${component})
endfunction()

function(quelt_manpage_dialogs component)
  if(NOT QUELT_MANPAGES)
    return()
  endif()
  set(page ${QUELT_MAN_BUILD}/quelt-dialogs.7)
  set(workbench "")
  set(workbench_target "")
  if(TARGET quelt-workbench)
    get_target_property(wb_dir quelt-workbench BINARY_DIR)
    set(workbench -DWORKBENCH=${wb_dir}/workbench.rc)
    set(workbench_target quelt-workbench)
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUELT_MAN_BUILD}
    COMMAND ${CMAKE_COMMAND} -DFULL=${CMAKE_BINARY_DIR}/QUELTOPT/full.rc
            -DBASIC=${CMAKE_BINARY_DIR}/QUELTOPT/basic.rc ${workbench} -DOUT=${page}
            -DVERSION=${PROJECT_VERSION} -DDATE=${QUELT_RELEASE_DATE}
            -P ${PROJECT_SOURCE_DIR}/cmake/dialogs_page.cmake
    DEPENDS queltopt queltopt-basic ${workbench_target} ${PROJECT_SOURCE_DIR}/cmake/dialogs_page.cmake
    COMMENT "Manual page of the dialogs' control ids" VERBATIM)
  quelt_manpage_install(${page} 7 ${component})
endfunction()

# DOS programs made by the build: .COM files assembled with nasm, or C
# programs built with bcc (-Md), each into a folder of its own.
#   quelt_nasm_program(OUT_DIR SOURCE [DEPENDS file...])   OUT_DIR/NAME.COM
#   quelt_bcc_program(OUT_DIR SOURCE)                      OUT_DIR/NAME.COM
# NAME is the source's name in capitals. The source's folder is nasm's
# include folder. Each appends the program's path to the caller's `programs`.
find_program(NASM nasm)
find_program(BCC bcc)

function(quelt_dos_program_path dir source var)
  get_filename_component(name ${source} NAME_WE)
  string(TOUPPER ${name} upper)
  set(${var} ${dir}/${upper}.COM PARENT_SCOPE)
endfunction()

function(quelt_nasm_program dir source)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  quelt_dos_program_path(${dir} ${source} out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${NASM} -f bin -w+all -i ${CMAKE_CURRENT_SOURCE_DIR}/ -o ${out}
            ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    DEPENDS ${source} ${ARG_DEPENDS}
    VERBATIM)
  set(programs ${programs} ${out} PARENT_SCOPE)
endfunction()

function(quelt_bcc_program dir source)
  quelt_dos_program_path(${dir} ${source} out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${BCC} -Md -o ${out} ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    DEPENDS ${source}
    VERBATIM)
  set(programs ${programs} ${out} PARENT_SCOPE)
endfunction()

# Writes the manual page of a program from its --help and --version with
# help2man; a program with commands (a "Subcommands:" block in its help) gets a
# COMMANDS section made of each command's own --help.
#   cmake -DPROGRAM=... -DINCLUDE=... -DOUT=... -DHELP2MAN=... -DEPOCH=... -P help2man.cmake
# INCLUDE is help2man's include file: [NAME] and the sections help2man cannot
# take from the help.
# The page is dated by EPOCH (the release), not by the day of the build.
cmake_policy(VERSION 3.25)

# Text of a help made roff: a usage line, headings ("Options:"), entries
# ("  -x,--long VALUE    what it does") and plain lines.
function(roff_of_help help out)
  string(REPLACE "\\" "\\e" help "${help}")
  set(text "")
  # Line by line without a list: a help's own ";" and "[" stay text.
  while(NOT help STREQUAL "")
    string(FIND "${help}" "\n" end)
    if(end EQUAL -1)
      set(line "${help}")
      set(help "")
    else()
      string(SUBSTRING "${help}" 0 ${end} line)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${help}" ${end} -1 help)
    endif()
    string(REGEX REPLACE "^([.'])" "\\\\&\\1" line "${line}")
    if(line MATCHES "^ +([^ ]+( [^ ]+)*)  +([^ ].*)$")
      string(APPEND text ".TP\n\\fB${CMAKE_MATCH_1}\\fR\n${CMAKE_MATCH_3}\n")
    elseif(line MATCHES "^ +([^ ].*)$")
      string(APPEND text ".TP\n\\fB${CMAKE_MATCH_1}\\fR\n")
    elseif(line MATCHES "^Usage: (.*)$")
      string(APPEND text ".PP\nUsage: \\fB${CMAKE_MATCH_1}\\fR\n")
    elseif(line MATCHES "^(.*):$")
      string(APPEND text ".PP\n${CMAKE_MATCH_1}:\n")
    elseif(NOT line STREQUAL "")
      string(APPEND text ".PP\n${line}\n")
    endif()
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

get_filename_component(program_name "${PROGRAM}" NAME)
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
file(READ "${INCLUDE}" include)
set(commands "")
if(help MATCHES "\nSubcommands:\n(([ ]+[^\n]+\n)+)")
  string(REGEX MATCHALL "\n  ([a-z][a-z0-9-]*)" names "\n${CMAKE_MATCH_1}")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    execute_process(COMMAND "${PROGRAM}" ${name} --help OUTPUT_VARIABLE sub RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${PROGRAM} ${name} --help failed (${rc})")
    endif()
    string(REPLACE "${PROGRAM}" "${program_name}" sub "${sub}")
    roff_of_help("${sub}" sub)
    string(APPEND commands ".SS \"${program_name} ${name}\"\n${sub}")
  endforeach()
  set(include "${include}\n[COMMANDS]\n${commands}")
endif()
file(WRITE "${OUT}.h2m" "${include}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${EPOCH} LC_ALL=C.UTF-8
          "${HELP2MAN}" --no-info --include=${OUT}.h2m --output=${OUT} "${PROGRAM}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man ${PROGRAM} failed (${rc})")
endif()

cmake_minimum_required(VERSION 3.25)
# Configures a small project that adds its folders with quelt_add_folders,
# once per case: the folders with a CMakeLists.txt (every folder named exists),
# the folders named, and whether the configure must pass (and what it must
# say when it does not).
set(cases
  "a b|a b|pass|"
  "a|a b|fail|b does not contain a CMakeLists.txt" # a named folder lost its CMakeLists.txt
  "a b c|a b|fail|c has a CMakeLists.txt but is not named")
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 present)
  list(GET case 1 named)
  list(GET case 2 outcome)
  list(GET case 3 message)
  file(REMOVE_RECURSE ${WORK})
  separate_arguments(present)
  separate_arguments(dirs UNIX_COMMAND "${named}")
  foreach(dir ${dirs} ${present})
    file(WRITE ${WORK}/src/${dir}/source.c "")
  endforeach()
  foreach(dir ${present})
    file(WRITE ${WORK}/src/${dir}/CMakeLists.txt "")
  endforeach()
  file(WRITE ${WORK}/src/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\nproject(folders NONE)\ninclude(${FOLDERS})\nquelt_add_folders(${named})\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G ${GENERATOR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(outcome STREQUAL "pass" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "folders [${present}] named [${named}]: the configure failed:\n${err}")
  elseif(outcome STREQUAL "fail" AND rc EQUAL 0)
    message(FATAL_ERROR "folders [${present}] named [${named}]: the configure passed")
  elseif(outcome STREQUAL "fail")
    string(REPLACE "\n" " " flat "${err}")
    string(REGEX REPLACE " +" " " flat "${flat}")
    string(FIND "${flat}" "${message}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "folders [${present}] named [${named}]: no \"${message}\" in:\n${err}")
    endif()
  endif()
endforeach()

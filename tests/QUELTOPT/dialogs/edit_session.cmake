# One session as a user runs it: quelt edit PROJECT SOURCE --script SCRIPT
# must print EXPECT and store the record ("Save with Project"), and quelt
# cmdline must build the same string from the stored record.
file(REMOVE ${PROJECT})
execute_process(COMMAND ${QUELT} edit ${PROJECT} f.c --script ${SCRIPT}
                OUTPUT_VARIABLE edited ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT edited STREQUAL "${EXPECT}\n")
  message(FATAL_ERROR "quelt edit: status ${status}, printed '${edited}', expected '${EXPECT}'\n${errors}")
endif()
execute_process(COMMAND ${QUELT} cmdline ${PROJECT} f.c
                OUTPUT_VARIABLE rebuilt ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT rebuilt STREQUAL "${EXPECT}\n")
  message(FATAL_ERROR "quelt cmdline: status ${status}, printed '${rebuilt}', expected '${EXPECT}'\n${errors}")
endif()

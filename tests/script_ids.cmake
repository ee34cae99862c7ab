# Writes the ids of the library's resources by name, for the dialog scripts of
# the tests (named_script.h): {"NAME", NAME}, for every "#define NAME NUMBER"
# of ids.h and the generated option_ids.h.
#   cmake -DIDS=ids.h -DOPTION_IDS=option_ids.h -DOUT=script_ids.inc -P script_ids.cmake
set(text "/* Generated from ids.h and option_ids.h; do not edit. */\n")
foreach(header ${IDS} ${OPTION_IDS})
  file(STRINGS ${header} defines REGEX "^#define [A-Za-z_][A-Za-z0-9_]* [0-9]+$")
  foreach(define ${defines})
    string(REGEX REPLACE "^#define ([A-Za-z0-9_]+) .*" "\\1" name "${define}")
    string(APPEND text "{\"${name}\", ${name}},\n")
  endforeach()
endforeach()
file(WRITE ${OUT}.new "${text}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)

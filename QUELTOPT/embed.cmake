# Turns a preprocessed resource script into a C++ source that holds it as data.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR bytes "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUT} "// Generated from the resource script; do not edit.\n#include <cstddef>\n"
  "extern const char QueltResourceScript[];\nextern const std::size_t QueltResourceScriptLength;\n"
  "const char QueltResourceScript[] = {${body}0x00};\n"
  "const std::size_t QueltResourceScriptLength = ${bytes};\n")

# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<symbol> -P EmbedFile.cmake
# Writes a C++ source holding the file's bytes as a writable array <NAME>
# and its size <NAME>Size.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}.\n#include <stdint.h>\n\nuint8_t ${NAME}[] = {${bytes}};\nextern const int64_t ${NAME}Size = ${size};\n")

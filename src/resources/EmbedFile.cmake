# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<symbol> [-DNAMESPACE=<bundle> -DHEADER=<include>] -P EmbedFile.cmake
# Writes the bytes of INPUT as the array <NAMESPACE>::<NAME> and its size as
# <NAMESPACE>::<NAME>Size (the bundle OrvlFonts by default).
if(NOT NAMESPACE)
  set(NAMESPACE OrvlFonts)
  set(HEADER resources/OrvlFonts.h)
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Line breaks every 32 bytes keep the file readable to tools.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
# An empty file still needs one element; its size stays 0.
if(size EQUAL 0)
  set(bytes "0")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Made at build time from ${INPUT}.\n"
  "#include \"${HEADER}\"\n"
  "namespace ${NAMESPACE} {\n"
  "extern const unsigned char ${NAME}[];\n"
  "extern const int ${NAME}Size;\n"
  "alignas(8) const unsigned char ${NAME}[] = {\n${bytes}\n};\n"
  "const int ${NAME}Size = ${size};\n"
  "}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

# Turns one binary file into a C++ source that defines a byte span, so the font is
# part of the executable and nothing is read from disk at run time.
# Inputs: INPUT (file), OUTPUT (.cpp), SYMBOL (C++ identifier inside namespace brindel::embedded).
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n#include <span>\n\n"
  "namespace brindel::embedded {\n"
  "namespace {\nconstexpr unsigned char data[${byteCount}] = {\n${bytes}};\n}\n"
  "extern const std::span<const unsigned char> ${SYMBOL};\n"
  "const std::span<const unsigned char> ${SYMBOL}{data, sizeof data};\n"
  "}  // namespace brindel::embedded\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

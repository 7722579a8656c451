#pragma once

#include <concepts>
#include <cstdio>
#include <string>
#include <string_view>

namespace brindel {

namespace detail {

inline void appendPart(std::string& line, std::string_view text) { line += text; }
inline void appendPart(std::string& line, char character) { line += character; }
template <std::integral Number>
requires(!std::same_as<Number, char> &&
         !std::same_as<Number, bool>) void appendPart(std::string& line, Number number) {
  line += std::to_string(number);
}
// As a stream prints a double unless told otherwise: six significant digits, no trailing zeros.
inline void appendPart(std::string& line, double number) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%g", number);
  line += digits;
}

}  // namespace detail

// Writes one line, made of texts and numbers, to stderr. The toolkit and its hosts keep off
// iostreams: their locale machinery is a good part of what a statically linked program weighs.
template <class... Parts>
void printDiagnostic(const Parts&... parts) {
  std::string line;
  (detail::appendPart(line, parts), ...);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace brindel

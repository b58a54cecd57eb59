#pragma once
// SHA-256 of a byte string as 64 lower-case hex digits: pins generated test
// files, so a change of their generator shows.

#include <string>

namespace orvl::test {

std::string sha256Hex(std::string const& bytes);

}  // namespace orvl::test

#pragma once
// The memory check before an XML file is parsed: the parser holds the whole
// text and builds a tree of nodes several times its size, so one large file
// could take all the unit's memory.

#include <cstdint>

namespace orvl {

// The parser's peak heap per byte of file, with room to spare: measured on a
// large program file and on one of nothing but empty elements (the densest
// tree a file can ask for) by the file benchmarks.
inline constexpr std::uint64_t kXmlHeapPerFileByte = 32;

// True when a file of this size can be parsed in the memory a load may still use.
bool xmlFitsMemory(std::uint64_t fileBytes);

}  // namespace orvl

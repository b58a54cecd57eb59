#pragma once
// The memory check before an XML file is parsed: the parser holds the whole
// text and builds a tree of nodes several times its size, so one large file
// could take all the unit's memory. And the loading of the file itself.

#include <cstdint>
#include <string>

namespace tinyxml2 {
class XMLDocument;
}

namespace orvl {

// The parser's peak heap per byte of file, the text included: the file
// benchmarks measure 6.5 on a program of 128 pads with four layers each and
// 31.2 on a file of nothing but empty elements, the densest tree a file can
// ask for, which is what this allows for.
inline constexpr std::uint64_t kXmlHeapPerFileByte = 32;

// True when a file of this size can be parsed in the memory a load may still use.
bool xmlFitsMemory(std::uint64_t fileBytes);

// Parses the file into `doc`; false when it is not a regular file, cannot be
// read or is not well-formed.
bool loadXmlFile(tinyxml2::XMLDocument& doc, std::string const& path);

}  // namespace orvl

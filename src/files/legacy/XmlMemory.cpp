/*
 * Weighs an XML file's size against the memory left and parses it from an opened stream; callers
 * make the check before the load.
 */
#include "files/legacy/XmlMemory.h"

#include <cstdio>

#include <tinyxml2.h>

#include "platform/RegularFile.h"
#include "platform/SystemProbes.h"

namespace orvl {

bool xmlFitsMemory(std::uint64_t fileBytes) {
    std::uint64_t const budget = mem::available();
    // No file of a size that overflows the product fits.
    if (fileBytes > budget / kXmlHeapPerFileByte + 1)
        return false;
    // The quotient test above keeps this product from wrapping.
    return fileBytes * kXmlHeapPerFileByte <= budget;
}

bool loadXmlFile(tinyxml2::XMLDocument& doc, std::string const& path) {
    std::FILE* f = openRegularStream(path.c_str());
    if (f == nullptr)
        return false;
    bool const ok = doc.LoadFile(f) == tinyxml2::XML_SUCCESS;
    std::fclose(f);
    return ok;
}

}  // namespace orvl

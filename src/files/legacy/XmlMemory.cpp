#include "files/legacy/XmlMemory.h"

#include "platform/SystemProbes.h"

namespace orvl {

bool xmlFitsMemory(std::uint64_t fileBytes) {
    std::uint64_t const budget = mem::available();
    // No file of a size that overflows the product fits.
    if (fileBytes > budget / kXmlHeapPerFileByte + 1)
        return false;
    return fileBytes * kXmlHeapPerFileByte <= budget;
}

}  // namespace orvl

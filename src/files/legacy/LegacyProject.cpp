#include "files/legacy/LegacyProject.h"

namespace orvl {

LegacyProject importLegacyProject(std::string const& path, std::atomic<float>* progress) {
    (void)path;
    (void)progress;
    LegacyProject result;
    result.error = "older projects cannot be read yet";
    return result;
}

}  // namespace orvl

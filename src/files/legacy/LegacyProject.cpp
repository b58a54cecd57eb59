/*
 * Chooses the reader by the path's kind and hands it a context that refers to `result`, which it
 * fills in place. An unknown kind runs no reader and leaves `ok` false beside the error.
 */
#include "files/legacy/LegacyProject.h"

#include "files/FileKinds.h"
#include "files/legacy/LegacyImport.h"

namespace orvl {

LegacyProject importLegacyProject(std::string const& path, std::atomic<float>* progress) {
    LegacyProject result;
    result.kind = legacyProjectKind(path);
    LegacyImport import{result, progress, 0, 1};
    switch (result.kind) {
    case kMpc1000Project: importMpc1000Project(path, import); break;
    case kMpc2000xlProject: importMpc2000xlProject(path, import); break;
    case kLegacyXmlProject: importXmlProject(path, import); break;
    default: result.error = "not a project this MPC knows"; break;
    }
    return result;
}

}  // namespace orvl

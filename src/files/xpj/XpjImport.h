#pragma once
// Opening a maker project file: the program's own saves come back whole from
// the document they carry; other files are mapped onto a new project.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "files/legacy/XpmRead.h"
#include "files/xpj/XpjContainer.h"
#include "model/Project.h"
#include "plugins/NewProject.h"

namespace tinyxml2 {
class XMLElement;
}

namespace orvl {

// A plain value moved from the loading thread to whoever installs it.
struct XpjImport {
    bool ok = false;
    std::string error;
    std::string header;        // everything before the first "{"
    std::string sampleFolder;  // <stem>_[ProjectData] beside the file when that is a folder, else the file's folder
    std::int32_t version = 0;
    Project project = newProject();
    std::size_t samples = 0;
    std::size_t programs = 0;
    std::size_t sequences = 0;
    std::size_t notes = 0;
};

// Either form of .xpj.
XpjImport importXpj(std::string const& path);
// The gzip-packed JSON form.
XpjImport importXpjJson(std::string const& path, std::size_t limit = kXpjMaxText);
using XpjSampleIdOf = XpmSampleFor;
// Reads the "Program" element of a .xpm file into a new program of the
// project and returns its id, 0 for none; samples are named through the
// lookup. readXpmProgramElement is the one the import uses.
using XpmProgramReader = std::function<std::uint32_t(tinyxml2::XMLElement const* program, std::string const& fallbackName,
                                                     Project& project, XpjSampleIdOf const& sampleId,
                                                     std::atomic<float>* progress)>;

// The older XML form, its programs read by readXpmProgramElement.
XpjImport importXpjXml(std::string const& path);
// The same with another program reader; without one no program is made.
XpjImport importXpjXml(std::string const& path, XpmProgramReader const& readProgram);

}  // namespace orvl

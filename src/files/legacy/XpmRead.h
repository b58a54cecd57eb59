#pragma once
// Reading .xpm programs, the maker's current program files: an XML document
// with one drum or keygroup "Program" whose samples are WAV files in the same
// folder, found by sample name. Runs on a loader thread; touches nothing
// shared but the progress value.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "files/legacy/ProgramFile.h"
#include "model/Project.h"

namespace tinyxml2 {
class XMLElement;
}

namespace orvl {

// Files above this are refused before they are parsed.
inline constexpr std::uint64_t kXpmMaxFileBytes = 67108864;  // 64 MiB

// Gives the id of the project's sample for a sample name, making it when needed.
using XpmSampleFor = std::function<std::uint32_t(std::string const& sampleName)>;

// The program of the file with the samples it names, their audio from the
// file's folder, the names not found and whether memory ran short.
ProgramFile readXpmProgram(std::string const& path, std::atomic<float>* progress);

// Adds the program that a "Program" element describes to `project` and
// returns its id; 0 (nothing added) unless its "type" is "Drum" or
// "Keygroup". `fallbackName` names a program without "ProgramName";
// `sampleFor` is asked once per active layer that names a sample; `progress`
// (may be null) moves from 0 to 1 over the instruments.
std::uint32_t readXpmProgramElement(tinyxml2::XMLElement const* program, std::string const& fallbackName,
                                    Project& project, XpmSampleFor const& sampleFor, std::atomic<float>* progress);

}  // namespace orvl

#pragma once
// The program a maker track carries ("program"): drum and keygroup programs
// with their pads, keygroups, layers, colours and insert effects; other
// kinds keep only their name, pad notes and colours.

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "files/xpj/XpjSamples.h"
#include "model/Project.h"

namespace orvl {

class AudioPool;
struct XpjTemplates;
class XpjPieces;

// What the program, track and sequence writers share during one save.
struct XpjExportState {
    Project const& project;
    AudioPool const& pool;
    std::map<std::uint32_t, std::string> const& stems;
    XpjTemplates const& templates;
    // The base document's tracks by name, program kinds 7 to 9 left out.
    std::map<std::string, nlohmann::json> baseTracks;
    bool keptBase = false;  // the base is the project's own kept maker document
    std::map<std::uint32_t, nlohmann::json> const* keptEntries = nullptr;  // samples' entries of the base
    // Where the clips' events go while the file is written; null: into the tree.
    XpjPieces* pieces = nullptr;
};

// Adds the track's program; 0 for the maker kinds that make none (7 to 9).
std::uint32_t importXpjProgram(nlohmann::json const& track, nlohmann::json const& program,
                               XpjSampleLookup const& lookup, Project& project);

nlohmann::json xpjProgram(XpjExportState const& state, Program const* program, std::string const& trackName);

}  // namespace orvl

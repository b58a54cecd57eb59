#pragma once
// Example maker objects the export copies whenever it has to create one: it
// never builds a maker object from nothing.

#include <nlohmann/json.hpp>

namespace orvl {

class XpjPieces;

struct XpjTemplates {
    nlohmann::json track;
    nlohmann::json sampledLayer;
    nlohmann::json emptyLayer;
    nlohmann::json clip;
    nlohmann::json noteEvent;
    nlohmann::json sample;
    nlohmann::json sequence;

    bool complete() const;
};

// "type" of a maker track's "program", truncated; 0 when absent or no number.
int trackProgramType(nlohmann::json const& track);

// Fills every template still null from the project object; set ones stay.
// `pieces`: those the object's stand-ins stand for.
void collectXpjTemplates(XpjTemplates& templates, nlohmann::json const& projectObject,
                         XpjPieces const* pieces = nullptr);

}  // namespace orvl

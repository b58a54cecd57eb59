#pragma once
// Example maker objects the export copies whenever it has to create one: it
// never builds a maker object from nothing.

#include <nlohmann/json.hpp>

namespace orvl {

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
void collectXpjTemplates(XpjTemplates& templates, nlohmann::json const& projectObject);

}  // namespace orvl

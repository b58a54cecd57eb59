#pragma once
// The maker project's own settings: master tempo, swing, pad-perform
// settings, current sequence and track, and the songs.

#include <cstdint>
#include <map>

#include <nlohmann/json.hpp>

#include "model/Project.h"

namespace orvl {

// Tempos taken from a file are held to the range tempo changes have.
double clampImportedTempo(double bpm);

// Tempo flag, tempo, swing and pad-perform settings.
void projectFieldsFromStock(nlohmann::json const& projectObject, Project& project);
// After the sequences: `keys` maps the maker's sequence keys to ids.
void songsFromStock(nlohmann::json const& projectObject, std::map<std::int32_t, std::uint32_t> const& keys,
                    Project& project);
// The last step of the import: without the master tempo the project takes
// the first sequence tempo there is.
void followFirstSequenceTempo(Project& project);

void songsToStock(nlohmann::json& projectObject, Project const& project);
void projectFieldsToStock(nlohmann::json& projectObject, Project const& project, bool keptBase);
// "currentSequence" and "currentTrackIndex" kept inside the lists written.
void currentIndexesToStock(nlohmann::json& projectObject, Project const& project, std::size_t makerTracks);

}  // namespace orvl

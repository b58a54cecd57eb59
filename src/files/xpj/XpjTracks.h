#pragma once
// Maker tracks, sequences and their clips' events. The maker keeps one track
// list for the whole project and, per sequence, one clip per track; the model
// keeps tracks per sequence. Imported events keep their maker text, and the
// export rewrites only the members whose model value no longer matches it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/xpj/XpjProgram.h"
#include "files/xpj/XpjSamples.h"
#include "model/Project.h"

namespace orvl {

class XpjNoteStencil;
class XpjPieces;

// Note to pad of a drum track: the lowest pad of a note wins.
using XpjNoteToPad = std::map<std::int64_t, int>;

struct XpjTrackEntry {
    std::string name;
    std::uint32_t program = 0;  // 0: a maker kind the model has no track for
    nlohmann::json route;       // "midiOutputRoute" when there was one
    bool hasRoute = false;
    std::int64_t colour = -1;
    bool follows = true;
    std::int64_t length = 0;
    XpjNoteToPad notes;
};

// Programs and mixer channels of every maker track, in the maker's order.
std::vector<XpjTrackEntry> importXpjTracks(nlohmann::json const& projectObject, XpjSampleLookup const& lookup,
                                           Project& project);
// Appends the sequences with their tracks and events; gives maker key to
// sequence id and counts the notes made.
// `pieces`: those the object's stand-ins stand for.
std::map<std::int32_t, std::uint32_t> importXpjSequences(nlohmann::json const& projectObject,
                                                         std::vector<XpjTrackEntry> const& tracks, Project& project,
                                                         std::size_t* notes, XpjPieces const* pieces = nullptr);
void importXpjClip(nlohmann::json const& clip, XpjNoteToPad const& noteToPad, bool pitched, Track& track,
                   XpjPieces const* pieces = nullptr);

struct XpjTrackList {
    struct Maker {
        std::string name;
        std::string wanted;  // the model track name it was made for
        std::uint32_t program = 0;
        Track const* track = nullptr;  // the first model track that made it
        int position = 0;              // that track's position in its sequence
        std::vector<int> padNote;      // pad to note
    };
    std::vector<Maker> makers;
    std::vector<std::vector<int>> makerOf;  // per sequence, per track: index into makers
    std::vector<std::string> sortedNames;
    std::set<std::string> keptNames;  // tracks of maker kinds 7 to 9, written back unchanged
    nlohmann::json noteTemplate;
    std::shared_ptr<XpjNoteStencil const> stencil;  // the note template's text
};

// The base document's tracks by name, maker kinds 7 to 9 left out.
std::map<std::string, nlohmann::json> xpjBaseTracks(nlohmann::json const& projectObject);
// Writes "tracks"; throws the JSON library's error on a malformed base.
XpjTrackList exportXpjTracks(nlohmann::json& projectObject, XpjExportState const& state);
void exportXpjSequences(nlohmann::json& projectObject, XpjExportState const& state, XpjTrackList const& list);
void exportXpjClipTransport(nlohmann::json& projectObject, XpjTrackList const& list);
nlohmann::json exportXpjClip(Track const& track, std::vector<int> const& padNote, bool pitched,
                             nlohmann::json const& noteTemplate);
bool xpjTrackPitched(Project const& project, Track const& track);

nlohmann::json timeSignatureJson(std::uint8_t num, std::uint8_t den, std::uint32_t bar);
// Writes one of the note's modifier slots 2, 7 and 8 (negative: not set).
void setNoteModifier(nlohmann::json& note, bool restored, int slot, float value);

}  // namespace orvl

/*
 * Carries the project-wide settings and the songs between the maker's project object and the
 * model. On import the settings come first, the songs once the sequences have ids, and the tempo
 * of the first sequence last, as it may replace the one read before. Export writes into an
 * existing object, so keys it does not name stay. Songs refer to sequences by id in the model but
 * by list position in the written file, so the sequences must be written in the project's order.
 */
#include "files/xpj/XpjProjectFields.h"

#include <algorithm>
#include <cstdio>

#include "files/PadPerformJson.h"
#include "files/xpj/XpjContainer.h"
#include "platform/Log.h"

namespace orvl {

using Json = nlohmann::json;

double clampImportedTempo(double bpm) {
    return std::clamp(bpm, TempoChange::kBpm.lo, TempoChange::kBpm.hi);
}

void projectFieldsFromStock(Json const& projectObject, Project& project) {
    project.bpmIsMaster = jsonBool(projectObject, "masterTempoEnabled", false);
    // A missing tempo reads as 120 before the clamp, and a missing flag as no master tempo.
    project.bpm = clampImportedTempo(jsonNumber(projectObject, "masterTempo", 120));
    if (!projectObject.is_object())
        return;
    if (auto q = projectObject.find("quantiser"); q != projectObject.end() && q->is_object())
        project.tcSwing = static_cast<float>(std::clamp(jsonNumber(*q, "swingLevel", 0), 0.0, 1.0));
    if (auto pp = projectObject.find("padPerformSettings"); pp != projectObject.end()) {
        // The assignment runs only after the whole conversion has succeeded, so an exception
        // leaves padPerform as it was.
        try {
            jsonread::JsonDoc settings;
            project.padPerform = ppFromJson(settings.adopt(*pp));
        } catch (nlohmann::json::exception const& e) {
            // One mistyped setting must not lose the whole project.
            logLine("import: pad-perform settings unreadable (%s), defaults kept", e.what());
        }
    }
}

void songsFromStock(Json const& projectObject, std::map<std::int32_t, std::uint32_t> const& keys, Project& project) {
    if (!projectObject.is_object())
        return;
    auto songs = projectObject.find("songs");
    if (songs == projectObject.end() || !songs->is_array())
        return;
    std::size_t i = 0;
    for (Json const& s : *songs) {
        if (i >= project.songs.size())
            break;
        // The slot is used up before the entry is checked, so an unreadable song leaves its slot
        // at the defaults and the songs after it keep their positions.
        Song& song = project.songs[i++];
        if (!s.is_object())
            continue;
        song.name = jsonString(s, "name", "(unnamed)");
        song.ignoreTempo = jsonBool(s, "ignoreTempo", false);
        auto items = s.find("items");
        if (items == s.end() || !items->is_array())
            continue;
        for (Json const& item : *items) {
            // Items whose key has no imported sequence are dropped, as is one without an index
            // unless -1 is itself a key.
            auto k = keys.find(jsonInt(item, "item.sequenceIndex", -1));
            if (k == keys.end())
                continue;
            // Repeats are held to 1 to 99 before narrowing: 0 becomes 1 and 500 becomes 99.
            auto const reps = static_cast<std::uint16_t>(std::clamp(jsonInt(item, "item.repeats", 1), 1, 99));
            song.steps.push_back({k->second, reps});
        }
    }
}

void followFirstSequenceTempo(Project& project) {
    if (project.bpmIsMaster)
        return;
    // Sequences with a tempo of 0 or less are passed over: with 0, 0 and 96 the project takes 96.
    // If none has a tempo, the one already read stays.
    for (Sequence const& s : project.sequences)
        if (s.bpm > 0) {
            project.bpm = s.bpm;
            return;
        }
}

void songsToStock(Json& projectObject, Project const& project) {
    Json songs = Json::array();
    // The list is written with kSongCount entries whatever the project holds; missing songs become
    // unnamed ones without items.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kSongCount); ++i) {
        Json items = Json::array();
        Json song = {{"name", "(unnamed)"}, {"ignoreTempo", false}};
        if (i < project.songs.size()) {
            Song const& s = project.songs[i];
            song["name"] = s.name;
            song["ignoreTempo"] = s.ignoreTempo;
            for (SongStep const& step : s.steps) {
                // The end mark closes the song, so steps stored after it are not written.
                if (step.rep == SongStep::kEnd)
                    break;
                // Turns the step's id into a position: with sequence ids 7, 9 and 12, a step on 9
                // is written as 1. A step whose sequence is gone is left out.
                int position = -1;
                for (std::size_t q = 0; q < project.sequences.size(); ++q)
                    if (project.sequences[q].id == step.seq) {
                        position = static_cast<int>(q);
                        break;
                    }
                if (position < 0)
                    continue;
                // A kHold step goes out as a single repeat, so the import reads it back as a plain
                // 1.
                items.push_back({{"item.sequenceIndex", position},
                                 {"item.repeats", step.rep == SongStep::kHold ? 1 : static_cast<int>(step.rep)}});
            }
        }
        song["items"] = std::move(items);
        songs.push_back(std::move(song));
    }
    projectObject["songs"] = std::move(songs);
}

void projectFieldsToStock(Json& projectObject, Project const& project, bool keptBase) {
    // Without a master tempo, project.bpm may be one that followFirstSequenceTempo took from a
    // sequence, so a kept base retains its own "masterTempo".
    if (!(keptBase && !project.bpmIsMaster && projectObject.contains("masterTempo")))
        projectObject["masterTempo"] = static_cast<double>(project.bpm);
    projectObject["masterTempoEnabled"] = project.bpmIsMaster;
    if (auto q = projectObject.find("quantiser"); q != projectObject.end() && q->is_object())
        (*q)["swingLevel"] = static_cast<double>(project.tcSwing);
    auto pp = projectObject.find("padPerformSettings");
    // The settings already there are handed on as the object to write into; without any, an empty
    // one is used.
    Json into = pp != projectObject.end() ? *pp : Json::object();
    projectObject["padPerformSettings"] = ppToJson(project.padPerform, std::move(into));
}

// An index past the end goes back to 0: with 3 sequences, 2 stays and 5 becomes 0. Negative values
// are left as they are, and a missing key counts as 0.
void currentIndexesToStock(Json& projectObject, Project const& project, std::size_t makerTracks) {
    auto check = [&](char const* key, std::size_t count) {
        std::int64_t const v = projectObject.value(key, std::int64_t{0});
        if (v >= 0 && static_cast<std::size_t>(v) >= count)
            projectObject[key] = 0;
    };
    check("currentSequence", project.sequences.size());
    check("currentTrackIndex", makerTracks);
}

}  // namespace orvl

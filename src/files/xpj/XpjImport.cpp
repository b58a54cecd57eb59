#include "files/xpj/XpjImport.h"

#include <filesystem>
#include <system_error>

#include "files/ProjectJson.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjMainComp.h"
#include "files/xpj/XpjMixer.h"
#include "files/xpj/XpjProjectFields.h"
#include "files/xpj/XpjSamples.h"
#include "files/xpj/XpjTracks.h"

namespace orvl {

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string sampleFolderOf(std::string const& path) {
    fs::path const file(path);
    fs::path const data = file.parent_path() / (file.stem().string() + "_[ProjectData]");
    std::error_code ec;
    if (fs::is_directory(data, ec))
        return data.string();
    fs::path const folder = file.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Tempos from a file reach divisions and integer conversions: every road
// holds them to the range tempo changes have (0 or less still follows).
void clampTempos(Project& p) {
    p.bpm = clampImportedTempo(p.bpm);
    for (Sequence& s : p.sequences)
        if (s.bpm > 0)
            s.bpm = clampImportedTempo(s.bpm);
}

}  // namespace

XpjImport importXpj(std::string const& path) {
    return isGzipFile(path) ? importXpjJson(path) : importXpjXml(path);
}

XpjImport importXpjJson(std::string const& path, std::size_t limit) {
    XpjImport r;
    std::string error;
    std::string text = readXpjText(path, &error, limit);
    if (text.empty()) {
        r.error = error.empty() ? "empty payload" : error;
        return r;
    }
    std::size_t const brace = text.find('{');
    if (brace == std::string::npos) {
        r.error = "no JSON object found";
        return r;
    }
    r.header.assign(text, 0, brace);
    Json root;
    if (!parseXpjJson(text.data() + brace, text.data() + text.size(), root, &error)) {
        r.error = "json parse: " + error;
        return r;
    }
    Json const* pobj = &root;
    if (root.is_object()) {
        auto it = root.find("data");
        if (it != root.end())
            pobj = &*it;
    }
    Json const& projectObject = *pobj;
    r.sampleFolder = sampleFolderOf(path);
    r.version = jsonInt(projectObject, "version", 0);

    auto own = projectObject.is_object() ? projectObject.find("orvlProject") : projectObject.end();
    if (projectObject.is_object() && own != projectObject.end() && own->is_object()) {
        // The member is already parsed: read it as the document reader
        // would read its text, without printing and parsing it again.
        try {
            projectFromJson(*own, r.project);
        } catch (std::exception const& e) {
            r.error = std::string("damaged project data: ") + e.what();
            return r;
        }
        if (!own->contains("mainComp"))
            if (auto mixer = projectObject.find("mixer"); mixer != projectObject.end() && mixer->is_object())
                if (auto outputs = mixer->find("outputs");
                    outputs != mixer->end() && outputs->is_array() && !outputs->empty() &&
                    (*outputs)[0].is_object() && (*outputs)[0].contains("mixable"))
                    mainCompFromStock((*outputs)[0]["mixable"], r.project.mainComp);
        clampTempos(r.project);
        r.project.xpjSource = std::move(text);
    } else {
        r.project.xpjSource = std::move(text);
        projectFieldsFromStock(projectObject, r.project);
        r.project.name = "Imported";
        if (projectObject.is_object()) {
            XpjSampleLookup const lookup = importXpjSamples(projectObject, r.project);
            std::vector<XpjTrackEntry> const tracks = importXpjTracks(projectObject, lookup, r.project);
            mixerFromStock(projectObject, r.project);
            auto const keys = importXpjSequences(projectObject, tracks, r.project, &r.notes);
            songsFromStock(projectObject, keys, r.project);
        }
        followFirstSequenceTempo(r.project);
    }
    r.samples = r.project.samples.size();
    r.programs = r.project.programs.size();
    r.sequences = r.project.sequences.size();
    r.ok = true;
    return r;
}

}  // namespace orvl

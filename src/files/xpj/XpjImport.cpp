#include "files/xpj/XpjImport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string_view>
#include <system_error>

#include "files/JsonTree.h"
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

namespace {

// jsonInt of a value of the reader's own parse.
std::int32_t intOf(jsonread::Json const* v, std::int32_t fallback) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (!v || !v->isNumber())
        return fallback;
    if (v->isUnsigned())
        return v->unsignedValue() > static_cast<std::uint64_t>(hi) ? hi : static_cast<std::int32_t>(v->unsignedValue());
    if (v->isInteger())
        return v->intValue() < lo ? lo : v->intValue() > hi ? hi : static_cast<std::int32_t>(v->intValue());
    double const d = std::trunc(v->floatValue());
    if (std::isnan(d))
        return fallback;
    return d <= lo ? lo : d >= hi ? hi : static_cast<std::int32_t>(d);
}

// Likely the program's own save: its document's member stands in the text.
bool ownDocumentLikely(std::string const& text, std::size_t from) {
    static constexpr std::string_view kMember = "\"orvlProject\":{";
    std::boyer_moore_horspool_searcher const searcher(kMember.begin(), kMember.end());
    return std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), searcher) != text.end();
}

// The maker mixer's main compressor, for own documents older than their own.
void takeStockMainComp(Json const& projectObject, Project& project) {
    if (auto mixer = projectObject.find("mixer"); mixer != projectObject.end() && mixer->is_object())
        if (auto outputs = mixer->find("outputs");
            outputs != mixer->end() && outputs->is_array() && !outputs->empty() && (*outputs)[0].is_object() &&
            (*outputs)[0].contains("mixable"))
            mainCompFromStock((*outputs)[0]["mixable"], project.mainComp);
}

// The own document read from its text, the rest of the file only checked (as
// the tree's parse would check it): no value tree of the maker members. True
// when it decided the import (r says how); false leaves it to the tree's road.
bool importOwnDocument(SharedText const& kept, std::size_t brace, std::string const& path, XpjImport& r) {
    std::string const& text = kept.str();
    jsonread::JsonDoc outline;
    try {
        // Down to the members of "data"; every container below them is text.
        outline.parseOutline(std::string_view(text).substr(brace), 3, kXpjMaxDepth);
    } catch (jsonread::JsonSyntaxError const&) {
        return false;
    }
    jsonread::Json const* pobj = &outline.root();
    if (pobj->isObject())
        if (jsonread::Json const* data = pobj->member("data"))
            pobj = data;
    jsonread::Json const* own = pobj->isObject() ? pobj->member("orvlProject") : nullptr;
    if (!own || !own->isObject())
        return false;
    r.sampleFolder = sampleFolderOf(path);
    r.version = intOf(pobj->member("version"), 0);
    std::string_view const ownText = own->text();
    std::string error;
    bool mainCompGiven = true;
    if (!projectFromJsonRange(ownText.data(), ownText.data() + ownText.size(), r.project, &error, &mainCompGiven)) {
        r.error = error;
        return true;
    }
    if (!mainCompGiven)
        if (jsonread::Json const* mixer = pobj->member("mixer"); mixer && mixer->isObject()) {
            Json stock;
            std::string_view const t = mixer->text();
            if (parseXpjJson(t.data(), t.data() + t.size(), stock, nullptr))
                takeStockMainComp(Json{{"mixer", std::move(stock)}}, r.project);
        }
    clampTempos(r.project);
    r.project.xpjSource = kept;
    r.ok = true;
    return true;
}

}  // namespace

XpjImport importXpjJson(std::string const& path, std::size_t limit) {
    XpjImport r;
    std::string error;
    SharedText kept;
    {
        std::string text = readXpjText(path, &error, limit);
        if (text.empty()) {
            r.error = error.empty() ? "empty payload" : error;
            return r;
        }
        // The project keeps the text; what is read points into it, so that
        // the text is held once.
        kept = SharedText::adopt(std::move(text));
    }
    std::string const& text = kept.str();
    std::size_t const brace = text.find('{');
    if (brace == std::string::npos) {
        r.error = "no JSON object found";
        return r;
    }
    r.header.assign(text, 0, brace);
    if (ownDocumentLikely(text, brace) && importOwnDocument(kept, brace, path, r)) {
        if (r.ok) {
            r.samples = r.project.samples.size();
            r.programs = r.project.programs.size();
            r.sequences = r.project.sequences.size();
        }
        return r;
    }

    // The clips' event lists stay text, read event by event.
    XpjPieces pieces;
    Json root;
    if (!parseXpjJson(text.data() + brace, text.data() + text.size(), root, &error, &pieces)) {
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
            takeStockMainComp(projectObject, r.project);
        clampTempos(r.project);
        r.project.xpjSource = kept;
    } else {
        r.project.xpjSource = kept;
        projectFieldsFromStock(projectObject, r.project);
        r.project.name = "Imported";
        if (projectObject.is_object()) {
            XpjSampleLookup const lookup = importXpjSamples(projectObject, r.project);
            std::vector<XpjTrackEntry> const tracks = importXpjTracks(projectObject, lookup, r.project);
            mixerFromStock(projectObject, r.project);
            auto const keys = importXpjSequences(projectObject, tracks, r.project, &r.notes, &pieces);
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

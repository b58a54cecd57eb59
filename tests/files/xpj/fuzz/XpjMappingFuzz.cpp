// Feeds arbitrary bytes to the readers of the maker's inner formats. The
// first byte picks one: a project object mapped in and written back out, a
// stock effect state (as base64 text and as bytes), a .sxq file, or an older
// XML project file.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/FileKinds.h"
#include "files/xpj/SmfNotes.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjMainComp.h"
#include "files/xpj/XpjMixer.h"
#include "files/xpj/XpjProgram.h"
#include "files/xpj/XpjProjectFields.h"
#include "files/xpj/XpjTemplates.h"
#include "files/xpj/XpjTracks.h"
#include "fx/stock/StockFx.h"
#include "model/AudioPool.h"
#include "FuzzScratch.h"

namespace {

std::string scratchDir() { return orvl::fuzz::scratchDir("xpjmapfuzz"); }
void check(bool ok, char const* what) { orvl::fuzz::check(ok, "xpj mapping fuzz", what); }

using Json = nlohmann::json;

// Runs the import in dependency order: the sample lookup feeds the tracks, the tracks feed the
// sequences, and the keys returned for the sequences feed the songs. The resulting project is then
// exported onto the same document it was read from.
void mapping(std::string const& text) {
    Json doc;
    if (!orvl::parseXpjJson(text.data(), text.data() + text.size(), doc, nullptr))
        return;
    orvl::Project p;
    orvl::projectFieldsFromStock(doc, p);
    auto const lookup = orvl::importXpjSamples(doc, p);
    auto const tracks = orvl::importXpjTracks(doc, lookup, p);
    orvl::mixerFromStock(doc, p);
    std::size_t notes = 0;
    auto const keys = orvl::importXpjSequences(doc, tracks, p, &notes);
    orvl::songsFromStock(doc, keys, p);
    orvl::followFirstSequenceTempo(p);
    check(p.bpm >= 20 && p.bpm <= 999, "a tempo out of range");
    // A sequence tempo of 0 or below passes, so the 20 to 999 range binds positive ones alone. The
    // project tempo checked above has no such exemption.
    for (orvl::Sequence const& s : p.sequences)
        check(s.bpm <= 0 || (s.bpm >= 20 && s.bpm <= 999), "a sequence tempo out of range");

    // Written back onto the same document; a malformed base may throw the
    // library's error, which the save turns into its message.
    orvl::XpjTemplates templates;
    orvl::collectXpjTemplates(templates, doc);
    // A template that is still null after collecting becomes an empty object, so the export starts
    // from an object in each of these seven slots.
    for (Json* t : {&templates.track, &templates.sampledLayer, &templates.emptyLayer, &templates.clip,
                    &templates.noteEvent, &templates.sample, &templates.sequence})
        if (t->is_null())
            *t = Json::object();
    orvl::AudioPool pool;
    auto const stems = orvl::xpjFileStems(p);
    try {
        // Built inside the try, so a json exception thrown by xpjBaseTracks is caught like one
        // from the export calls below.
        orvl::XpjExportState state{p, pool, stems, templates, orvl::xpjBaseTracks(doc), true, nullptr};
        // The returned list has to come first: the sequences, the clip transport and the current
        // indexes are all written from it.
        auto const list = orvl::exportXpjTracks(doc, state);
        orvl::exportXpjSequences(doc, state, list);
        orvl::songsToStock(doc, p);
        orvl::exportXpjClipTransport(doc, list);
        orvl::projectFieldsToStock(doc, p, true);
        orvl::mainCompToStock(doc, p.mainComp);
        orvl::mixerToStock(doc, p);
        orvl::currentIndexesToStock(doc, p, list.makers.size());
        (void)doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (nlohmann::json::exception const&) {
    }
}

void stockState(std::string const& bytes) {
    // The same checks run twice, on the raw bytes and on what they decode to as base64.
    for (std::string const& state : {bytes, orvl::juceBase64Decode(bytes)}) {
        for (orvl::stockfx::Copy const& c : orvl::stockfx::copies()) {
            std::vector<float> v;
            if (orvl::stockfx::read(state, c, v)) {
                check(v.size() == c.valueCount(), "a value list of another length");
                // NaN fails both comparisons, so it has to be let through explicitly.
                for (float x : v)
                    check(std::isnan(x) || (x >= 0 && x <= 1), "a value out of 0..1");
                // The patch works on a copy, which leaves the state intact for the length
                // comparison and for the next layout tried.
                std::string patched = state;
                if (orvl::stockfx::patch(patched, c, std::vector<float>(v.size(), 0.5f)))
                    check(patched.size() == state.size(), "a patch changed the length");
            }
        }
        std::vector<orvl::stockfx::MapEntry> entries;
        // An entry covers four bytes. In a 10-byte state the last offset accepted is 6, since 6 +
        // 4 = 10.
        if (orvl::stockfx::parseMap(state, entries))
            for (auto const& e : entries)
                check(e.offset + 4 <= state.size(), "an entry past the end");
    }
    check(orvl::juceBase64Decode(orvl::juceBase64Encode(bytes)) == bytes, "base64 does not round-trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // An empty input has no selector byte, and the size - 1 below would wrap around. Inputs above
    // 1 MiB are skipped.
    if (size == 0 || size > (1u << 20))
        return 0;
    std::string const rest(reinterpret_cast<char const*>(data) + 1, size - 1);
    // The remainder maps any byte onto a reader: 6 gives 2, the .sxq reader, and 255 gives 3, the
    // XML one.
    switch (data[0] % 4) {
    case 0:
        mapping(rest);
        break;
    case 1:
        stockState(rest);
        break;
    case 2: {
        orvl::SmfContent c;
        if (orvl::readSmfBytes(rest, c))
            for (auto const& t : c.tracks)
                for (auto const& n : t.notes)
                    check(n.start <= 2147483647u && n.note < 128 && n.velocity > 0 && n.velocity < 128 &&
                              n.channel < 16,
                          "a note out of range");
        break;
    }
    default: {
        // The XML importer takes a path, so the bytes go through a scratch file that each such
        // input overwrites.
        std::string const path = scratchDir() + "/in.xpj";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(rest.data(), 1, rest.size(), f);
        // Closing flushes the buffered bytes, so the importer reads the whole input.
        std::fclose(f);
        orvl::XpjImport const r = orvl::importXpjXml(path);
        // The end tick is summed in 64 bits. A start of 2147483647 with a length of 4294967295
        // would wrap to 2147483646 in 32 bits and pass.
        if (r.ok)
            for (orvl::Sequence const& s : r.project.sequences)
                for (orvl::Track const& t : s.tracks)
                    for (orvl::NoteEvent const& n : t.events)
                        check(n.t <= 2147483647u && std::uint64_t{n.t} + n.d <= 4294967295u, "a tick past the range");
        check(r.ok || !r.error.empty(), "a failed import without a reason");
        break;
    }
    }
    return 0;
}

// The project document reader over arbitrary bytes. A document either fails
// with one of the reader's error texts, or gives a project that keeps every
// bound the rest of the program relies on, holds only finite numbers, and
// writes a text that reads back to the same text.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/ProjectCompare.h"
#include "files/ProjectJson.h"
#include "files/ProjectJsonLimits.h"

namespace {

using namespace orvl;

// Prints the name of the bound and aborts. Under libFuzzer an abort ends the run and keeps the
// input that caused it, so the checks after the first broken one don't run.
void require(bool ok, char const* what) {
    if (!ok) {
        std::fprintf(stderr, "broken bound: %s\n", what);
        std::abort();
    }
}

// Widens the value before comparing, so an unsigned field can be held against a negative limit
// without a sign conversion. Meant for whole numbers: the cast cuts a fraction toward zero, so
// -0.5 would pass a lower limit of 0.
template <class T>
bool within(T v, long long lo, long long hi) {
    return static_cast<long long>(v) >= lo && static_cast<long long>(v) <= hi;
}

// The highest sub-output depends on the destination: 7 for destination 1, 8 for 0 and 2. So 1 with
// 8 fails while 2 with 8 passes.
void checkRoute(std::uint8_t dest, std::uint8_t sub) {
    require(dest <= 2, "route destination");
    require(sub <= (dest == 1 ? 7 : 8), "route sub-output");
}

// Runs for a program's pads and for its keygroups, so a bound added here applies to both.
void checkPad(Pad const& p) {
    require(p.layers.size() <= static_cast<std::size_t>(doclimits::kLayersPerPad), "layers per pad");
    for (Layer const& l : p.layers) {
        require(l.lm <= 3 && l.llm <= 3, "layer loop modes");
        require(within(l.sliceN, -2, 127), "layer slice");
        require(l.velLow <= 127 && l.velHigh <= 127, "layer velocities");
        require(within(l.root, -1, 127), "layer root");
        // Every comparison with NaN is false, so a range written as two comparisons refuses NaN as
        // well.
        require(l.shape.tl >= 0 && l.shape.tl <= 1 && l.shape.ts >= 0 && l.shape.ts <= 1, "layer tail");
    }
    for (std::int16_t t : p.cuts)
        require(within(t, -1, 127), "cut pad");
    for (std::int16_t t : p.plays)
        require(within(t, -1, 127), "simultaneous pad");
    require(p.trig <= 3 && p.lplay <= 2 && p.ft <= 30, "pad modes");
    require(p.warpAlgo == 13 || p.warpAlgo == 8, "warp algorithm");
    require(p.stretch >= 50 && p.stretch <= 200 && p.sampleBpm >= 20 && p.sampleBpm <= 999, "warp values");
    checkRoute(p.outDest, p.outSub);
}

void checkProject(Project const& p) {
    require(p.timeSig.num >= 1 && within(p.timeSig.den, 1, 64), "project signature");
    require(p.tcStrength >= 0 && p.tcStrength <= 1 && within(p.tcShift, -11, 11), "timing correct");
    require(p.flexTarget == 0 || p.flexTarget == 1, "flex target");
    // Bit 0 must be set and nothing above bit 9: 0x001 and 0x3FF pass, 0x002 and 0x401 fail.
    require((p.qlinkBanksOn & 1) && p.qlinkBanksOn <= 0x3FF, "bank mask");
    require(p.lastId <= kMaxDocumentId, "id counter");
    for (QLinkSlot const& q : p.qlinks) {
        require(q.t <= 30 && within(q.pad, -1, 127) && within(q.trk, -1, 127), "q-link targets");
        require(q.idx <= 127 && q.fx <= 3 && q.set <= 4095, "q-link indices");
        // Each end is bounded on its own. A slot with lo above hi passes, so code using the range
        // can't count on their order.
        require(q.lo >= 0 && q.lo <= 1 && q.hi >= 0 && q.hi <= 1, "q-link range");
    }
    PadPerformSettings const& pp = p.padPerform;
    // Enumerations are compared as plain numbers, because an enum variable can hold a number that
    // none of its names stands for.
    require(static_cast<int>(pp.type) <= 9 && within(pp.scale, 0, 18) && within(pp.root, 0, 11), "pad perform layout");
    require(within(pp.octave, 0, 10) && within(pp.scaleChord, 0, 4) && within(pp.chromaticChord, 0, 10), "pad perform chord");
    require(within(pp.customInversion, 0, 15) && (pp.customMask & 1) && pp.roll >= 0, "pad perform custom chord");
    require(static_cast<int>(pp.banks) <= 5 && static_cast<int>(pp.order) <= 3 && static_cast<int>(pp.rollVelocity) <= 2,
            "pad perform enumerations");

    for (Sample const& s : p.samples) {
        require(s.rate != 0 && s.ch != 0 && s.lm <= 3, "sample format");
        require(s.slices.size() <= static_cast<std::size_t>(doclimits::kSlicesPerSample), "slices");
        // Slice ends are all or nothing, while slice loops may stop early: with four slices, 0 or
        // 4 ends pass, and 0 to 4 loops.
        require(s.sliceEnds.empty() || s.sliceEnds.size() == s.slices.size(), "slice ends");
        require(s.sliceLoops.size() <= s.slices.size(), "slice loops");
        require(static_cast<int>(s.sliceLink) <= 2, "slice link");
        // An end of 0 passes with any start. Otherwise the trim must hold something: start 7 with
        // end 8 passes, 7 with 7 fails.
        require(s.end == 0 || s.start < s.end, "trim");
    }

    require(p.programs.size() <= static_cast<std::size_t>(doclimits::kPrograms), "programs");
    for (Program const& prog : p.programs) {
        require(static_cast<int>(prog.type) <= 4, "program type");
        require(within(prog.port, 1, 3) && within(prog.channel, 1, 16), "program MIDI");
        require(within(prog.tune, -36, 36) && within(prog.fine, -99, 99) && within(prog.voices, 0, 32), "program tuning");
        require(prog.hit <= 5 && prog.unused <= 2, "pad colour modes");
        for (std::uint8_t n : prog.padNotes)
            require(n <= 127, "pad note");
        require(prog.keygroups.size() <= static_cast<std::size_t>(doclimits::kKeygroupsPerProgram), "keygroups");
        for (Pad const& pad : prog.pads)
            checkPad(pad);
        for (Keygroup const& kg : prog.keygroups) {
            checkPad(kg);
            require(kg.lo <= 127 && kg.hi <= 127, "keygroup range");
        }
    }

    require(p.sequences.size() <= static_cast<std::size_t>(doclimits::kSequences), "sequences");
    for (Sequence const& s : p.sequences) {
        require(within(s.bars, 1, kMaxBars) && s.num >= 1 && within(s.den, 1, 64), "sequence bars");
        // In a sequence of 4 bars with loopEnd 4, loopStart 3 passes and 4 fails, so a loop can't
        // be empty or run past the last bar.
        require(s.loopEnd >= 1 && s.loopEnd <= s.bars && s.loopStart < s.loopEnd, "sequence loop");
        // Starting from 0 makes a change at bar 0 fail, and the strict comparison refuses two
        // changes at one bar. In 4 bars, changes at 1 and 3 pass; 2 and 2 fail, and so does one at
        // bar 4.
        std::uint32_t lastBar = 0;
        for (SigChange const& c : s.tsig) {
            require(c.bar > lastBar && c.bar < s.bars && c.num >= 1 && within(c.den, 1, 64), "signature changes");
            lastBar = c.bar;
        }
        // Equal times are allowed here, unlike equal bars above. Counting from 1 leaves an empty
        // or single-entry list with nothing to compare.
        for (std::size_t i = 1; i < s.tempo.size(); ++i)
            require(s.tempo[i - 1].t <= s.tempo[i].t, "tempo order");
        for (TempoChange const& c : s.tempo)
            require(c.bpm >= 20 && c.bpm <= 999, "tempo");
        for (AutoEvent const& e : s.seqAuto)
            require(e.p >= 0xF100 && e.p <= 0xF102, "sequence events");
        require(s.tracks.size() <= static_cast<std::size_t>(doclimits::kTracksPerSequence), "tracks");
        for (Track const& t : s.tracks) {
            require(t.id == 0 && within(t.type, 0, 2), "track kind");
            require(within(t.midiCh, 1, 16) && within(t.midiPort, -1, 3), "track MIDI");
            for (NoteEvent const& n : t.events) {
                // Velocity starts at 1, as a MIDI note-on with velocity 0 means note-off. Note
                // number 0 is an ordinary note.
                require(n.n <= 127 && within(n.v, 1, 127), "note number and velocity");
                require(within(n.pr, 0, 100) && within(n.ra, 1, 8) && n.sl >= -1, "note options");
            }
            for (std::size_t i = 1; i < t.automation.size(); ++i)
                require(t.automation[i - 1].t <= t.automation[i].t, "automation order");
            for (AutoEvent const& e : t.automation)
                require(within(e.tg, -1, 127), "automation pad");
        }
    }

    // An exact count, not a limit: a document that lists no songs must still give a project with
    // kSongCount of them.
    require(p.songs.size() == static_cast<std::size_t>(kSongCount), "songs");
    for (Song const& s : p.songs)
        require(s.loopFirst >= 0 && s.loopLast >= -1, "song loop");
    for (Stem const& s : p.stems) {
        for (std::int32_t t : s.tracks)
            require(within(t, 0, 127), "stem track");
        for (std::int32_t r : s.returns)
            require(within(r, 0, 3), "stem return");
    }
    // Returns don't go through checkRoute because it would let destination 0 pass, which a return
    // may not have.
    for (FxReturn const& r : p.returns)
        require(within(r.outDest, 1, 2) && r.outSub <= (r.outDest == 1 ? 7 : 8), "return route");
    for (MixChannel const& c : p.channels)
        checkRoute(c.outDest, c.outSub);
    for (MixBus const& b : p.buses)
        require(b.outSub <= 8, "bus route");
    for (float v : {p.mainComp.attack, p.mainComp.release, p.mainComp.amount, p.mainComp.inBoost, p.mainComp.color,
                    p.mainComp.bypass})
        require(v >= 0 && v <= 1, "main compressor");
    for (FxSlot const* slot : {&p.mainFx[0], &p.mainFx[1], &p.mainFx[2], &p.mainFx[3]})
        require(within(slot->scBus, 0, 4), "side chain");

    // Every number of the project, as the document shows it before zeroing.
    std::vector<nlohmann::json const*> stack;
    // The value tree is walked instead of the text, since JSON has no way to write NaN or infinity
    // and such a number wouldn't show there as itself.
    nlohmann::json const doc = projectToJson(p);
    // The stack holds pointers into doc, which stays unchanged until the walk ends. Visiting order
    // doesn't matter, as each number is judged alone.
    stack.push_back(&doc);
    while (!stack.empty()) {
        nlohmann::json const* v = stack.back();
        stack.pop_back();
        // Only floating numbers can be non-finite. Integers, strings, booleans and nulls are
        // dropped, and arrays and objects put their children on the stack.
        if (v->is_number_float())
            require(std::isfinite(v->get<double>()), "finite numbers");
        else if (v->is_structured())
            for (auto const& child : *v)
                stack.push_back(&child);
    }
}

// The same text through the JSON library's parser and value tree: the reader
// must agree with it on every text, the project or the kind of failure.
void compareWithLibrary(char const* text, std::size_t size, bool ok, Project const& p, std::string const& error) {
    nlohmann::json root;
    try {
        // No callback, exceptions on, comments not ignored: a text with comments is refused here,
        // so the reader has to refuse it too.
        root = nlohmann::json::parse(text, text + size, nullptr, true, false);
    } catch (std::exception const&) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        require(!ok && error.rfind("json: ", 0) == 0, "a text the library refuses is a parse error");
        return;
    }
    Project q;
    bool libraryOk = true;
    try {
        // Reads the library's tree into a second project. An exception here means the JSON was
        // well formed but its content was not acceptable.
        projectFromJson(root, q);
    } catch (std::exception const&) {
        libraryOk = false;
    }
    if (!libraryOk) {
        // Only the kind of failure has to agree; the rest of the message is not compared.
        require(!ok && error.rfind("damaged project data: ", 0) == 0, "damaged data in both");
        return;
    }
    // Success comes first, because p is worth comparing only after the reader has accepted the
    // text.
    require(ok, "a text the library reads reads");
    require(sameProject(p, q), "the same project as through the library");
}

}  // namespace

// The comparison with the library runs for failures and successes alike. Only a project that
// loaded goes on to the bounds and then to the round trip.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    char const* text = reinterpret_cast<char const*>(data);
    Project p;
    std::string error;
    // The reader gets a begin and an end because the fuzzer's bytes have no terminating zero and
    // may contain zeros.
    bool const ok = projectFromJsonRange(text, text + size, p, &error);
    compareWithLibrary(text, size, ok, p, error);
    if (!ok) {
        require(error.rfind("json: ", 0) == 0 || error.rfind("damaged project data: ", 0) == 0, "error text");
        return 0;
    }
    checkProject(p);
    // The written text, not the input, is the reference for the round trip: an input may differ in
    // spacing or number spelling and still be valid.
    std::string const once = projectToJsonText(p);
    Project again;
    require(projectFromJsonText(once, again, &error), "own text reads");
    require(projectToJsonText(again) == once, "own text is stable");
    // Parsing the text with the library and dumping it again must change no character, which ties
    // the writer's key order and number spelling to dumpCompact.
    require(dumpCompact(nlohmann::json::parse(once)) == once, "own text in the library's form");
    require(sameProject(p, p), "compare");
    return 0;
}

// Feeds arbitrary bytes to the sequence file front door as a file in a
// scratch folder; checks that what it read holds together and stays in the
// model's ranges, then writes the sequence back (in its own format where
// that is written, else as .sxq or MPC1000 .SEQ) and reads that file again.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "files/legacy/SequenceDispatch.h"

namespace {

using namespace orvl;

void check(bool ok, char const* what) { fuzz::check(ok, "sequence fuzz", what); }

// For fields with a special value outside their range, the callers compare with that value first
// and call this only for the rest.
bool finiteIn(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Run on the first read and again on the file written from it, so both are held to the same
// ranges.
void checkSequence(SequenceFile const& f) {
    Sequence const& s = f.sequence;
    std::size_t const tracks = s.tracks.size();
    // The MIDI-based formats may hold no track; adoption adds one.
    check(tracks >= 1 || f.format == SeqFormat::Sxq || f.format == SeqFormat::Mpc2000xlMid || f.format == SeqFormat::Midi,
          "no track");
    // Entry i of each list belongs to track i, so a shorter or longer list would pair tracks with
    // the wrong names or pads.
    check(f.trackPrograms.size() == tracks && f.trackPads.size() == tracks, "per-track lists of another length");
    // These two lists go together: either both are empty or both have one entry per track.
    check(f.trackDrums.size() == f.trackChannels.size() && (f.trackDrums.empty() || f.trackDrums.size() == tracks),
          "drum and channel lists of another length");
    check(s.bars >= 1 && s.bars <= kMaxBars, "a bar count out of range");
    // The loop runs from loopStart, counted from 0, up to but not including loopEnd: a four-bar
    // sequence looped whole has 0 and 4.
    check(s.loopStart < s.bars && s.loopEnd >= 1 && s.loopEnd <= s.bars && s.loopStart < s.loopEnd,
          "loop bars out of range");
    check(s.num >= 1 && s.num <= 32 && s.den >= 1 && s.den <= 32, "a signature out of range");
    // Starts at 0, so a change on bar 0 fails the test below: the first bar's signature belongs in
    // num and den. Two changes on one bar fail too.
    std::uint32_t lastBar = 0;
    for (SigChange const& c : s.tsig) {
        check(c.bar > lastBar && c.bar < s.bars, "signature changes out of order or range");
        check(c.num >= 1 && c.num <= 32 && c.den >= 1 && c.den <= 32, "a signature change out of range");
        lastBar = c.bar;
    }
    // 0 is accepted besides the range from 20 to 999; the tempo changes below have no such
    // exception.
    check(s.bpm == 0 || (s.bpm >= 20 && s.bpm <= 999), "a tempo out of range");
    for (std::size_t i = 0; i < s.tempo.size(); ++i) {
        check(s.tempo[i].bpm >= 20 && s.tempo[i].bpm <= 999, "a tempo change out of range");
        // Ticks must rise strictly, so two changes on one tick fail.
        check(i == 0 || s.tempo[i - 1].t < s.tempo[i].t, "tempo changes out of order");
        // Tick 0 is refused here, as the starting tempo has its own field. The upper limit is the
        // largest signed 32-bit value, as for note ticks.
        check(s.tempo[i].t > 0 && s.tempo[i].t <= 2147483647u, "a tempo change's tick");
    }
    for (Track const& t : s.tracks) {
        check(t.midiCh >= 1 && t.midiCh <= 16 && t.midiPort >= -1 && t.midiPort <= 3, "a track's MIDI setting");
        check(t.type == 0 || t.type == 2, "a track type no reader makes");
        for (NoteEvent const& n : t.events) {
            check(n.t <= 2147483647u && n.d <= 2147483647u, "note ticks");
            check(n.v >= 1 && n.v <= 127 && n.pr >= 0 && n.pr <= 100 && n.ra >= 1 && n.ra <= 8, "a note's values");
            // Values under 128 are pads and larger ones need bit 0x4000: 0x4000 + 60 = 16444
            // passes as a note, while 200 is neither.
            check(n.n < 128 || (n.n & 0x4000), "a note value that is no pad and no note");
            // -1000 is a marker outside the range, so it is compared exactly before the range
            // test. Attack and decay use -1 in the same way.
            check(n.tu == -1000.0f || finiteIn(n.tu, -12.8f, 12.8f), "a note's tune");
            check(n.at == -1.0f || finiteIn(n.at, 0.0f, 1.0f), "a note's attack");
            check(n.de == -1.0f || finiteIn(n.de, 0.0f, 1.0f), "a note's decay");
        }
        std::uint32_t last = 0;
        for (AutoEvent const& a : t.automation) {
            // Events may share a tick, unlike tempo changes, but must not go back in time.
            check(a.t >= last && finiteIn(a.v, 0.0f, 1.0f), "an automation event");
            last = a.t;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const dir = fuzz::scratchDir("seqfuzz");
    std::string const path = dir + "/IN.SEQ";
    if (!fuzz::writeInput(path, data, size))
        return 0;
    SequenceFile const f = readSequenceFile(path);
    if (!f.ok) {
        check(!f.error.empty(), "a failure without a reason");
        return 0;
    }
    // Compares the enum's order, so it relies on Sxq being the first format and Mpc3000Seq the
    // last. A format declared outside those two would fail here.
    check(f.error.empty() && f.format >= SeqFormat::Sxq && f.format <= SeqFormat::Mpc3000Seq, "a success without a format");
    checkSequence(f);

    // Written back and read again: the format it was written in.
    SeqFormat const back = f.format == SeqFormat::Midi         ? SeqFormat::Sxq
                           : f.format == SeqFormat::Mpc3000Seq ? SeqFormat::Mpc1000Seq
                                                               : f.format;
    Project project;
    // Adds a drum program for each name the file gave its tracks. Empty names are skipped and
    // equal names are not merged, so a name used by two tracks is added twice.
    for (std::string const& name : f.trackPrograms)
        if (!name.empty())
            project.addProgram(name, ProgramType::Drum);
    std::string const out = dir + "/BACK" + seqFormatExt(back);
    SeqSaveResult const w = writeSequenceFile(project, f.sequence, out, back);
    // Notes may be left out, so the count only has to be valid and the two reads are not compared
    // note by note.
    check(w.ok && w.notesLeftOut >= 0, "the sequence could not be written back");
    SequenceFile const again = readSequenceFile(out);
    // Compared with the format written, not the one read: a MIDI file must come back as .sxq and
    // an MPC3000 sequence as MPC1000.
    check(again.ok && again.format == back, "the written sequence does not read as its format");
    checkSequence(again);
    return 0;
}

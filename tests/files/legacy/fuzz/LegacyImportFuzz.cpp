// Opens an older project whose list the input gives, in a scratch folder of
// small programs, samples and sequences: the first byte's bit 0 clear, the
// rest is the text of an MPC1000/2500 .prj file; set, the rest is the text of
// an older XML .xpj file, then (after the first zero byte) of its .xal file.
// Checks the result holds together within the project's limits.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "files/Wav.h"
#include "files/legacy/LegacyProject.h"
#include "files/legacy/Mpc1000Seq.h"
#include "files/legacy/SequenceDispatch.h"

namespace {

using namespace orvl;
namespace fs = std::filesystem;

void check(bool ok, char const* what) { fuzz::check(ok, "legacy import fuzz", what); }

// Stops the whole run when a file can't be written, since the import would otherwise work on an
// incomplete folder or on text from an earlier input.
void put(fs::path const& path, void const* data, std::size_t size) {
    if (!fuzz::writeInput(path.string(), data, size))
        std::abort();
}
// Passes the string's own length, so embedded zero bytes are written and no terminator is added.
void put(fs::path const& path, std::string const& text) { put(path, text.data(), text.size()); }

// Adds a one-bar sequence with one track and one note, the smallest content both sequence writers
// below are given. The returned reference points into the project, so it is used before anything
// else is added.
Sequence& oneBar(Project& p, char const* name) {
    Sequence& s = p.addSequence(name);
    s.bars = 1;
    s.loopEnd = 1;
    s.bpm = 101;
    Track& t = s.tracks.emplace_back();
    t.id = p.newId();
    NoteEvent n;
    n.n = 2;
    n.v = 100;
    n.d = 240;
    t.events = SharedList<NoteEvent>(std::vector<NoteEvent>{n});
    return s;
}

// The folder's files, written once: KICK.WAV, SET.PGM (pad 1 plays KICK),
// SONGS.ALL (sequence 1 and a song), and in P_[ProjectData] kit.xpm, hit.wav
// and 1.sxq.
void makeFolder(fs::path const& dir) {
    std::vector<float> audio(64, 0.25f);
    writeWav16((dir / "KICK.WAV").string(), audio.data(), 64, 1, 44100);
    // Starts all zero, so the fields not set below stay zero and the short name KICK is followed
    // by zero bytes.
    std::vector<std::uint8_t> pgm(10756, 0);
    // The size goes in low byte first: 10756 is 0x2A04, so the bytes are 0x04 and 0x2A.
    pgm[0] = 10756 & 0xFF;
    pgm[1] = 10756 >> 8;
    // Exactly 16 characters, copied without the terminating zero.
    std::memcpy(&pgm[4], "MPC1000 PGM 1.00", 16);
    std::memcpy(&pgm[24], "KICK", 4);
    put(dir / "SET.PGM", pgm.data(), pgm.size());

    Project p;
    Sequence& s = oneBar(p, "Intro");
    SeqSaveResult r;
    std::vector<std::uint8_t> const seq = writeMpc1000Sequence(p, s, r);
    std::vector<std::uint8_t> all(33668, 0);
    std::memcpy(&all[4], "MPC1000 ALL", 11);
    std::memcpy(&all[24], "Intro", 5);
    // Taken before the sequence is appended, when the size is still 33668, which is where the
    // sequence's first byte will land. Read after the insert, it would point past the sequence.
    std::uint32_t const at = static_cast<std::uint32_t>(all.size());
    std::memcpy(&all[44], &at, 4);
    std::memcpy(&all[23028], "Main", 4);
    all[23048] = 1;
    all[23304] = 2;
    all.insert(all.end(), seq.begin(), seq.end());
    put(dir / "SONGS.ALL", all.data(), all.size());

    // The folder's name starts with P, the stem of the project files that are written for each
    // input.
    fs::path const data = dir / "P_[ProjectData]";
    fs::create_directories(data);
    // The layer names its sample without an extension; the file it means, hit.wav, is written just
    // below.
    put(data / "kit.xpm",
        "<MPCVObject><Program type=\"Drum\"><ProgramName>Kit</ProgramName><Instruments><Instrument number=\"1\">"
        "<Layers><Layer><SampleName>hit</SampleName></Layer></Layers></Instrument></Instruments></Program>"
        "</MPCVObject>");
    writeWav16((data / "hit.wav").string(), audio.data(), 64, 1, 44100);
    // A second project, so that the .sxq file is written from ids and programs of its own, apart
    // from the ones used for SONGS.ALL.
    Project q;
    q.addProgram("Kit", ProgramType::Drum);
    writeSequenceFile(q, oneBar(q, "One"), (data / "1.sxq").string(), SeqFormat::Sxq);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // The fixed files are made once per process. After that only P.PRJ, P.xpj and all.xal change
    // from input to input.
    static fs::path const dir = [] {
        fs::path const d = fuzz::scratchDir("legacyfuzz");
        makeFolder(d);
        return d;
    }();
    if (size == 0)
        return 0;
    // Relies on the empty input having returned already: with size 0, size - 1 would wrap round to
    // a huge length.
    std::string const rest(reinterpret_cast<char const*>(data) + 1, size - 1);
    fs::path path;
    // Only bit 0 counts, so 0x00 and 0x02 both choose the .prj form.
    if ((data[0] & 1) == 0) {
        path = dir / "P.PRJ";
        put(path, rest);
    } else {
        path = dir / "P.xpj";
        std::size_t const zero = rest.find('\0');
        // Without a zero byte the position is npos and substr takes the whole text. With one, 0x01
        // "ab" 0x00 "cd" puts "ab" in P.xpj and "cd" in all.xal.
        put(path, rest.substr(0, zero));
        // Shared by all XML inputs, so an input without a second part must remove it, or the
        // import would meet the list of an earlier input. The error code keeps a failed removal
        // from throwing.
        fs::path const xal = dir / "P_[ProjectData]" / "all.xal";
        std::error_code ec;
        if (zero == std::string::npos)
            fs::remove(xal, ec);
        else
            put(xal, rest.substr(zero + 1));
    }

    std::atomic<float> progress{0.0f};
    LegacyProject const r = importLegacyProject(path.string(), &progress);
    check(r.ok == r.error.empty(), "ok and error disagree");
    // Progress must reach exactly 1 on success and must not be left at 1 by an import that failed.
    check(r.ok == (progress.load() == 1.0f), "progress and the outcome disagree");
    if (!r.ok)
        return 0;
    Project const& p = r.project;
    check(!p.sequences.empty() && p.sequences.size() <= static_cast<std::size_t>(kMaxSequences), "the sequence count");
    // The song list has a fixed length, so songs without steps are part of it and pass through the
    // step loop below unchecked.
    check(p.songs.size() == static_cast<std::size_t>(kSongCount), "the song count");
    // One set for samples, programs, sequences and tracks together: a track with the id of a
    // sample fails just as two equal track ids do.
    std::set<std::uint32_t> ids;
    // True for an id that is not 0, not above the project's last id and not seen before. It also
    // records the id, so it must be called once per object; a second call for the same one would
    // fail.
    auto fresh = [&](std::uint32_t id) { return id != 0 && id <= p.lastId && ids.insert(id).second; };
    for (Sample const& s : p.samples) {
        check(fresh(s.id), "a sample's id");
        // Null when the sample has no audio, which is allowed. Only audio that is there must match
        // the frame count.
        SampleAudio const* a = r.audio.get(s.id);
        check(!a || a->frames() == s.frames, "a sample whose audio does not match it");
    }
    for (Program const& program : p.programs)
        check(fresh(program.id), "a program's id");
    for (Sequence const& s : p.sequences) {
        check(fresh(s.id), "a sequence's id");
        check(!s.tracks.empty(), "a sequence without a track");
        check(s.tracks.size() <= static_cast<std::size_t>(kMaxTracks), "the track count");
        for (Track const& t : s.tracks) {
            check(fresh(t.id), "a track's id");
            // Program 0 is allowed; any other id must be found in this project.
            check(t.program == 0 || p.findProgram(t.program), "a track playing no program of the project");
        }
    }
    for (Song const& song : p.songs)
        for (SongStep const& step : song.steps) {
            check(p.findSequence(step.seq), "a song step of no sequence");
            check(step.rep >= 1 && step.rep <= 99, "a step's repeats");
        }
    // The fixed sequences play at 101; the XML project's own tempo is held to its range.
    check(r.kind == 2 || (p.bpm >= 20.0 && p.bpm <= 999.0), "the tempo out of range");
    for (std::string const& m : r.missing)
        check(!m.empty(), "an empty name among the missing");
    return 0;
}

/*
 * Recognises a sequence file by its content, not its extension, and hands the bytes to the
 * matching reader; for saving, it does the reverse by the format asked for. Both directions work
 * on the whole file in memory, so a writer finishes its bytes before the disk is touched. The
 * outcome is carried in the returned record.
 */
#include "files/legacy/SequenceDispatch.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/legacy/Mpc1000Seq.h"
#include "files/legacy/Mpc2000Mid.h"
#include "files/legacy/Mpc3000Seq.h"
#include "files/legacy/SmfParse.h"
#include "files/legacy/SmfSequence.h"
#include "files/legacy/SxqWrite.h"

namespace orvl {

namespace {

constexpr char const* kUnknown = "not a sequence file this MPC knows";

// The length test comes first, so a file too short for the text is a plain mismatch.
bool holds(std::vector<std::uint8_t> const& b, std::size_t at, char const* text) {
    std::size_t const n = std::strlen(text);
    return b.size() >= at + n && std::memcmp(b.data() + at, text, n) == 0;
}

// A file of one of the MIDI-based formats: .sxq, MPC2000XL .MID or plain MIDI.
void readMidiBased(std::vector<std::uint8_t> const& bytes, std::string const& stem, SequenceFile& r) {
    SmfFile const smf = parseSmf(bytes);
    if (smf.tracks.empty()) {
        r.error = kUnknown;
        return;
    }
    // These payloads are looked for before the track name, so a file that has both counts as Sxq.
    bool const maker = std::any_of(smf.tracks.begin(), smf.tracks.end(), [](SmfTrack const& t) {
        return std::any_of(t.payloads.begin(), t.payloads.end(),
                           [](std::vector<std::uint8_t> const& p) { return p[0] == 0x0A || p[0] == 0x10; });
    });
    std::string const& first = smf.tracks.front().name;
    if (maker)
        r.format = SeqFormat::Sxq;
    else if (first.size() >= 7 && first.compare(0, 7, "MPC2000") == 0)
        r.format = SeqFormat::Mpc2000xlMid;
    else
        r.format = SeqFormat::Midi;
    r.fromMpc = r.format != SeqFormat::Midi;
    smfToSequence(smf, r.format, stem, r);
    r.ok = true;
}

}  // namespace

SequenceFile readSequenceFile(std::string const& path) {
    SequenceFile r;
    std::vector<std::uint8_t> const bytes = readFileBytes(path.c_str());
    if (bytes.empty()) {
        r.error = "the file could not be read";
        return r;
    }
    std::string const stem = std::filesystem::path(path).stem().string();
    std::size_t const n = bytes.size();
    // The text sits at byte 4, after four bytes that are not checked.
    if (n >= 20 && holds(bytes, 4, "MPC1000 SEQ")) {
        r.format = SeqFormat::Mpc1000Seq;
        r.ok = readMpc1000Sequence(bytes, stem, r);
    } else if (n >= 2 && bytes[0] == 3 && bytes[1] == 3) {
        r.format = SeqFormat::Mpc3000Seq;
        // The block starts after the two marker bytes. The file holds a single block, so `next` is
        // not used further.
        std::size_t next = 0;
        r.ok = readMpc3000Sequence(bytes, 2, r, next);
        // The other readers are given the stem; this one is not, so a blank name is filled in
        // here.
        if (r.ok && r.sequence.name.empty())
            r.sequence.name = stem;
    } else if (n >= 14 && holds(bytes, 0, "MThd")) {
        readMidiBased(bytes, stem, r);
    } else {
        r.error = kUnknown;
    }
    return r;
}

SeqSaveResult writeSequenceFile(Project const& project, Sequence const& sequence, std::string const& path,
                                SeqFormat format) {
    SeqSaveResult result;
    if (storage::cardMissingFor(path)) {
        result.message = storage::kNoCardError;
        return result;
    }
    std::vector<std::uint8_t> bytes;
    switch (format) {
    case SeqFormat::Sxq: bytes = writeSxq(project, sequence); break;
    // `result` goes along so that the writer can add the notes its format cannot hold.
    case SeqFormat::Mpc2000xlMid: bytes = writeMpc2000Mid(project, sequence, result); break;
    case SeqFormat::Mpc1000Seq: bytes = writeMpc1000Sequence(project, sequence, result); break;
    // Plain MIDI ends here too: it can be read but has no writer in this switch.
    default: result.message = "no such format"; return result;
    }
    if (!writeFileSafely(path, bytes.data(), bytes.size())) {
        result.message = writeFailureFor(path, "the file could not be written");
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace orvl

// MPC2000XL project folders: the programs of an .aps file (or of every .pgm
// file), their samples, every .mid sequence, and the program each track plays.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "files/legacy/ApsFile.h"
#include "files/legacy/ClassicRead.h"
#include "files/legacy/ClassicSamples.h"
#include "files/legacy/LegacyImport.h"
#include "files/legacy/SequenceDispatch.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

// An .aps program record is 38 leading bytes, 64 pad entries of 26 bytes and a 652-byte tail: 38 +
// 1664 + 652 = 2354.
constexpr std::size_t kRecordBytes = 2354;
constexpr std::size_t kDrumSpacing = 396;

unsigned u16(std::uint8_t const* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }

// Rebuilds one .aps record as a .pgm image of its own, so that readClassicPgmBytes can read it
// too. The .aps holds one table of sample names for its programs, so the whole 17 * n bytes are
// copied into each image. The caller must have checked that `bytes` holds the table and that a
// full record lies at `rec`.
std::vector<std::uint8_t> programImage(std::vector<std::uint8_t> const& bytes, std::size_t n, std::uint8_t const* rec) {
    std::size_t const names = 17 * n;
    std::vector<std::uint8_t> image(names + 2290, 0);
    image[0] = 0x07;
    image[1] = 0x04;
    image[2] = static_cast<std::uint8_t>(n);
    image[3] = static_cast<std::uint8_t>(n >> 8);
    std::memcpy(&image[4], &bytes[4], names);
    std::memcpy(&image[6 + names], rec + 6, 32);
    for (std::size_t p = 0; p < 64; ++p) {
        // The record gives a pad's sample number two bytes and the image one, hence 26 against 25
        // bytes a pad. Numbers above 255 are held at 255, so that 256 does not wrap to sample 0.
        unsigned const sample = u16(rec + 38 + 26 * p);
        image[38 + names + 25 * p] = static_cast<std::uint8_t>(std::min(sample, 255u));
        std::memcpy(&image[39 + names + 25 * p], rec + 40 + 26 * p, 24);
    }
    std::memcpy(&image[1638 + names], rec + 1702, 652);
    return image;
}

}  // namespace

// The size check in each round covers the name table and the drum block about to be read, which
// keeps the index in bounds. On false, `out` may already hold some drum programs.
bool parseAps(std::vector<std::uint8_t> const& bytes, ApsFile& out) {
    if (bytes.size() < 4 || bytes[0] != 0x0A || bytes[1] != 0x05)
        return false;
    std::size_t const n = u16(&bytes[2]);
    for (std::size_t k = 0; k < 4; ++k) {
        if (bytes.size() < 17 * n + 494 + kDrumSpacing * k)
            return false;
        out.drumPrograms[k] = bytes[17 * n + 491 + kDrumSpacing * k];
    }
    // Records start at 17 * n + 1683: with n = 10 the first covers bytes 1853 to 4206. A partial
    // record at the end is not read, and a first byte above 23 ends the list.
    for (std::size_t end = 17 * n + 1683 + kRecordBytes; end <= bytes.size(); end += kRecordBytes) {
        std::uint8_t const* rec = &bytes[end - kRecordBytes];
        if (rec[0] > 23)
            break;
        out.programs.push_back({rec[0], programImage(bytes, n, rec)});
    }
    return true;
}

void importMpc2000xlProject(std::string const& path, LegacyImport& import) {
    LegacyProject& r = import.result;
    fs::path const folder = fs::path(path).parent_path();
    FolderListing const listing = listFolderNoCase(folder);
    std::vector<std::string> const pgms = filesWithExtension(listing, ".pgm");
    std::vector<std::string> const mids = filesWithExtension(listing, ".mid");
    std::vector<std::string> const apss = filesWithExtension(listing, ".aps");

    // A chosen .aps wins over the first one in the folder. If it is too large, does not parse or
    // yields no program records, the import falls back to the .pgm files.
    std::string const apsPath = lowerExtension(path) == ".aps" ? path : apss.empty() ? std::string() : apss.front();
    ApsFile aps;
    bool apsMode = false;
    if (!apsPath.empty()) {
        std::error_code ec;
        std::uintmax_t const size = fs::file_size(apsPath, ec);
        if (!ec && size <= kApsMaxFileBytes)
            apsMode = parseAps(readFileBytes(apsPath.c_str()), aps) && !aps.programs.empty();
    }
    import.total = static_cast<std::int32_t>((apsMode ? aps.programs.size() : pgms.size()) + mids.size() + 1);

    std::string const folderText = folder.string();
    std::array<std::string, 4> drumNames;
    std::vector<std::string> pgmNames;
    std::string defaultName;
    if (apsMode) {
        std::map<std::int32_t, std::string> names;
        for (ApsFile::Program& record : aps.programs) {
            ProgramFile file = readClassicPgmBytes(record.image, folderText, "Program", nullptr);
            import.tick();
            if (!file.ok)
                continue;
            // An id of 0 leaves the record's number unmapped. When two records share a number, the
            // later name stands.
            if (std::uint32_t const id = legacyTakeProgram(import, std::move(file)))
                names[record.number] = r.project.findProgram(id)->name;
        }
        for (std::size_t k = 0; k < 4; ++k)
            if (auto it = names.find(aps.drumPrograms[k]); it != names.end())
                drumNames[k] = it->second;
        // The map is ordered, so this picks the program with the lowest number. Tracks whose own
        // drum has no program fall back to this name further down.
        if (drumNames[0].empty() && !names.empty())
            drumNames[0] = names.begin()->second;
    } else {
        for (std::string const& pgm : pgms) {
            // pgmNames must match pgms index for index, so a file that added no program still gets
            // an entry, an empty one.
            std::size_t const before = r.project.programs.size();
            legacyLoadProgram(import, pgm);
            pgmNames.push_back(r.project.programs.size() > before ? r.project.programs.back().name : std::string());
        }
        auto stemOf = [](std::string const& p) { return toLower(fs::path(p).stem().string()); };
        auto sharesStemWithMid = [&](std::string const& pgm) {
            std::string const stem = stemOf(pgm);
            return std::any_of(mids.begin(), mids.end(), [&](std::string const& m) { return stemOf(m) == stem; });
        };
        bool found = false;
        // Prefers a program that no sequence claims by its stem: with A.PGM, B.PGM and A.MID, the
        // default is the program of B.PGM.
        for (std::size_t i = 0; i < pgms.size() && !found; ++i)
            if (!pgmNames[i].empty() && !sharesStemWithMid(pgms[i])) {
                defaultName = pgmNames[i];
                found = true;
            }
        if (!found && !pgmNames.empty())
            defaultName = pgmNames.front();
    }

    // Made when the first MIDI track turns up, then shared by the sequences that follow.
    std::string midiProgram;
    for (std::string const& mid : mids) {
        SequenceFile file = readSequenceFile(mid);
        if (!file.ok) {
            import.tick();
            continue;
        }
        clampTracks(file);
        std::string name = defaultName;
        if (!apsMode) {
            std::string const stem = toLower(fs::path(mid).stem().string());
            for (std::size_t i = 0; i < pgms.size(); ++i)
                if (!pgmNames[i].empty() && toLower(fs::path(pgms[i]).stem().string()) == stem)
                    name = pgmNames[i];
        }
        for (std::size_t i = 0; i < file.trackPrograms.size(); ++i) {
            std::int32_t const drum = i < file.trackDrums.size() ? file.trackDrums[i] : -1;
            std::int32_t const channel = i < file.trackChannels.size() ? file.trackChannels[i] : 0;
            std::string& program = file.trackPrograms[i];
            // Drum 0 sends the track to the MIDI program, even over a program the file named.
            // Channels fold into 1 to 16: 16 stays 16, 17 becomes 1.
            if (drum == 0) {
                if (midiProgram.empty())
                    midiProgram = r.project.addProgram("MIDI", ProgramType::Midi).name;
                program = midiProgram;
                if (channel >= 1 && i < file.sequence.tracks.size())
                    file.sequence.tracks[i].midiCh = (channel - 1) % 16 + 1;
            } else if (!program.empty()) {
                // The file's own choice stays.
            } else if (drum >= 1 && drum <= 4 && apsMode) {
                std::string const& bus = drumNames[static_cast<std::size_t>(drum - 1)];
                program = bus.empty() ? drumNames[0] : bus;
            } else {
                program = apsMode ? drumNames[0] : name;
            }
        }
        import.tick();
        legacyAdoptSequence(import, std::move(file));
    }
    finishLegacyProject(import, legacyFolderName(folder), true);
}

}  // namespace orvl

#pragma once
// The whole project document as one plain value. It is copied whole for undo
// snapshots, save jobs, previews and the audio side's copy; sample audio is
// not part of it (see AudioPool). Copies share the big lists until one side
// changes them (SharedList.h); the audio side's copy is made by EngineCopy.h.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "model/FxSlot.h"
#include "model/Mixer.h"
#include "model/Program.h"
#include "model/QLink.h"
#include "model/Sample.h"
#include "model/Sequence.h"
#include "model/SharedText.h"
#include "pads/PadPerformSettings.h"

namespace orvl {

class AudioPool;
struct SampleAudio;

// Ids of samples, programs, sequences and tracks come from one counter; the
// reader refuses documents whose ids pass this.
inline constexpr std::uint32_t kMaxDocumentId = 0xEFFFFFFFu;

struct Project {
    std::string name = "New Project";
    double bpm = 90.0;
    bool bpmIsMaster = false;  // the project tempo overrides the sequences' own
    TimeSignature timeSig;
    float swing = 0.0f;
    float tcSwing = 0.0f;      // time-correct swing, 0 straight to 1
    float tcStrength = 1.0f;
    std::int32_t tcShift = 0;  // ticks, -11 to 11
    std::int32_t flexTarget = 0;  // 0 the whole mix, 1 the selected tracks
    PadPerformSettings padPerform;
    QLinkSlots qlinks = defaultQLinks();
    bool qlinksSetUp = false;  // the slots hold the project's own or the user's default assignments
    std::uint16_t qlinkBanksOn = 1;  // bit b = bank b in use
    std::deque<Sample> samples;
    std::deque<Program> programs;
    std::deque<Sequence> sequences;
    std::vector<Song> songs = std::vector<Song>(kSongCount);
    std::vector<Stem> stems;
    SharedText xpjSource;  // the maker's project text this one was imported from
    std::array<FxReturn, 4> returns;  // a new project's effects come from newProject()
    std::array<FxSlot, 4> mainFx;
    std::array<MixChannel, 128> channels;
    std::array<MixBus, 8> buses;
    float mainLevel = 1.0f;
    float mainPan = 0.0f;
    std::array<MixOut, 8> usbOuts;
    MainComp mainComp;
    std::uint32_t lastId = 0;  // the id most recently handed out

    // Hands out the next id.
    std::uint32_t newId() { return ++lastId; }

    Program& addProgram(std::string programName, ProgramType type);
    Sequence& addSequence(std::string sequenceName);

    Sample* findSample(std::uint32_t id);
    Sample const* findSample(std::uint32_t id) const;
    Program* findProgram(std::uint32_t id);
    Program const* findProgram(std::uint32_t id) const;
    Sequence* findSequence(std::uint32_t id);
    Sequence const* findSequence(std::uint32_t id) const;
    // The sequence's place in `sequences`; -1 when there is none with that id.
    int sequenceIndex(std::uint32_t id) const;
    // Pad `index` of a drum, MIDI or plug-in program, keygroup `index` of a keygroup program.
    Pad* findPad(std::uint32_t programId, int index);
    Pad const* findPad(std::uint32_t programId, int index) const;
    Program* programAt(int position);
    Program const* programAt(int position) const;
    Sequence* sequenceAt(int position);
    Sequence const* sequenceAt(int position) const;

    // Samples sorted for display: case-blind first, shorter first, then exact bytes.
    std::vector<Sample const*> samplesByName() const;

    bool programNameTaken(std::string const& wanted) const;
    std::string uniqueProgramName(std::string const& wanted) const;

    std::string returnName(int index) const;
    static std::string defaultBusName(int index);
    static std::string defaultReturnName(int index);
    static std::string stockBusName(int index);
};

std::vector<Program*> drumPrograms(Project& project);
// The wanted name, or the name, a space and the lowest free number from 2;
// names compare as text, case-blind.
std::string uniqueSampleName(Project const& project, std::string const& wanted);

// Appends a sample made from the audio with the next id and puts the audio in the pool.
std::uint32_t registerSample(Project& project, AudioPool& pool, SampleAudio audio, std::string name);

// Sets a sample's tempo and the tempo copies of the drum pads that play it.
void setSampleTempoIn(Project& project, std::uint32_t id, double bpm);
// Moves the points of every layer that plays sample `id` after its audio changed.
void mapLayerPoints(Project& project, std::uint32_t id, PointMap const& map, std::uint64_t oldFrames,
                    std::uint64_t newFrames);

}  // namespace orvl

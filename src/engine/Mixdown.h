#pragma once
// Offline renders: a song or sequence mixed down on an engine, sequencer and
// project copy of its own, faster than real time on a background thread, and
// one pad rendered to a new sample. Nothing here touches the live engine.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Sampler.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "sequencer/AutomationSink.h"
#include "sequencer/EventSink.h"

namespace orvl {

// Between a render's sequencer and its engine: notes go to the engine,
// automation to the render's project copy, its racks, mixer and Flex Beat.
class MixdownSink final : public EventSink {
public:
    MixdownSink(Sampler& engine, Project& project);
    ~MixdownSink() override = default;

    void noteOn(Track const& track, Program const* program, NoteEvent const& note) override;
    void noteOff(Track const& track, Program const* program, unsigned short note) override;
    void automation(Track& track, AutoEvent const& event) override;
    void seqAutomation(AutoEvent const& event, bool atOnce) override;
    void setEventFrame(unsigned frame) override;

    Sampler& engine;
    AutomationSink automationPart;
    Project& project;
    TrackMuteType muteType = 0;
};

// The steps of a song as the render's sequencer asks for its next sequence.
struct SongSource {
    Project* project = nullptr;  // null once the song has ended
    std::int32_t song = 0;
    std::int32_t step = 0;
    std::int32_t repeat = 1;
    bool first = false;  // the current step has not been played yet
    bool loop = false;   // follows the song's loop (renders never do)

    Sequence* operator()();
};

// What a mixdown of the current sequence (song < 0) or of a song touches,
// each sequence once, in play order.
std::vector<Sequence const*> mixdownSequences(Project const& project, Sequence const* current, int song);

// Renders song `song` of the project into `out` (2 channels at `rate`);
// false on a song it cannot play, on cancel, and leaves `out` untouched
// when the song cannot be played at all. Flex Beat's settings are read from
// `flex` (through its atomics) and its patterns from `flexPatterns`, which
// the caller keeps alive: never the live processor's pointer, which the UI
// may replace while the render runs.
bool mixdownSong(Project& project, AudioPool const& pool, int song, double tempo, unsigned rate, SampleAudio& out,
                 unsigned long expectedFrames, std::atomic<float>* progress, std::atomic<bool> const* cancel,
                 TrackMuteType muteType, bool tails, int soloReturn, flex::Processor const* flex,
                 flex::Preset const* flexPatterns = nullptr);

// One hit of a drum pad, dry and centred (its own inserts with includeEffects).
bool flattenPad(Project project, AudioPool const& pool, unsigned programId, int pad, bool includeEffects,
                double tailSeconds, unsigned rate, SampleAudio& out, std::atomic<bool> const* cancel);

// The "Flatten Pad" disk job: every pad of the list on a fresh copy of the project.
struct FlattenJob {
    std::shared_ptr<Project const> project;
    std::shared_ptr<AudioPool const> pool;
    std::uint32_t programId = 0;
    std::vector<int> pads;
    double tailSeconds = 0.0;
    bool includeEffects = false;
    unsigned rate = 44100;
    std::vector<SampleAudio> results;  // one per pad, sized by the App

    bool run(std::atomic<float>& progress, std::string& message);
};

}  // namespace orvl

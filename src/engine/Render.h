#pragma once
// The bodies of the background render threads: the project's preview file
// and resampling (a mixdown and its stems). Their screens own the threads
// and the shared records; these functions are what the threads run.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/FlexBeat.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "settings/PlaySettings.h"

namespace orvl {

// Shared by the preview screen (the UI thread) and its render thread.
struct PreviewJob {
    std::string path;
    std::string name;
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::atomic<bool> outOfMemory{false};
    std::atomic<float> progress{0.0f};
    bool result = false;  // read once done is set
    std::string error;    // why it failed, when there is more to say; read once done is set
    std::uint64_t framesWritten = 0;
    std::int32_t rate = 44100;
};

// What the preview thread renders from, its own copies.
struct PreviewSource {
    Project project;
    std::shared_ptr<AudioPool const> pool;
    std::int32_t song = 0;
    double tempo = 0.0;
    unsigned long expectedFrames = 0;
    TrackMuteType muteType = 0;
    flex::Processor const* flex = nullptr;  // the live one, read through its atomics
    // The patterns the render plays, held by it: the live processor's may be replaced meanwhile.
    std::shared_ptr<flex::Preset const> flexPatterns;
};

// The preview render thread: renders the song with tails and writes it as a
// 16-bit WAV file; sets done last, whatever happened.
void previewRender(PreviewJob& job, PreviewSource& source);

// A resample job, copied by every step of the wizard. Per result one entry in
// each of the four stem lists (entry 0, unnamed, is the full mixdown); `paths`
// is empty when nothing is written to disk, else one file per result.
struct ResamplePlan {
    Project project;  // the song to play is already in it
    std::int32_t song = 0;
    double tempo = 0.0;    // 0 or less: the sequences' own
    double seconds = 0.0;  // the song's length
    std::string name;
    std::vector<std::string> stemNames{std::string()};
    std::vector<std::vector<std::int32_t>> stemTracks{std::vector<std::int32_t>{}};
    std::vector<std::uint8_t> isStem{0};
    std::vector<std::vector<std::int32_t>> stemReturns{std::vector<std::int32_t>{}};
    std::vector<std::string> paths;
};

// Song 0 of the project becomes a song that plays the sequence once; what it
// held is replaced, and a project without songs gains one.
void songForSequence(Project& project, std::uint32_t sequenceId);

// Shared by the resample screen and its render thread.
struct ResampleState {
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::atomic<bool> ok{false};
    std::atomic<std::int32_t> current{0};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> outOfMemory{false};
    std::vector<SampleAudio> results;  // read by the UI thread once done is set
    std::string error;                 // why it failed, when there is more to say; the same
};

// What the resample thread holds besides the plan, read when its screen was made.
struct ResampleSource {
    std::shared_ptr<AudioPool const> pool;
    unsigned rate = 44100;
    TrackMuteType muteType = 0;
    bool tails = true;
    flex::Processor const* flex = nullptr;
    std::shared_ptr<flex::Preset const> flexPatterns;  // as the preview's
};

// The resample render thread: every result of the plan, evened out to one
// length, written when the plan names files; sets done last.
void resampleRender(ResampleState& state, ResamplePlan const& plan, ResampleSource const& source);

}  // namespace orvl

#pragma once
// A project with one sample of generated audio in its pool, for the sample editor's tests.

#include <cstdint>
#include <vector>

#include "model/AudioPool.h"
#include "model/Project.h"
#include "screens/sample/SampleEditNav.h"
#include "ManualClock.h"

namespace orvl::test {

// Audio of `frames` frames, each channel filled by `value(frame, channel)`.
template <class F>
SampleAudio makeAudio(std::uint64_t frames, std::uint16_t channels, std::uint32_t rate, F value) {
    SampleAudio a;
    a.rate = rate;
    a.channels = channels;
    a.data.resize(static_cast<std::size_t>(frames * channels));
    for (std::uint64_t f = 0; f < frames; ++f)
        for (std::uint16_t c = 0; c < channels; ++c)
            a.data[static_cast<std::size_t>(f * channels + c)] = value(f, c);
    return a;
}

inline SampleAudio quietAudio(std::uint64_t frames, std::uint16_t channels = 1, std::uint32_t rate = 44100) {
    // A small positive level everywhere: no zero crossing but at the ends.
    return makeAudio(frames, channels, rate, [](std::uint64_t, std::uint16_t) { return 0.25f; });
}

struct SampleFixture {
    Project project;
    AudioPool pool;
    ManualClock clock;
    SampleEditNav nav{project, pool};
    std::uint32_t id = 0;

    explicit SampleFixture(SampleAudio audio = quietAudio(441000)) {
        id = registerSample(project, pool, std::move(audio), "Loop");
        nav.clock = &clock;
        nav.setSample(id);
    }
    Sample& sample() { return *project.findSample(id); }
};

}  // namespace orvl::test

// Feeds arbitrary bytes to the WAV reader as a file, then to everything that
// works on what it read: the slice hand-over, the comparison with the file,
// the size estimate and the chunk copy, which must read back to the same audio.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/Wav.h"
#include "FuzzScratch.h"

namespace {

std::string scratchDir() { return orvl::fuzz::scratchDir("wavfuzz"); }
void check(bool ok, char const* what) { orvl::fuzz::check(ok, "wav fuzz", what); }

// A copy of the source must decode to exactly the audio the source gave.
void checkCopy(orvl::Sample const& sample, orvl::SampleAudio const& audio, std::string const& out) {
    if (!orvl::writeSampleWav(sample, audio, out, true))
        return;
    orvl::SampleAudio back;
    check(orvl::readWav(out, back), "a copy does not read back");
    check(back.data.size() == audio.data.size() && back.channels == audio.channels && back.rate == audio.rate,
          "a copy reads back with another shape");
    check(back.contentHash == audio.contentHash, "a copy reads back to other audio");
    std::filesystem::remove(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const path = scratchDir() + "/in.wav";
    if (!orvl::fuzz::writeInput(path, data, size))
        return 0;
    orvl::mem::fileAudioBytes(path);

    orvl::SampleAudio audio;
    if (!orvl::readWav(path, audio))
        return 0;

    std::uint64_t const frames = audio.frames();
    check(audio.channels > 0 && frames > 0 && audio.data.size() == frames * audio.channels, "bad frame count");
    check(audio.contentHash == orvl::contentHashOf(audio.data), "content hash differs");
    check(audio.fileSliceStarts.size() == audio.fileSliceEnds.size(), "slice tables differ in length");
    for (std::uint64_t end : audio.fileSliceEnds)
        check(end <= frames, "a slice ends past the audio");
    check(audio.fileLoopStart == -1 || (audio.fileLoopStart < static_cast<std::int64_t>(frames) &&
                                        audio.fileLoopStart <= audio.fileLoopEnd),
          "a loop outside the audio");
    check(audio.fileRegionStart == -1 || (audio.fileRegionStart < static_cast<std::int64_t>(frames) &&
                                          audio.fileRegionStart < audio.fileRegionEnd),
          "a region outside the audio");
    for (float x : audio.data)
        check(x >= -8.0f && x <= 8.0f, "a sample out of range");

    orvl::wavHoldsAudio(path, audio.data, audio.channels);

    orvl::Sample sample;
    orvl::takeWavSlices(sample, audio);
    for (std::size_t i = 0; i < sample.slices.size(); ++i) {
        auto const [start, end] = sample.slice(static_cast<int>(i), frames, sample.sliceLink);
        check(start <= end, "a slice ends before it starts");
    }

    checkCopy(sample, audio, scratchDir() + "/keep.wav");
    orvl::Sample resliced;
    resliced.slices = {0, frames / 2};
    checkCopy(resliced, audio, scratchDir() + "/slic.wav");
    return 0;
}

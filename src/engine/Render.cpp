/*
 * Renders songs offline, to a preview file or to a set of resampled stems. Both jobs run at
 * background priority and test memory, the audio pool and the card before the costly mixdown. They
 * then render into float buffers through mixdownSong and write 16-bit WAVs. Progress and cancel
 * are shared with the thread that watches the job, and done is stored last, so whoever sees it set
 * can read the results. An exception ends as a failed job, and done is set even then.
 */
#include "engine/Render.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "engine/Mixdown.h"
#include "files/SafeWrite.h"
#include "files/StorageRoots.h"
#include "files/Wav.h"
#include "platform/Log.h"
#include "platform/SystemProbes.h"
#include "platform/ThreadPolicy.h"

namespace orvl {

namespace {

constexpr double kBytesPerFrame = 8.0;  // two float channels

// Three minutes at 44100 Hz are 7938000 frames, which need 63504000 bytes. It is an estimate taken
// beforehand and reserves nothing.
bool enoughMemory(double frames) {
    return static_cast<double>(mem::available()) >= frames * kBytesPerFrame;
}

// Makes the file's folder and writes it; on failure `error` says why when
// there is more to say than that it failed (the card is away).
bool writeRendered(std::string const& path, SampleAudio const& audio, std::uint16_t channels, std::string& error) {
    std::error_code ec;
    std::string const parent = std::filesystem::path(path).parent_path().string();
    if ((!parent.empty() && !storage::makeFolders(parent, ec)) ||
        !writeWav16(path, audio.data.data(), audio.data.size() / channels, channels, audio.rate)) {
        error = writeFailureFor(path, "");
        return false;
    }
    return true;
}

// Runs a thread body; an exception becomes a log line and a failure.
template <class Body>
bool guarded(char const* job, Body&& body) {
    try {
        return body();
    } catch (std::exception const& e) {
        logLine("%s: stopped by an error: %s", job, e.what());
    } catch (...) {
        logLine("%s: stopped by an error", job);
    }
    return false;
}

// A copy in which only the listed tracks (all of them for an empty list) play notes.
Project withTracks(Project const& project, std::vector<std::int32_t> const& keep) {
    Project copy = project;
    if (keep.empty())
        return copy;
    for (Sequence& s : copy.sequences)
        for (std::size_t i = 0; i < s.tracks.size(); ++i)
            if (std::find(keep.begin(), keep.end(), static_cast<std::int32_t>(i)) == keep.end())
                s.tracks[i].events.clear();
    return copy;
}

// The first part is copied whole, with its channels and rate. Later ones are added sample by
// sample, and the shorter side counts as silence: 100 values plus 160 give 160.
void addInto(SampleAudio& audio, SampleAudio const& part) {
    if (audio.data.empty()) {
        audio = part;
        return;
    }
    if (audio.data.size() < part.data.size())
        audio.data.resize(part.data.size(), 0.0f);
    for (std::size_t i = 0; i < part.data.size(); ++i)
        audio.data[i] += part.data[i];
}

}  // namespace

void previewRender(PreviewJob& job, PreviewSource& source) {
    prio::background();
    bool const ok = guarded("preview render", [&] {
        if (!enoughMemory(static_cast<double>(source.expectedFrames))) {
            job.outOfMemory.store(true, std::memory_order_release);
            return false;
        }
        if (!source.pool)
            return false;
        if (storage::cardMissingFor(job.path)) {  // told before the render, not after
            job.error = storage::kNoCardError;
            return false;
        }
        SampleAudio audio;
        auto const rate = static_cast<unsigned>(job.rate > 0 ? job.rate : 44100);
        bool const rendered =
            mixdownSong(source.project, *source.pool, source.song, source.tempo, rate, audio, source.expectedFrames,
                        &job.progress, &job.cancel, source.muteType, true, -1, source.flex,
                        source.flexPatterns.get());
        std::uint64_t const frames = audio.data.size() / 2;
        // cancel is looked at again after the render, so a cancelled preview leaves no file; once
        // writing has begun it runs to the end.
        if (!rendered || frames == 0 || job.cancel.load(std::memory_order_acquire))
            return false;
        job.framesWritten = frames;
        audio.channels = 2;
        audio.rate = rate;
        return writeRendered(job.path, audio, 2, job.error);
    });
    job.result = ok;
    // The release store makes result, error and framesWritten visible to a thread that loads done
    // with acquire, so they must be set before it.
    job.done.store(true, std::memory_order_release);
}

// Makes song 0 play just this sequence. What song 0 held is lost, and other songs stay.
void songForSequence(Project& project, std::uint32_t sequenceId) {
    if (project.songs.empty())
        project.songs.emplace_back();
    Song once;
    once.steps.push_back(SongStep{sequenceId, 1});
    project.songs[0] = std::move(once);
}

void resampleRender(ResampleState& state, ResamplePlan const& plan, ResampleSource const& source) {
    prio::background();
    bool const ok = guarded("resample", [&] {
        std::size_t const count = plan.stemNames.size();
        auto const frames = static_cast<unsigned long>(static_cast<double>(source.rate) * plan.seconds);
        // The stems are all held in memory until the end, so their frames add up: four of 10 s at
        // 44100 Hz need 14112000 bytes.
        if (!enoughMemory(static_cast<double>(count) * static_cast<double>(frames))) {
            state.outOfMemory.store(true, std::memory_order_release);
            return false;
        }
        if (!source.pool)
            return false;
        for (std::string const& path : plan.paths)
            if (storage::cardMissingFor(path)) {  // told before the render, not after
                state.error = storage::kNoCardError;
                return false;
            }
        AudioPool const& pool = *source.pool;
        auto const cancelled = [&] { return state.cancel.load(std::memory_order_acquire); };
        auto const render = [&](Project copy, int solo, SampleAudio& into) {
            return mixdownSong(copy, pool, plan.song, plan.tempo, source.rate, into, frames, &state.progress,
                               &state.cancel, source.muteType, source.tails, solo, source.flex,
                               source.flexPatterns.get());
        };
        // The plan's lists may be shorter than the stem names; a missing entry counts as empty.
        auto const listAt = [](auto const& lists, std::size_t i) {
            return i < lists.size() ? lists[i] : std::vector<std::int32_t>{};
        };
        bool rendered = true;
        for (std::size_t i = 0; i < count && rendered; ++i) {
            if (cancelled())
                break;
            state.current.store(static_cast<std::int32_t>(i), std::memory_order_release);
            // Each stem starts again from zero; current tells which stem the progress belongs to.
            state.progress.store(0.0f, std::memory_order_release);
            SampleAudio audio;
            std::vector<std::int32_t> const tracks = listAt(plan.stemTracks, i);
            bool const separate = i < plan.isStem.size() && plan.isStem[i] != 0;
            // An empty track list means two things: no tracks for a separate stem, but all tracks
            // for the others, since withTracks then keeps the project as it is.
            if (separate) {
                if (!tracks.empty()) {
                    Project copy = withTracks(plan.project, tracks);
                    for (FxReturn& r : copy.returns)
                        r.mute = true;
                    SampleAudio part;
                    rendered = render(std::move(copy), -1, part);
                    if (rendered)
                        addInto(audio, part);
                }
                for (std::int32_t r : listAt(plan.stemReturns, i)) {
                    if (!rendered || cancelled())
                        break;
                    if (r < 0 || r > 3)
                        continue;  // any other index would render the whole mix into the stem
                    SampleAudio part;
                    // A return is rendered from the full project, not from the stem's tracks, so
                    // it carries what every track sends to it.
                    rendered = render(plan.project, r, part);
                    if (rendered)
                        addInto(audio, part);
                }
            } else {
                rendered = render(withTracks(plan.project, tracks), -1, audio);
            }
            // Pushed even when empty, so that result i stays paired with stem i and path i.
            state.results.push_back(std::move(audio));
        }
        if (!rendered)
            return false;
        if (!cancelled() && state.results.size() > 1) {
            // Stems are padded with silence to the longest before they are written, so they line
            // up when played together: 88200 and 132300 values both become 132300.
            std::size_t longest = 0;
            for (SampleAudio const& a : state.results)
                longest = std::max(longest, a.data.size());
            for (SampleAudio& a : state.results) {
                a.data.resize(longest, 0.0f);
                a.channels = 2;
                a.rate = source.rate;
            }
        }
        // Results beyond the list of paths stay in memory only. A cancel between two files stops
        // here and leaves the ones already written.
        for (std::size_t i = 0; i < plan.paths.size() && i < state.results.size() && !cancelled(); ++i) {
            SampleAudio const& a = state.results[i];
            if (!writeRendered(plan.paths[i], a, a.channels ? a.channels : 2, state.error))
                return false;
        }
        // A cancel breaks out of the loops with rendered still true, so this is what turns it into
        // a failure.
        return !cancelled();
    });
    // ok comes before done, so a reader that waits for done never sees an old ok.
    state.ok.store(ok, std::memory_order_release);
    state.done.store(true, std::memory_order_release);
}

}  // namespace orvl

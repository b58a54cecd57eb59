/*
 * Runs the Demucs network over interleaved audio and hands back up to four stems. A successful
 * load must come before separate, which brings the audio to the network's rate, lays it out as a
 * two-row matrix, runs the inference and writes each wanted source back at the input's rate. One
 * progress callback does two jobs on the way: it charges elapsed time to named stages for the log,
 * and it turns the caller's refusal into a flag that the inference polls. The kernel counters and
 * the thread pool are process-wide, and each run resets the first and configures the second, so
 * overlapping runs would mix their figures.
 */
#include "stems/DemucsSeparator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "platform/FlushToZero.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/ThreadPolicy.h"
#include "processes/resample/Resample.h"
#include "stems/DemucsInference.h"
#include "stems/DemucsLoader.h"
#include "stems/DemucsModel.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ThreadPool.h"

namespace orvl {

namespace {

constexpr std::uint32_t kRate = 44100;  // the network's rate
// Stem i (vocals, drums, bass, other) is the network's source kStemSource[i]
// (drums, bass, other, vocals).
constexpr int kStemSource[kStemCount] = {3, 0, 1, 2};

using Clock = std::chrono::steady_clock;

// The stage a progress text names: digits, ",.()" and trailing blanks removed,
// so "Freq encoder 2" and "Freq encoder 0" share "Freq encoder".
std::string stageKey(std::string const& text) {
    // Characters are dropped wherever they stand, not just at the end: "Freq (crosstransformer):
    // layer 3" becomes "Freq crosstransformer: layer", so the layers of one branch add up under
    // one key.
    std::string key;
    for (char ch : text)
        if (!(ch >= '0' && ch <= '9') && ch != ',' && ch != '.' && ch != '(' && ch != ')')
            key += ch;
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    return key;
}

// One line on stderr: the run's length, the kernels' shares of it by kind,
// then up to eight stages with theirs, largest first.
void writeProfile(char const* label, std::map<std::string, double> const& stages) {
    // Seconds come first in the pair, so the plain pair comparison below sorts by time and falls
    // back on the name for equal times.
    std::vector<std::pair<double, std::string>> rows;
    double total = 0.0;
    for (auto const& [key, seconds] : stages) {
        rows.emplace_back(seconds, key);
        total += seconds;
    }
    std::sort(rows.begin(), rows.end(), [](auto const& a, auto const& b) { return a > b; });
    // The floor keeps the percentages finite when no time has been recorded.
    double const divisor = total > 1e-9 ? total : 1e-9;

    std::string stagePart;
    for (std::size_t i = 0; i < std::min<std::size_t>(8, rows.size()); ++i) {
        char piece[96];
        std::snprintf(piece, sizeof piece, "%s'%s' %.0f%%", i == 0 ? "" : ", ", rows[i].second.c_str(),
                      100.0 * rows[i].first / divisor);
        stagePart += piece;
    }
    std::string kindPart;
    double kinds = 0.0;
    // The counters hold nanoseconds. What the six kinds leave of the total is printed as "other".
    for (int k = 0; k < 6; ++k) {
        double const seconds = 1e-9 * static_cast<double>(demucs::prof::ns[k].load());
        kinds += seconds;
        char piece[64];
        std::snprintf(piece, sizeof piece, "%s %.0f%%, ", demucs::prof::kNames[k], 100.0 * seconds / divisor);
        kindPart += piece;
    }
    char rest[64];
    std::snprintf(rest, sizeof rest, "other %.0f%%", 100.0 * (total - kinds) / divisor);
    kindPart += rest;
    logLine("stems: demucs %s (%.1f s): %s | %s", label, total, kindPart.c_str(), stagePart.c_str());
}

// Owns one model. loaded_ becomes true at the very end of load, after each check has passed, and
// separate refuses to run without it.
class DemucsSeparator final : public StemSeparator {
public:
    StemModel model() const override { return StemModel::Demucs; }

    bool load(std::string const& path, std::string* error) override {
        // Each failure path ends here, so a failed load also disables a separator that had a model
        // before. The error pointer may be null.
        auto fail = [&](std::string text) {
            if (error)
                *error = std::move(text);
            loaded_ = false;
            return false;
        };
        // Opened and closed again just to give a missing file its own message, apart from a file
        // that is there but can't be parsed.
        if (FILE* f = openRegularStream(path.c_str()))
            std::fclose(f);
        else
            return fail("Stem model not found: " + path);

        // The old model goes before the new one is allocated, so two sets of weights are not held
        // at once.
        model_.reset();
        model_ = std::make_unique<demucs::demucs_model>();
        demucs::weights_coverage coverage;
        bool ok = false;
        try {
            ok = demucs::load_demucs_model(path, model_.get(), &coverage);
        } catch (std::exception const& e) {
            model_.reset();
            return fail(std::string("Demucs model: ") + e.what());
        }
        if (!ok) {
            model_.reset();
            return fail("Not a Demucs model file");
        }
        // kStemSource indexes four sources in a fixed order, so a model with another source layout
        // can't be used.
        if (!model_->four_sources) {
            model_.reset();
            return fail("Not the 4-stem Demucs model");
        }
        // The loader accepts any subset of the records; unset weights would put noise into the project.
        if (!coverage.complete()) {
            model_.reset();
            return fail("Demucs model: incomplete weights file");
        }
        loaded_ = true;
        return true;
    }

    bool loaded() const override { return loaded_; }

    bool separate(SampleAudio const& in, std::array<SampleAudio, kStemCount>& out,
                  std::array<bool, kStemCount> const& wanted, std::function<bool(float)> const& progress,
                  int threads) override {
        // Besides a missing model this turns away input with less than one whole frame, so the
        // divisions by the channel count below are sound.
        if (!loaded_ || in.channels == 0 || in.data.size() < in.channels)
            return false;

        SampleAudio converted;
        if (in.rate != kRate)
            converted = proc::resample(in, kRate);
        SampleAudio const& work = in.rate != kRate ? converted : in;
        std::size_t const channels = work.channels;
        long const n = static_cast<long>(work.data.size() / channels);
        // Mono input fills both rows with its one channel; from wider input the first two channels
        // are taken and the rest ignored.
        Eigen::MatrixXf input(2, n);
        for (long t = 0; t < n; ++t) {
            std::size_t const at = static_cast<std::size_t>(t) * channels;
            input(0, t) = work.data[at];
            input(1, t) = work.data[at + (channels >= 2 ? 1 : 0)];
        }
        // Frees the resampled copy before the memory-hungry part. work may refer to it, so work
        // must not be read from here on; n was taken earlier.
        converted = SampleAudio();

        ScopedFlushToZero flush;
        std::atomic<bool> cancelled{false};
        std::map<std::string, double> stages;
        Clock::time_point last = Clock::now();
        bool firstSegment = false;
        for (auto& counter : demucs::prof::ns)
            counter.store(0);
        // The pool's workers at background priority, off the audio core; their
        // pieces flush denormals as this thread does.
        demucs::ThreadPool::get().configure(std::max(threads, 1), &prio::background);

        // The time since the previous call is charged to the stage this text names, so a text
        // stands for work that has just ended.
        auto adapter = [&](float fraction, std::string const& text) {
            Clock::time_point const now = Clock::now();
            std::string const key = stageKey(text);
            stages[key] += static_cast<double>(
                               std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count()) /
                           1e9;
            last = now;
            // The first "Blend" logs the times gathered so far, once per run, giving an early
            // profile long before a long song is done.
            if (key == "Blend" && !firstSegment) {
                firstSegment = true;
                writeProfile("first segment", stages);
            }
            // Returning false doesn't stop the run here; it sets the flag that cancelTest reports
            // to the inference. With an empty progress function the run can't be cancelled.
            if (progress && !progress(fraction))
                cancelled.store(true);
        };
        auto cancelTest = [&cancelled] { return cancelled.load(std::memory_order_acquire); };

        Eigen::Tensor<float, 3> sources;
        try {
            sources = demucs::demucs_inference_mt(*model_, input, adapter, 1, cancelTest, {});
        } catch (demucs::Cancelled const&) {
            return false;
        } catch (std::exception const& e) {
            logLine("stems: demucs failed: %s", e.what());
            return false;
        }
        // A refusal in a late progress call may come after the last poll, so the flag is read
        // again. Up to this point out is untouched, and a cancelled or failed run leaves it as it
        // was.
        if (cancelled.load(std::memory_order_acquire))
            return false;
        writeProfile("all", stages);

        std::size_t const inFrames = in.data.size() / in.channels;
        for (int i = 0; i < kStemCount; ++i) {
            SampleAudio& stem = out[static_cast<std::size_t>(i)];
            // Clears whatever the caller passed in, so an unwanted stem comes back empty.
            stem = SampleAudio();
            if (!wanted[static_cast<std::size_t>(i)])
                continue;
            // Stem 0, the vocals, reads source 3, and stem 1, the drums, reads source 0.
            int const s = kStemSource[i];
            // Mono input gives mono stems, the mean of the two network channels; wider input gives
            // stereo stems, whatever its channel count.
            std::uint16_t const stemChannels = in.channels < 2 ? 1 : 2;
            stem.rate = kRate;
            stem.channels = stemChannels;
            stem.data.resize(static_cast<std::size_t>(n) * stemChannels);
            for (long t = 0; t < n; ++t) {
                float const l = sources(s, 0, t), r = sources(s, 1, t);
                if (stemChannels == 1) {
                    stem.data[static_cast<std::size_t>(t)] = 0.5f * (l + r);
                } else {
                    stem.data[2 * static_cast<std::size_t>(t)] = l;
                    stem.data[2 * static_cast<std::size_t>(t) + 1] = r;
                }
            }
            if (in.rate != kRate)
                stem = proc::resample(stem, in.rate);
            // Resampling there and back can round the frame count up, so the excess is cut to keep
            // a stem from outlasting its input. A shorter stem is not padded.
            if (stem.data.size() / stem.channels > inFrames)
                stem.data.resize(inFrames * stem.channels);
        }
        return true;
    }

private:
    std::unique_ptr<demucs::demucs_model> model_;
    bool loaded_ = false;
};

}  // namespace

std::unique_ptr<StemSeparator> makeDemucsSeparator() { return std::make_unique<DemucsSeparator>(); }

}  // namespace orvl

#pragma once
// A stem separator whose behaviour a test scripts: it splits its input into
// four frequency bands (so the stems add up to the input), reports progress
// in even steps, can hold at a step until the test lets it go (so a cancel
// meets a running separation without any waiting for time), fail its load, throw, or leave a stem
// without frames. The state is shared by every separator a factory makes,
// so a test sees what its App or screen made and called.

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "stems/StemSeparator.h"

namespace orvl::test {

class ScriptedSeparator final : public StemSeparator {
public:
    struct State {
        // The script, set before a run starts.
        bool failLoad = false;  // the weights file counts as damaged
        std::string loadError = "Stem model damaged: bad header.";
        int emptyStem = -1;      // this stem comes out without frames
        bool allEmpty = false;   // every stem comes out without frames
        bool throwInRun = false; // separate() throws after its first report
        int steps = 4;           // progress reports of a run
        int holdAt = -1;         // before this report the run waits for release()

        // What happened, read after the run (or while it is held).
        std::atomic<int> made{0};
        std::atomic<int> loads{0};
        std::atomic<int> runs{0};
        std::atomic<int> destroyed{0};
        std::string lastPath;
        int lastThreads = 0;
        std::array<bool, kStemCount> lastWanted{};

        // The run waits at holdAt, reporting its progress all the while so that a
        // cancel reaches it, until release().
        std::atomic<bool> held{false};
        std::atomic<bool> released{false};
        void release() { released.store(true); }
    };

    ScriptedSeparator(StemModel kind, std::shared_ptr<State> state) : kind_(kind), state_(std::move(state)) {
        ++state_->made;
    }
    ~ScriptedSeparator() override { ++state_->destroyed; }

    // A factory for AppStems::make or the screen's kept calls.
    static std::function<std::unique_ptr<StemSeparator>(StemModel)> factory(std::shared_ptr<State> state) {
        return [state](StemModel kind) { return std::make_unique<ScriptedSeparator>(kind, state); };
    }

    StemModel model() const override { return kind_; }
    bool loaded() const override { return loaded_; }

    // Fails like a real separator when nothing is at the path, or when scripted to.
    bool load(std::string const& path, std::string* error) override {
        ++state_->loads;
        state_->lastPath = path;
        loaded_ = false;
        std::error_code ec;
        std::string why;
        if (!std::filesystem::exists(path, ec))
            why = "Stem model not found: " + path;
        else if (state_->failLoad)
            why = state_->loadError;
        if (!why.empty()) {
            if (error)
                *error = why;
            return false;
        }
        loaded_ = true;
        return true;
    }

    bool separate(SampleAudio const& in, std::array<SampleAudio, kStemCount>& out,
                  std::array<bool, kStemCount> const& wanted, std::function<bool(float)> const& progress,
                  int threads) override {
        State& s = *state_;
        ++s.runs;
        s.lastThreads = threads;
        s.lastWanted = wanted;
        if (!loaded_ || in.channels == 0 || in.data.size() < in.channels)
            return false;
        int const steps = s.steps < 1 ? 1 : s.steps;
        for (int i = 0; i < steps; ++i) {
            if (i == s.holdAt) {
                s.held.store(true);
                while (!s.released.load()) {
                    if (progress && !progress(static_cast<float>(i) / static_cast<float>(steps)))
                        return false;
                    std::this_thread::yield();
                }
            }
            if (progress && !progress(static_cast<float>(i + 1) / static_cast<float>(steps)))
                return false;
            if (i == 0 && s.throwInRun)
                throw std::runtime_error("scripted failure");
        }
        std::array<SampleAudio, kStemCount> bands = split(in);
        for (int k = 0; k < kStemCount; ++k) {
            if (!wanted[static_cast<std::size_t>(k)])
                continue;
            SampleAudio& o = out[static_cast<std::size_t>(k)];
            o = std::move(bands[static_cast<std::size_t>(k)]);
            if (s.allEmpty || k == s.emptyStem)
                o.data.clear();
        }
        return true;
    }

    // The four bands of the input, in stem order: vocals the highs below 5 kHz
    // over 1 kHz, drums 200 Hz to 1 kHz, bass below 200 Hz, other above 5 kHz
    // (one-pole low-passes in double; the four add up to the input).
    static std::array<SampleAudio, kStemCount> split(SampleAudio const& in) {
        std::array<SampleAudio, kStemCount> out;
        for (SampleAudio& o : out) {
            o.rate = in.rate;
            o.channels = in.channels;
            o.data.assign(in.data.size(), 0.0f);
        }
        std::size_t const ch = in.channels;
        if (ch == 0)
            return out;
        double const rate = in.rate > 0 ? in.rate : 44100.0;
        double const cut[3] = {200.0, 1000.0, 5000.0};
        double k[3];
        for (int i = 0; i < 3; ++i)
            k[i] = 1.0 - std::exp(-2.0 * 3.141592653589793 * cut[i] / rate);
        std::vector<double> lp(3 * ch, 0.0);
        std::size_t const frames = in.data.size() / ch;
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t c = 0; c < ch; ++c) {
                std::size_t const at = f * ch + c;
                double const x = in.data[at];
                double y[3];
                for (int i = 0; i < 3; ++i) {
                    double& state = lp[static_cast<std::size_t>(i) * ch + c];
                    state += k[i] * (x - state);
                    y[i] = state;
                }
                out[2].data[at] = static_cast<float>(y[0]);
                out[1].data[at] = static_cast<float>(y[1] - y[0]);
                out[0].data[at] = static_cast<float>(y[2] - y[1]);
                out[3].data[at] = static_cast<float>(x - y[2]);
            }
        return out;
    }

private:
    StemModel kind_;
    std::shared_ptr<State> state_;
    bool loaded_ = false;
};

}  // namespace orvl::test

#pragma once
// What the audio input leaves besides the sample recorder's take: the last
// seconds of input (the recall's history), the frames heard through until the
// next period adds them to the output, and the scope's latest frames. Written
// on the audio thread under the engine mutex, and read under it too (the
// recall copies the history in pieces, each under the mutex): the published
// counts alone would not keep the next period from overwriting a frame while
// it is read.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvl {

class InputTaps {
public:
    static constexpr int kThruFrames = 4096;
    static constexpr int kScopeFrames = 4096;

    // Not on the audio thread: the history of `frames` stereo frames, emptied
    // when its size changes (or it has none yet).
    void sizeHistory(std::uint64_t frames) {
        if (frames == historyFrames_ && !history_.empty())
            return;
        std::vector<float>(frames * 2, 0.0f).swap(history_);
        historyFrames_ = frames;
        historyWrite_.store(0, std::memory_order_release);
    }
    // Frames into the history, oldest overwritten (no right channel: the left twice).
    void writeHistory(float const* left, float const* right, int frames) {
        if (historyFrames_ == 0 || frames <= 0)
            return;
        std::uint64_t const pos = historyWrite_.load(std::memory_order_relaxed);
        std::uint64_t w = pos % historyFrames_;
        for (int f = 0; f < frames; ++f) {
            history_[2 * w] = left[f];
            history_[2 * w + 1] = right ? right[f] : left[f];
            if (++w == historyFrames_)
                w = 0;
        }
        historyWrite_.store(pos + static_cast<std::uint64_t>(frames), std::memory_order_release);
    }
    // Frames to hear through, as many as fit before the next period takes them.
    void addThru(float const* left, float const* right, int frames) {
        int const n = std::min(frames, kThruFrames - thruFrames_);
        std::copy(left, left + n, thruL_.begin() + thruFrames_);
        std::copy(right, right + n, thruR_.begin() + thruFrames_);
        thruFrames_ += n;
    }
    // The frames heard through added to a period's output (right may be null); emptied even by an empty period.
    void mixThru(float* left, float* right, int frames) {
        if (thruFrames_ > 0) {
            int const n = std::min(thruFrames_, frames);
            for (int f = 0; f < n; ++f) {
                left[f] += thruL_[static_cast<std::size_t>(f)];
                if (right)
                    right[f] += thruR_[static_cast<std::size_t>(f)];
            }
        }
        thruFrames_ = 0;
    }
    void writeScope(float const* left, float const* right, int frames) {
        int const n = std::min(frames, kScopeFrames);
        std::copy(left, left + n, scope_[0].begin());
        std::copy(right, right + n, scope_[1].begin());
        scopeCount_.store(n, std::memory_order_release);
    }

    std::uint64_t historyFrames() const { return historyFrames_; }
    std::uint64_t inputHistoryWritten() const { return historyWrite_.load(std::memory_order_acquire); }
    std::vector<float> const& inputHistory() const { return history_; }  // stereo frames
    int scopeFrames() const { return scopeCount_.load(std::memory_order_acquire); }
    float const* scope(int channel) const { return scope_[channel & 1].data(); }

private:
    std::vector<float> history_;
    std::uint64_t historyFrames_ = 0;
    std::atomic<std::uint64_t> historyWrite_{0};
    std::array<float, kThruFrames> thruL_{}, thruR_{};
    std::int32_t thruFrames_ = 0;
    std::array<std::array<float, kScopeFrames>, 2> scope_{};
    std::atomic<int> scopeCount_{0};
};

}  // namespace orvl

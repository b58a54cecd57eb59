#pragma once
// The tap of the mixed output that the Main screen's wave and spectrum read:
// a ring of mono samples that the audio thread fills a block at a time and
// the UI thread reads behind it without holding it up. The samples are
// relaxed atomics (plain moves on both processors), so reading a slot while a
// block overwrites it is no data race; the reader checks the written position
// again afterwards and drops the samples that may have been overwritten, so
// what it keeps is always what was written at those positions.

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace orvl {

class MixTapRing {
public:
    static constexpr std::size_t kSize = 8192;
    static constexpr std::uint64_t kMaxBlock = 256;  // the most one write adds

    // Audio thread: `frames` (at most kMaxBlock) samples, sample(i) the i-th of
    // the block, then the new written position.
    template <class Sample>
    void write(int frames, Sample&& sample) noexcept {
        assert(frames >= 0 && static_cast<std::uint64_t>(frames) <= kMaxBlock);
        std::uint64_t const at = written_.load(std::memory_order_relaxed);
        // A reader that sees one of the overwrites below also sees `at`
        // published (the reader's acquire fence pairs with this one).
        std::atomic_thread_fence(std::memory_order_release);
        for (int i = 0; i < frames; ++i)
            ring_[(at + static_cast<std::uint64_t>(i)) & kMask].store(sample(i), std::memory_order_relaxed);
        written_.store(at + static_cast<std::uint64_t>(frames), std::memory_order_release);
    }

    // The samples written so far; those below it can be read.
    std::uint64_t written() const noexcept { return written_.load(std::memory_order_acquire); }

    // The oldest position a read can keep while `written` is the newest: the
    // slots below it may be in the block being written.
    static std::uint64_t oldestKept(std::uint64_t written) noexcept {
        return written + kMaxBlock > kSize ? written + kMaxBlock - kSize : 0;
    }

    // Copies the samples at positions from .. from + count - 1 (all below a
    // written() the caller took before) into out. Returns the first of those
    // positions whose copy is the sample written there (from + count when
    // none): the ones before it may have been overwritten while they were read.
    std::uint64_t read(std::uint64_t from, float* out, std::size_t count) const noexcept {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = ring_[(from + i) & kMask].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        std::uint64_t const now = written_.load(std::memory_order_relaxed);
        return std::clamp(oldestKept(now), from, from + count);
    }

    // keep(position, sample) for each sample from `from` up to `end` (at most a
    // written() the caller took before), oldest first, read a piece at a time:
    // a reader that falls behind while it reads loses the samples overwritten
    // before their piece was read, never sees them.
    template <class Keep>
    void readEach(std::uint64_t from, std::uint64_t end, Keep&& keep) const {
        float piece[kMaxBlock];
        while (from < end) {
            std::size_t const n = static_cast<std::size_t>(std::min(end - from, kMaxBlock));
            for (std::uint64_t p = read(from, piece, n); p < from + n; ++p)
                keep(p, piece[p - from]);
            from += n;
        }
    }

private:
    static constexpr std::uint64_t kMask = kSize - 1;
    static_assert((kSize & kMask) == 0 && kMaxBlock < kSize);
    static_assert(std::atomic<float>::is_always_lock_free);

    std::array<std::atomic<float>, kSize> ring_{};
    std::atomic<std::uint64_t> written_{0};
};

}  // namespace orvl

#pragma once
// The work behind a screen on a thread of its own: its progress, a cancel
// the work may poll, the outcome with the reason it failed, and the join when
// the owner goes (after a cancel). The owner polls finished() on its ticks
// and joins before it reads what the work wrote; a new start waits for the
// previous run first.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace orvl {

class ScreenJob {
public:
    // What the work says when it ends. A throw is caught and logged: `threw`
    // is set and ok cleared, the reason left as the work wrote it.
    struct Outcome {
        bool ok = false;
        bool threw = false;
        std::string reason;
    };
    using Work = std::function<void(ScreenJob& job, Outcome& outcome)>;
    enum class Priority { background, inherited };

    ScreenJob() = default;
    // Cancels the work and waits for it.
    ~ScreenJob();
    ScreenJob(ScreenJob const&) = delete;
    ScreenJob& operator=(ScreenJob const&) = delete;

    // Starts the work after the previous run, its flags and outcome afresh
    // (throws std::system_error as std::thread does when no thread can start).
    void start(char const* label, Work work, Priority priority = Priority::background);
    bool started() const { return thread_.joinable(); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    void cancel() { cancel_.store(true, std::memory_order_release); }
    bool cancelled() const { return cancel_.load(std::memory_order_acquire); }
    std::atomic<float>& progress() { return progress_; }
    float progressNow() const { return progress_.load(std::memory_order_relaxed); }
    // Waits for the thread (nothing when none runs); the outcome is the work's from then on.
    Outcome& join();

private:
    void run(char const* label, Work const& work, Priority priority) noexcept;

    std::atomic<bool> finished_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<float> progress_{0.0f};
    Outcome outcome_;  // the thread's until it is joined
    std::thread thread_;
};

}  // namespace orvl

/*
 * Runs one piece of work on a thread and hands its outcome over through join(). The worker fills
 * outcome_ and then sets finished_, so the owner polls that flag and joins before reading.
 */
#include "screens/ScreenJob.h"

#include <utility>

#include "platform/ThreadPolicy.h"
#include "screens/DiskJob.h"

namespace orvl {

ScreenJob::~ScreenJob() {
    cancel();
    join();
}

void ScreenJob::start(char const* label, Work work, Priority priority) {
    // Joining first leaves no thread using the state reset below, and assigning over a joinable
    // std::thread would terminate the program.
    join();
    finished_.store(false, std::memory_order_relaxed);
    cancel_.store(false, std::memory_order_relaxed);
    progress_.store(0.0f, std::memory_order_relaxed);
    outcome_ = Outcome{};
    thread_ = std::thread([this, label, work = std::move(work), priority] { run(label, work, priority); });
}

void ScreenJob::run(char const* label, Work const& work, Priority priority) noexcept {
    if (priority == Priority::background)
        prio::background();
    bool const returned = workerGuard(label, [&] {
        if (work)
            work(*this, outcome_);
    });
    if (!returned) {
        outcome_.ok = false;
        outcome_.threw = true;
    }
    finished_.store(true, std::memory_order_release);
}

ScreenJob::Outcome& ScreenJob::join() {
    if (thread_.joinable())
        thread_.join();
    return outcome_;
}

}  // namespace orvl

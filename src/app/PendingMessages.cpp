#include "app/PendingMessages.h"

#include <algorithm>
#include <utility>

#include "platform/Log.h"

namespace orvl {

namespace {

void logUnshown(PendingMessages::Message const& m) {
    logLine("message not shown, too many waiting: %s: %s", m.title.c_str(), m.text.c_str());
}

}  // namespace

void PendingMessages::add(std::string title, std::string text, bool failure) {
    Message m{std::move(title), std::move(text), failure};
    if (queue_.size() < kBound && logged_ == 0) {
        queue_.push_back(std::move(m));
        return;
    }
    // Full: the last entry becomes the count of those only logged, itself the first of them.
    Message& last = queue_.back();
    if (logged_ == 0) {
        logUnshown(last);
        logged_ = 1;
    }
    logUnshown(m);
    ++logged_;
    last = Message{kMoreTitle, std::to_string(logged_) + " more messages are in the log.", last.failure || m.failure};
}

std::optional<PendingMessages::Message> PendingMessages::take() {
    if (queue_.empty())
        return std::nullopt;
    Message m = std::move(queue_.front());
    queue_.pop_front();
    if (queue_.empty())
        logged_ = 0;  // the count went with the last entry
    return m;
}

bool PendingMessages::holdsFailure() const {
    return std::any_of(queue_.begin(), queue_.end(), [](Message const& m) { return m.failure; });
}

}  // namespace orvl

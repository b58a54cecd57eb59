#pragma once
// The messages that came while a window was up, in the order they came: the
// frame shows the first once no window is open, one at a time. Bounded: past
// kBound the last entry says how many more went to the log instead.
// Main thread, under the UI lock.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace orvl {

class PendingMessages {
public:
    static constexpr std::size_t kBound = 6;
    static constexpr char const* kMoreTitle = "MESSAGES";

    struct Message {
        std::string title;
        std::string text;
        // It tells why a SHUT DOWN was or will be refused: a power-off waits until it was shown.
        bool failure = false;
    };

    void add(std::string title, std::string text, bool failure);
    // The first waiting message, taken out; none when nothing waits.
    std::optional<Message> take();
    bool empty() const { return queue_.empty(); }
    // A failure's reason still waits to be shown.
    bool holdsFailure() const;
    std::deque<Message> const& queued() const { return queue_; }

private:
    std::deque<Message> queue_;
    std::size_t logged_ = 0;  // counted into the last entry; 0 while it is a message of its own
};

}  // namespace orvl

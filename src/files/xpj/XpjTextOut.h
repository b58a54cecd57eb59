#pragma once
// The text of a project file handed on piece by piece while it is made, so
// that a save never holds the whole text (a large project's is over 100 MB).

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace orvl {

class XpjTextOut {
public:
    // Takes one piece; false when it cannot (errno then says why).
    using Taker = std::function<bool(std::string_view)>;
    static constexpr std::size_t kPiece = std::size_t{1} << 20;

    explicit XpjTextOut(Taker take) : take_(std::move(take)) { text_.reserve(kPiece + kPiece / 2); }
    XpjTextOut(XpjTextOut const&) = delete;
    XpjTextOut& operator=(XpjTextOut const&) = delete;

    // Where the text is appended.
    std::string& text() { return text_; }
    // Hands the text on once it holds a piece; cheap otherwise.
    void spill() {
        if (text_.size() >= kPiece)
            pass();
    }
    // Hands on the rest. False when any piece was not taken, with errno as
    // that failure left it; what came after it was dropped.
    bool finish() {
        pass();
        if (failed_)
            errno = cause_;
        return !failed_;
    }

private:
    void pass() {
        if (!failed_ && !text_.empty() && !take_(text_)) {
            failed_ = true;
            cause_ = errno;
        }
        text_.clear();
    }

    Taker take_;
    std::string text_;
    bool failed_ = false;
    int cause_ = 0;
};

// Makes a project file's text into the out, spilling as it goes.
using XpjTextMaker = std::function<void(XpjTextOut&)>;

}  // namespace orvl

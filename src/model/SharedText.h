#pragma once
// A text that every copy of the project shares (kept exchange-format records,
// the imported .xpj source). Immutable once made, so copies may be read from
// any thread; null stands for the empty text.

#include <atomic>
#include <string>
#include <string_view>

namespace orvl {

class SharedText {
public:
    SharedText() noexcept = default;
    SharedText(std::string_view text);  // empty text gives null
    // The same, taking the string's own buffer instead of copying a large
    // text (one with much spare room is copied to hold no more than it needs).
    static SharedText adopt(std::string&& text);
    SharedText(SharedText const& other) noexcept;
    SharedText(SharedText&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
    SharedText& operator=(SharedText const& other) noexcept;
    SharedText& operator=(SharedText&& other) noexcept;
    SharedText& operator=(std::string_view text);
    ~SharedText() { release(); }

    std::string const& str() const noexcept;
    bool empty() const noexcept { return rep_ == nullptr; }
    bool isNull() const noexcept { return rep_ == nullptr; }
    // Same shared text, or equal content; null counts as empty. Inline: the
    // undo diff asks this of every note, and nearly always both are null.
    bool operator==(SharedText const& other) const noexcept {
        return rep_ == other.rep_ || equalText(other);
    }

private:
    struct Rep {
        std::atomic<long> refs;
        std::string text;
    };
    void release() noexcept;
    bool equalText(SharedText const& other) const noexcept;
    // One pointer, not a std::shared_ptr: every note carries one of these and
    // the project is copied whole for undo and for the audio side.
    Rep* rep_ = nullptr;
};

}  // namespace orvl

/*
 * Keeps a text in one heap block with an atomic reference count, so copying costs the same
 * whatever the length. Assigning new text builds another block and leaves other holders on the old
 * one.
 */
#include "model/SharedText.h"

namespace orvl {

namespace {
std::string const kEmpty;
}

SharedText::SharedText(std::string_view text) {
    if (!text.empty())
        rep_ = new Rep{{1}, std::string(text)};
}

SharedText SharedText::adopt(std::string&& text) {
    // Spare room up to an eighth of the size is accepted: 800 characters keep their buffer with
    // 100 spare, not with 101.
    if (text.capacity() - text.size() > text.size() / 8)
        return SharedText(std::string_view(text));
    SharedText shared;
    if (!text.empty())
        shared.rep_ = new Rep{{1}, std::move(text)};
    return shared;
}

SharedText::SharedText(SharedText const& other) noexcept : rep_(other.rep_) {
    if (rep_)
        rep_->refs.fetch_add(1, std::memory_order_relaxed);
}

SharedText& SharedText::operator=(SharedText const& other) noexcept {
    // Counting up before release() keeps the block alive when both sides already share it,
    // self-assignment included.
    if (other.rep_)
        other.rep_->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    rep_ = other.rep_;
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
    if (this != &other) {
        release();
        rep_ = other.rep_;
        other.rep_ = nullptr;
    }
    return *this;
}

SharedText& SharedText::operator=(std::string_view text) {
    return *this = SharedText(text);
}

void SharedText::release() noexcept {
    // Whoever drops the last reference deletes; acquire-release makes the other threads' finished
    // reads come before that delete.
    if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete rep_;
    rep_ = nullptr;
}

std::string const& SharedText::str() const noexcept {
    return rep_ ? rep_->text : kEmpty;
}

bool SharedText::equalText(SharedText const& other) const noexcept {
    return str() == other.str();
}

}  // namespace orvl

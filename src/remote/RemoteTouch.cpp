#include "remote/RemoteTouch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

namespace orvl {
namespace {

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A signed whole number after blanks, saturating at the 32-bit range.
bool readInt(std::string const& s, std::size_t& at, std::int32_t& out) {
    while (at < s.size() && space(s[at]))
        ++at;
    bool negative = false;
    if (at < s.size() && (s[at] == '-' || s[at] == '+'))
        negative = s[at++] == '-';
    if (at >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at])))
        return false;
    std::int64_t v = 0;
    for (; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); ++at)
        v = std::min<std::int64_t>(v * 10 + (s[at] - '0'), std::int64_t{1} << 32);
    v = negative ? -v : v;
    out = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return true;
}

bool readUnsigned(std::string const& s, std::size_t& at, std::uint32_t& out) {
    while (at < s.size() && space(s[at]))
        ++at;
    if (at < s.size() && s[at] == '+')
        ++at;
    if (at >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at])))
        return false;
    std::uint64_t v = 0;
    for (; at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])); ++at)
        v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(s[at] - '0'), 0xFFFFFFFFull);
    out = static_cast<std::uint32_t>(v);
    return true;
}

void scroll(TouchState& state, int y, TouchTarget& target) {
    while (std::abs(y - state.anchorY) > 15) {
        int const step = y < state.anchorY ? 1 : -1;
        target.encoder(step);
        state.scrolled = true;
        state.anchorY -= 16 * step;
    }
}

void drag(TouchState& state, int y, TouchTarget& target) {
    int const turned = std::clamp(state.start + (state.y - y) / 2, 0, 127);
    if (turned != state.value) {
        target.knob(state.index, turned - state.value, turned);
        state.value = turned;
    }
}

}  // namespace

bool parseTouch(std::string const& text, TouchText& out) {
    std::size_t at = 0;
    while (at < text.size() && space(text[at]))
        ++at;
    std::size_t const b = at;
    while (at < text.size() && !space(text[at]) && at - b < 7)
        ++at;
    if (at == b)
        return false;
    TouchText t;
    t.word = text.substr(b, at - b);
    if (!readInt(text, at, t.x) || !readInt(text, at, t.y))
        return false;
    out = t;
    return true;
}

void applyTouch(TouchState& state, TouchText const& touch, TouchTarget& target) {
    int const y = std::clamp(touch.y, 0, kTouchHeight - 1);
    if (touch.word == "down") {
        state = TouchState{};
        int const x = std::clamp(touch.x, 0, kTouchWidth - 1);
        state.x = x;
        state.y = y;
        state.anchorY = y;
        int const column = x * 3 / kTouchWidth;
        if (touch.y <= 27) {
            state.mode = 1;
            state.index = column;
            target.softKey(column);
        } else if (touch.y > 187 && target.knobBand()) {
            state.mode = 2;
            state.index = column;
            state.start = std::clamp(target.knobStart(column), 0, 127);
            state.value = state.start;
        } else {
            state.mode = 3;
        }
        return;
    }
    if (state.mode == 0)
        return;
    if (touch.word == "up") {
        if (state.mode == 1) {
            target.softKeyUp(state.index);
        } else if (state.mode == 2) {
            drag(state, y, target);
        } else if (state.mode == 3) {
            if (std::abs(y - state.anchorY) <= 15 && !state.scrolled)
                target.tap(state.x, state.y);
            else if (std::abs(y - state.anchorY) > 15)
                scroll(state, y, target);
        }
        state.mode = 0;
        return;
    }
    if (state.mode == 2)
        drag(state, y, target);
    else if (state.mode == 3)
        scroll(state, y, target);
}

usbch::Config parseUsbMode(std::string const& text, usbch::Config current) {
    std::size_t at = 0;
    std::uint32_t v = 0;
    if (!readUnsigned(text, at, v))
        return current;
    current.chmask = v;
    if (!readUnsigned(text, at, v))
        return current;
    current.ssize = static_cast<std::int32_t>(std::min<std::uint32_t>(v, 0x7FFFFFFF));
    if (!readUnsigned(text, at, v))
        return current;
    current.reqNumber = v;
    return current;
}

}  // namespace orvl

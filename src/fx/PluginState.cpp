/*
 * Turns parameter values into a small text and back, and moves that text through the host's CLAP
 * streams. Saving builds the whole text before writing it. Loading collects the whole stream
 * before parsing, so words split between chunks are joined and a failing stream leaves the values
 * untouched. Parsing goes word by word, so spaces and line breaks separate equally well.
 */
#include "fx/PluginState.h"

#include <algorithm>
#include <charconv>

#include "fx/ValueText.h"

namespace orvl::fx {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The next word of the text; empty at its end.
std::string_view nextWord(std::string_view& text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    std::size_t j = i;
    while (j < text.size() && !isSpace(text[j]))
        ++j;
    std::string_view const word = text.substr(i, j - i);
    text.remove_prefix(j);
    return word;
}

bool readIndex(std::string_view word, std::uint64_t& out) {
    if (word.empty() || word.front() < '0' || word.front() > '9')
        return false;
    // The end check rejects words such as "12x", and a number too large for 64 bits fails through
    // the error code.
    auto const [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
}

// A decimal number filling the whole word; no "inf" or "nan".
bool readNumber(std::string_view word, double& out) {
    bool negative = false;
    // from_chars does not accept a leading plus, so the sign is taken off by hand. The digit or
    // dot required next also rejects a second sign.
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    if (word.empty() || !((word.front() >= '0' && word.front() <= '9') || word.front() == '.'))
        return false;
    double v = 0.0;
    auto const [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != word.data() + word.size())
        return false;
    out = negative ? -v : v;
    return true;
}

}  // namespace

std::string stateText(EffectDef const& def, std::vector<float> const& values) {
    std::string text = "ORVL1\n";
    std::size_t const count = std::min(def.params.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
        // A 20-digit index, a space, a nine-digit value with sign and exponent and the line break
        // stay well below 64 characters, so the conversions cannot run out of room.
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, i);
        *r.ptr++ = ' ';
        // Nine significant digits carry every float exactly ("%.9g").
        r = std::to_chars(r.ptr, buf + sizeof buf - 1, static_cast<double>(values[i]), std::chars_format::general, 9);
        *r.ptr++ = '\n';
        text.append(buf, r.ptr);
    }
    return text;
}

bool saveState(EffectDef const& def, std::vector<float> const& values, clap_ostream_t const* stream) {
    if (!stream || !stream->write)
        return false;
    std::string const text = stateText(def, values);
    std::size_t done = 0;
    while (done < text.size()) {
        std::int64_t const n = stream->write(stream, text.data() + done, text.size() - done);
        // A stream may take fewer bytes than offered, and the loop then sends the rest. Zero has
        // to count as failure, or the loop would never end.
        if (n < 1)
            return false;
        // Limits the count to what was offered; otherwise the remaining size could wrap around.
        done += std::min(static_cast<std::size_t>(n), text.size() - done);
    }
    return true;
}

bool applyStateText(EffectDef const& def, std::vector<float>& values, std::string_view text, bool& changed) {
    if (nextWord(text) != "ORVL1")
        return false;
    for (;;) {
        std::uint64_t index = 0;
        double value = 0.0;
        // The index word is consumed before the value word because || evaluates left to right. At
        // the end of the text the word is empty, which ends the loop too.
        if (!readIndex(nextWord(text), index) || !readNumber(nextWord(text), value))
            break;
        // Both words are already consumed, so skipping keeps the reading in step with the pairs.
        if (index >= def.params.size() || index >= values.size())
            continue;
        // Pairs take effect at once: in "0 5 1 x 2 3" parameter 0 is set, the reading stops at "x"
        // and parameter 2 keeps its value. For a repeated index the last pair wins.
        values[index] = clampValue(def.params[index], value);
        // Only ever set to true here, so the caller has to start it at false.
        changed = true;
    }
    return true;
}

bool loadState(EffectDef const& def, std::vector<float>& values, clap_istream_t const* stream, bool& changed) {
    if (!stream || !stream->read)
        return false;
    std::string text;
    char chunk[512];
    for (;;) {
        std::int64_t const n = stream->read(stream, chunk, sizeof chunk);
        if (n == 0)
            break;
        // A stream that claims more than it was given room for is as broken as one that fails.
        if (n < 0 || n > static_cast<std::int64_t>(sizeof chunk))
            return false;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return applyStateText(def, values, text, changed);
}

}  // namespace orvl::fx

/*
 * Appends compact JSON to a caller's string, byte for byte in the form the nlohmann library
 * prints. Each value goes through separate(), which places commas with the help of frames_, the
 * stack of open containers, and afterKey_, which says that a key is waiting for its value.
 * Strings, floating-point numbers and embedded trees use the library's own printing code.
 * CompactCheck works the other way round: it decides whether existing text already has that form,
 * so that callers can copy it with verbatim instead of parsing and printing it.
 */
#include "files/ProjectJsonText.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "files/JsonScan.h"
#include "files/ProjectJson.h"

namespace orvl {

using Json = nlohmann::json;

// The printer and number formatting below are the library's internals (its
// detail namespace), as they are in 3.11.
static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3 && NLOHMANN_JSON_VERSION_MINOR >= 11,
              "JsonText uses nlohmann::detail as of nlohmann-json 3.11");

// The library's own printer for strings and embedded values, writing into the
// same text (the library keeps it in its detail namespace).
struct JsonText::Strings {
    // The printer appends to the same string as the writer, so their output stays in order. With
    // the replace handler, invalid UTF-8 turns into the replacement character instead of throwing.
    explicit Strings(std::string& out)
        : printer(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace) {}
    nlohmann::detail::serializer<Json> printer;
};

// The string is not copied: writer and printer both append to out, so it must outlive this object.
JsonText::JsonText(std::string& out, NonFinite nonFinite)
    : out_(out), nonFinite_(nonFinite), strings_(std::make_unique<Strings>(out)) {
    frames_.reserve(16);
}

JsonText::~JsonText() = default;

// Called before every value. Right after a key it only clears the flag, as key() has dealt with
// the comma. In an array the first value finds count 0 and gets no comma, the second finds 1 and
// gets one. At the top level nothing is added.
void JsonText::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!frames_.empty()) {
        assert(!frames_.back().object && "a member needs its key first");
        if (frames_.back().count++ > 0)
            out_ += ',';
    }
}

JsonText& JsonText::beginObject() {
    separate();
    out_ += '{';
    frames_.push_back({true, 0, nullptr});
    return *this;
}

JsonText& JsonText::endObject() {
    assert(!frames_.empty() && frames_.back().object && !afterKey_);
    frames_.pop_back();
    out_ += '}';
    // Commas depend on the counts in frames_ and not on the last character written, so spill_ may
    // take the text away between objects. The size is tested only here: a long array of plain
    // numbers can grow past kSpillBytes until an object closes.
    if (spill_ && out_.size() >= kSpillBytes)
        spill_(out_);
    return *this;
}

JsonText& JsonText::beginArray() {
    separate();
    out_ += '[';
    frames_.push_back({false, 0, nullptr});
    return *this;
}

JsonText& JsonText::endArray() {
    assert(!frames_.empty() && !frames_.back().object);
    frames_.pop_back();
    out_ += ']';
    return *this;
}

JsonText& JsonText::key(char const* name) {
    assert(!frames_.empty() && frames_.back().object && !afterKey_);
    Frame& f = frames_.back();
    assert((!f.lastKey || std::strcmp(f.lastKey, name) < 0) && "keys must ascend");
    if (f.count++ > 0)
        out_ += ',';
    // Only the pointer is kept for the order check, so the name must stay valid until the object's
    // next key; string literals do.
    f.lastKey = name;
    out_ += '"';
    out_ += name;  // keys are the program's own ASCII names
    out_ += "\":";
    afterKey_ = true;
    return *this;
}

JsonText& JsonText::value(bool v) {
    separate();
    out_ += v ? "true" : "false";
    return *this;
}

JsonText& JsonText::integer(std::int64_t v) {
    separate();
    // The longest 64-bit number takes 20 characters, sign included, so the conversion cannot run
    // out of room and its error code is not read.
    char buf[24];
    auto const r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
    return *this;
}

JsonText& JsonText::whole(std::uint64_t v) {
    separate();
    char buf[24];
    auto const r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
    return *this;
}

JsonText& JsonText::value(double v) {
    separate();
    // JSON has no NaN or infinity, and the library's to_chars accepts finite values only, so these
    // are caught first.
    if (!std::isfinite(v)) {
        out_ += nonFinite_ == NonFinite::Zero ? "0.0" : "null";
        return *this;
    }
    // The library's shortest form that reads back exactly, with ".0" after whole numbers.
    std::array<char, 64> buf;
    char const* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), v);
    out_.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
    return *this;
}

JsonText& JsonText::value(std::string_view v) {
    separate();
    // The arguments ask for no indentation and no ASCII-only escaping, so accented letters stay as
    // UTF-8.
    strings_->printer.dump(Json(v), false, false, 0);
    return *this;
}

// Nothing is checked here. The caller must pass exactly one complete JSON value, as writeExtra
// does after isCompactJsonObject.
JsonText& JsonText::verbatim(std::string_view text) {
    separate();
    out_.append(text);
    return *this;
}

JsonText& JsonText::null() {
    separate();
    out_ += "null";
    return *this;
}

namespace {

// A strict reader of the library's compact form; any doubt answers false.
class CompactCheck {
public:
    // p_ moves along as text is accepted and is not set back on failure, so one object answers one
    // question.
    CompactCheck(std::string_view text, int maxDepth)
        : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

    // The text must end with the object: a single trailing space makes the answer false.
    bool wholeObject() { return p_ != end_ && *p_ == '{' && value(0) && p_ == end_; }
    // The end of the one value at the start, or null.
    char const* valueEnd() { return value(0) ? p_ : nullptr; }

private:
    // Depth counts the open containers, the outermost being 1. With maxDepth 2, {"a":[1]} passes
    // and {"a":[[1]]} fails at its third level. The limit also bounds the recursion.
    bool value(int depth) {
        if (p_ == end_)
            return false;
        switch (*p_) {
            case '{': return object(depth + 1);
            case '[': return array(depth + 1);
            case '"': return string(nullptr);
            case 't': return word("true");
            case 'f': return word("false");
            case 'n': return word("null");
            default: return number();
        }
    }

    bool word(std::string_view w) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0)
            return false;
        p_ += w.size();
        return true;
    }

    bool object(int depth) {
        if (depth > maxDepth_)
            return false;
        ++p_;
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string_view last;
        for (bool first = true;; first = false) {
            std::string_view key;
            if (p_ == end_ || *p_ != '"' || !string(&key))
                return false;
            // The library keeps members in a map: keys ascend, each once.
            if (!first && !(last < key))
                return false;
            last = key;
            // No spaces are skipped, so {"a": 1} fails when the value is read. After a comma the
            // loop insists on another key, which rules out {"a":1,}.
            if (p_ == end_ || *p_++ != ':' || !value(depth) || p_ == end_)
                return false;
            char const c = *p_++;
            if (c == '}')
                return true;
            if (c != ',')
                return false;
        }
    }

    bool array(int depth) {
        if (depth > maxDepth_)
            return false;
        ++p_;
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            if (!value(depth) || p_ == end_)
                return false;
            char const c = *p_++;
            if (c == ']')
                return true;
            if (c != ',')
                return false;
        }
    }

    // A string as the library escapes it. `key` (when given) receives the
    // raw bytes, which must then hold no escape so that they compare as the
    // decoded key does.
    bool string(std::string_view* key) {
        char const* const start = ++p_;
        while (p_ != end_) {
            auto const c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                if (key)
                    *key = std::string_view(start, static_cast<std::size_t>(p_ - start));
                ++p_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                // A key with an escape is refused even where the library would print it so. For
                // writeExtra that costs only the slower path.
                if (key || !escape())
                    return false;
            } else if (c < 0x80) {
                ++p_;
            } else if (!jsonread::skipUtf8(p_, end_)) {
                return false;
            }
        }
        return false;
    }

    bool escape() {
        if (end_ - p_ < 2)
            return false;
        // Accepts just the escapes the library produces. "\/" is valid JSON, but the library
        // prints a plain slash, so it is refused.
        switch (p_[1]) {
            case '"':
            case '\\':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't': p_ += 2; return true;
            case 'u': break;
            default: return false;
        }
        // Only control characters without a short form print as \u00xx.
        if (end_ - p_ < 6 || p_[2] != '0' || p_[3] != '0')
            return false;
        auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1; };
        int const hi = hex(p_[4]);
        int const lo = hex(p_[5]);
        if (hi < 0 || hi > 1 || lo < 0)
            return false;
        int const code = hi * 16 + lo;
        if (code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C || code == 0x0D)
            return false;
        p_ += 6;
        return true;
    }

    bool number() {
        char const* const start = p_;
        bool whole = false;
        if (!jsonread::skipNumber(p_, end_, whole))
            return false;
        if (whole) {
            // Integers print as read, but for -0 (read as 0) and those too
            // large for 64 bits (read as floating point).
            return jsonread::readWhole(start, p_, [](auto v) { return std::is_unsigned_v<decltype(v)> || v != 0; });
        }
        // A floating-point number prints in the library's shortest form: the
        // text must be that form of the value it reads as.
        return printsAsRead(std::string_view(start, static_cast<std::size_t>(p_ - start)));
    }

    static bool printsAsRead(std::string_view text) {
        // Kept records repeat a few values (0.0, 0.5, a velocity) a hundred
        // thousand times: the last answers are kept by their text.
        struct Answer {
            std::array<char, 24> text{};
            std::uint8_t size = 0;
            bool prints = false;
        };
        thread_local std::array<Answer, 64> answers;
        // The length seeds the hash, so "0.5" goes 3, 141, 4417, 136980 and lands in slot 20 of
        // 64. Texts sharing a slot overwrite each other, which costs time but not correctness, as
        // the stored text is compared in full.
        std::size_t slot = text.size();
        for (char c : text)
            slot = slot * 31 + static_cast<unsigned char>(c);
        Answer& a = answers[slot % answers.size()];
        // Texts over 24 characters do not fit an entry and are worked out each time.
        bool const keep = text.size() <= a.text.size();
        if (keep && a.size == text.size() && std::memcmp(a.text.data(), text.data(), text.size()) == 0)
            return a.prints;
        double v = 0;
        if (!jsonread::readFinite(text.data(), text.data() + text.size(), v))
            return false;
        std::array<char, 64> buf;
        char const* const e = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), v);
        // "0.50" reads as 0.5 and prints as "0.5", so it is refused although the value is the
        // same.
        bool const prints = std::string_view(buf.data(), static_cast<std::size_t>(e - buf.data())) == text;
        if (keep) {
            std::memcpy(a.text.data(), text.data(), text.size());
            a.size = static_cast<std::uint8_t>(text.size());
            a.prints = prints;
        }
        return prints;
    }

    char const* p_;
    char const* const end_;
    int const maxDepth_;
};

bool holdsNonFinite(Json const& value) {
    // An explicit stack of pointers replaces recursion, so a deeply nested value cannot exhaust
    // the call stack, and nothing is copied.
    std::vector<Json const*> stack{&value};
    while (!stack.empty()) {
        Json const* v = stack.back();
        stack.pop_back();
        if (v->is_number_float() && !std::isfinite(v->get_ref<Json::number_float_t const&>()))
            return true;
        if (v->is_structured())
            for (Json const& child : *v)
                stack.push_back(&child);
    }
    return false;
}

}  // namespace

bool isCompactJsonObject(std::string_view text, int maxDepth) {
    return CompactCheck(text, maxDepth).wholeObject();
}

// Unlike isCompactJsonObject, this takes a value of any kind and allows text after it: for 12,3
// the result points at the comma. Null means that no compact value stands at the start.
char const* compactJsonValueEnd(std::string_view text, int maxDepth) {
    return CompactCheck(text, maxDepth).valueEnd();
}

JsonText& JsonText::json(Json const& v) {
    separate();
    // The copy is made only when a number has to change, and the caller's value stays as it was.
    // In Null mode the library's printer writes null by itself.
    if (nonFinite_ == NonFinite::Zero && holdsNonFinite(v)) {
        Json zeroed = v;
        zeroNonFinite(zeroed);
        strings_->printer.dump(zeroed, false, false, 0);
    } else {
        strings_->printer.dump(v, false, false, 0);
    }
    return *this;
}

}  // namespace orvl

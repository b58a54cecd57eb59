#include "files/ProjectJsonText.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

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
    explicit Strings(std::string& out)
        : printer(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace) {}
    nlohmann::detail::serializer<Json> printer;
};

JsonText::JsonText(std::string& out, NonFinite nonFinite)
    : out_(out), nonFinite_(nonFinite), strings_(std::make_unique<Strings>(out)) {
    frames_.reserve(16);
}

JsonText::~JsonText() = default;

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
    strings_->printer.dump(Json(v), false, false, 0);
    return *this;
}

JsonText& JsonText::null() {
    separate();
    out_ += "null";
    return *this;
}

namespace {

bool holdsNonFinite(Json const& value) {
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

JsonText& JsonText::json(Json const& v) {
    separate();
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

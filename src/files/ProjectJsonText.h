#pragma once
// Prints the program's JSON documents straight from the model, in the JSON
// library's compact form (keys in byte order, the library's own number and
// string printing, invalid UTF-8 replaced), without building a value tree:
// a large project then saves several times faster. Writers give the keys of
// each object in ascending byte order; the printer checks that they do.

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/SharedList.h"

namespace orvl {

class JsonText {
public:
    // How a number that is not finite prints: as 0.0 (stored documents) or as
    // null (the library's own printing, used by the compare text).
    enum class NonFinite { Zero, Null };

    JsonText(std::string& out, NonFinite nonFinite);
    ~JsonText();
    JsonText(JsonText const&) = delete;
    JsonText& operator=(JsonText const&) = delete;

    JsonText& beginObject();
    JsonText& endObject();
    JsonText& beginArray();
    JsonText& endArray();
    // The key of the next member; keys of one object must ascend.
    JsonText& key(char const* name);

    JsonText& value(bool v);
    JsonText& value(double v);
    JsonText& value(float v) { return value(static_cast<double>(v)); }
    JsonText& value(std::string_view v);
    JsonText& value(char const* v) { return value(std::string_view(v)); }
    JsonText& value(std::string const& v) { return value(std::string_view(v)); }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonText& value(T v) {
        if constexpr (std::is_signed_v<T>)
            return integer(static_cast<std::int64_t>(v));
        else
            return whole(static_cast<std::uint64_t>(v));
    }
    JsonText& null();
    // A value tree printed in place (non-finite numbers as chosen above).
    JsonText& json(nlohmann::json const& v);
    // A value whose text is already in this printer's compact form, copied as it is.
    JsonText& verbatim(std::string_view text);

    template <class T>
    JsonText& member(char const* name, T const& v) {
        key(name);
        return value(v);
    }
    template <class T, std::size_t N>
    JsonText& array(std::array<T, N> const& values) {
        beginArray();
        for (T const& v : values)
            value(v);
        return endArray();
    }
    template <class T>
    JsonText& array(std::vector<T> const& values) {
        beginArray();
        for (T const& v : values)
            value(v);
        return endArray();
    }
    template <class T>
    JsonText& array(SharedList<T> const& values) {
        beginArray();
        for (T const& v : values)
            value(v);
        return endArray();
    }

    NonFinite nonFinite() const { return nonFinite_; }

    // Called with the text whenever an object ends and the text holds
    // kSpillBytes or more, to take it away (the text may be emptied).
    void spillTo(std::function<void(std::string&)> spill) { spill_ = std::move(spill); }
    static constexpr std::size_t kSpillBytes = std::size_t{1} << 20;

private:
    struct Frame {
        bool object;
        int count;
        char const* lastKey;
    };
    void separate();
    JsonText& integer(std::int64_t v);
    JsonText& whole(std::uint64_t v);

    std::string& out_;
    NonFinite nonFinite_;
    std::vector<Frame> frames_;
    bool afterKey_ = false;
    struct Strings;
    std::unique_ptr<Strings> strings_;
    std::function<void(std::string&)> spill_;
};

// True when `text` is one JSON object, nested at most `maxDepth` deep, exactly
// as the JSON library would print it compactly after reading it (keys in byte
// order, each once; its number and string forms; no white space), so that it
// can be copied into a document without a parse. False means "not known":
// texts with escaped keys or unusual number forms take the slow road.
bool isCompactJsonObject(std::string_view text, int maxDepth);
// The end of the value (of any kind) at the start of `text` when it stands
// in that form, nested at most `maxDepth` deep; else null.
char const* compactJsonValueEnd(std::string_view text, int maxDepth);

// Prints what `write` gives with non-finite numbers as null, and reads it back
// as a value tree: the value forms of the section writers.
template <class F>
nlohmann::json jsonOf(F&& write) {
    std::string text;
    {
        JsonText w(text, JsonText::NonFinite::Null);
        write(w);
    }
    return nlohmann::json::parse(text);
}

}  // namespace orvl

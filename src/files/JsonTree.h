#pragma once
// The reader's own JSON parser: a document's values parsed into one flat array
// of small nodes that point into the text (strings with escapes are decoded
// aside), read by the document readers and then dropped. It follows the JSON
// library's reading exactly: the same grammar, UTF-8 rules and number kinds,
// duplicate keys (the last one counts), objects walked in key order.
//
// The project document keeps its three long lists ("samples", "programs",
// "sequences") unparsed at first: each record is parsed when it is read and
// dropped after it, so a read needs memory for the project it builds and one
// record, not for a value tree of the whole text.

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace orvl::jsonread {

class JsonDoc;

// A text that is not JSON; what() is the message after "json: ".
struct JsonSyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Json {
public:
    enum class Kind : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBool() const { return kind_ == Kind::Bool; }
    // Integer holds a negative whole number, Unsigned one of zero and above.
    bool isInteger() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned; }
    bool isUnsigned() const { return kind_ == Kind::Unsigned; }
    bool isFloat() const { return kind_ == Kind::Float; }
    bool isNumber() const { return isInteger() || isFloat(); }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }
    bool isStructured() const { return isArray() || isObject(); }
    // An object whose keys ascend, each once (as the program writes them).
    bool ascending() const { return ascending_; }
    // The library's name of the kind ("null", "boolean", "number", ...).
    char const* typeName() const;

    bool boolValue() const { return v_.b; }
    std::int64_t intValue() const { return v_.i; }
    std::uint64_t unsignedValue() const { return v_.u; }
    double floatValue() const { return v_.f; }
    std::string_view str() const { return {v_.s, len_}; }
    // The member's key, empty for an element of an array.
    std::string_view key() const { return {key_, keyLen_}; }
    // The value's own text (containers and strings; as it stands in the
    // document), empty for a value taken from a library value.
    std::string_view text() const { return {span_, bytes_}; }
    // The library value a container was taken from (JsonDoc::adopt), else null.
    nlohmann::json const* library() const {
        return isStructured() && !span_ ? static_cast<nlohmann::json const*>(v_.lib) : nullptr;
    }

    // Elements of an array, members of an object (duplicates counted), 0 for
    // null, 1 for any other value: the library's size().
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Element i of an array (i below size()).
    Json const& operator[](std::size_t i) const;
    // The last member with that key, or null; the object must be parsed.
    Json const* member(std::string_view key) const;

    // Elements of a parsed array, in order.
    class Iterator {
    public:
        explicit Iterator(Json const* at) : at_(at) {}
        Json const& operator*() const { return *at_; }
        Json const* operator->() const { return at_; }
        Iterator& operator++() {
            at_ += at_->nodes_;
            return *this;
        }
        bool operator==(Iterator const& o) const { return at_ == o.at_; }

    private:
        Json const* at_;
    };
    Iterator begin() const { return Iterator(this + 1); }
    Iterator end() const { return Iterator(this + nodes_); }

    // An object's members in the library's order: by key, each key once with
    // its last value.
    std::vector<Json const*> sortedMembers() const;

    // A list left unparsed (see JsonDoc::parseProject), which walks through
    // forEach, or a container below an outline's levels (JsonDoc::parseOutline),
    // known by its text and size alone.
    bool deferred() const { return deferred_; }
    // Whether a walk reached the end of a deferred list, so all of it was checked.
    bool walked() const { return walked_; }
    void markWalked() const { walked_ = true; }

private:
    friend class JsonDoc;
    friend class Parser;

    union {
        double f;
        std::int64_t i;
        std::uint64_t u;
        bool b;
        char const* s;
        void const* lib;
        std::uint32_t const* index;
    } v_{};
    char const* key_ = nullptr;
    char const* span_ = nullptr;
    std::uint32_t keyLen_ = 0;
    std::uint32_t len_ = 0;    // string bytes; array elements or object members
    std::uint32_t nodes_ = 1;  // nodes of this value and all below it
    std::uint32_t bytes_ = 0;  // length of text()
    Kind kind_ = Kind::Null;
    bool deferred_ = false;
    bool ascending_ = false;  // an object whose keys ascend, each once
    bool indexed_ = false;    // ascending with v_.index: its members' offsets from here
    mutable bool walked_ = false;
    mutable std::uint32_t hint_ = 1;  // where the last look-up in an ascending object stopped
};

// Owns a parse: the nodes and the strings decoded from escapes. The text must
// outlive it.
class JsonDoc {
public:
    JsonDoc() = default;
    // Parses `text` whole; throws JsonSyntaxError.
    explicit JsonDoc(std::string_view text) { parse(text); }
    JsonDoc(JsonDoc const&) = delete;
    JsonDoc& operator=(JsonDoc const&) = delete;

    // One JSON text, nothing but white space around it. Throws JsonSyntaxError.
    Json const& parse(std::string_view text);
    // As parse, with the named members of the root object (when it is one)
    // left as deferred lists: checked for balance only, parsed record by
    // record through forEachDeferred.
    Json const& parseProject(std::string_view text, std::span<char const* const> deferredKeys);
    // Parses one value from `first`, reading no further than `last`, and
    // returns where it ended; `origin` (the document's start) gives line and
    // column in messages.
    char const* parseValue(char const* origin, char const* first, char const* last);
    // As parse, checking the whole text, but with nodes only for the values
    // down to `levels` (the root is level 1): each container below them is
    // one deferred node with its text and size. Nesting deeper than
    // `maxDepth` (0: any) fails.
    Json const& parseOutline(std::string_view text, std::uint32_t levels, std::uint32_t maxDepth);

    Json const& root() const { return nodes_.front(); }
    operator Json const&() const { return root(); }

    // The nodes of a value built in code by the JSON library (numbers that are
    // not finite included); `value` must outlive the document.
    Json const& adopt(nlohmann::json const& value);

    // Checks that `text` is JSON without building anything; throws JsonSyntaxError.
    static void validate(std::string_view text);
    // Checks one deferred list whole.
    static void validate(Json const& deferred);
    // Checks one value from `first` (white space before it skipped), reading
    // no further than `last`, and returns where it ended; nesting deeper than
    // `maxDepth` (0: any) fails. `origin` as for parseValue.
    static char const* skipValue(char const* origin, char const* first, char const* last, std::uint32_t maxDepth);

    // Calls f(element) for each element of a deferred list, each parsed into
    // `scratch` (emptied each time); f returns false to stop. Throws
    // JsonSyntaxError at the first element that does not parse.
    template <class F>
    static void forEachDeferred(Json const& list, JsonDoc& scratch, F&& f);

private:
    friend class Parser;
    // The first element's start (null for an empty list), the next one's
    // after an element ended at `after`.
    static char const* firstElement(Json const& list);
    static char const* nextElement(Json const& list, char const* after);
    static char const* listEnd(Json const& list);
    static char const* listOrigin(Json const& list);

    // Finishes a parse: large ascending objects get their member index.
    void linkIndexes();

    std::vector<Json> nodes_;
    std::deque<std::string> decoded_;
    // Member offsets of the indexed objects, and where each object's run starts.
    std::vector<std::uint32_t> index_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> indexed_;
};

template <class F>
void JsonDoc::forEachDeferred(Json const& list, JsonDoc& scratch, F&& f) {
    for (char const* at = firstElement(list); at;) {
        char const* const end = scratch.parseValue(listOrigin(list), at, listEnd(list));
        if (!f(scratch.root()))
            return;
        at = nextElement(list, end);
    }
}

}  // namespace orvl::jsonread

#pragma once
// Clip events read and written as text, without a value tree for each: the
// bulk of a large maker project. Only texts in the printer's compact form
// are read here (checked first, so they are known JSON with each key once,
// in order); every other text takes the value tree as before. The readers
// follow the tree's typed readers (jsonInt, jsonNumber, jsonBool) exactly.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/Sequence.h"

namespace orvl {

// One scalar member of a compact text.
struct XpjScalar {
    enum class Kind : std::uint8_t { None, Bool, Integer, Unsigned, Float, Other };
    Kind kind = Kind::None;  // None: the member is not there
    bool b = false;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double f = 0.0;
    std::string_view text;  // the value as it stands

    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Unsigned || kind == Kind::Float; }
    static XpjScalar of(std::string_view text);
};

// The members of an object in compact form (none for any other value).
class XpjCompactObject {
public:
    explicit XpjCompactObject(std::string_view text);
    // The same, and the object under `key` read into `inner` on the way, so
    // that its text is walked once (inner as made of that member's text).
    XpjCompactObject(std::string_view text, std::string_view key, XpjCompactObject& inner);
    bool isObject() const { return object_; }
    // False for an object of more members than this reader holds: its
    // readers must take the value tree.
    bool readable() const { return !tooLarge_; }
    // The member's value text, empty when absent.
    std::string_view member(std::string_view key) const;
    XpjScalar scalar(std::string_view key) const { return XpjScalar::of(member(key)); }
    // As the tree's readers.
    std::int32_t integer(std::string_view key, std::int32_t fallback) const;
    double number(std::string_view key, double fallback) const;
    bool boolean(std::string_view key, bool fallback) const;

private:
    // Reads the object at `p`; where it ended, or null when it stopped short.
    char const* read(char const* p, char const* end, std::string_view key, XpjCompactObject* inner);

    struct Member {
        std::string_view key;
        std::string_view value;
    };
    // Records hold a few dozen members; a larger one is taken as no object
    // (its readers fall back to the value tree's).
    static constexpr std::size_t kMost = 64;
    std::array<Member, kMost> members_;
    std::size_t count_ = 0;
    bool object_ = false;
    bool tooLarge_ = false;
};

// The events of a clip as the export writes them when its template is an
// object: the template's text printed once, with the members the export
// sets as slots filled per note.
class XpjNoteStencil {
public:
    // Empty (usable() false) when the template takes the value tree.
    explicit XpjNoteStencil(nlohmann::json const& noteTemplate);
    bool usable() const { return usable_; }
    // Appends the note as the export's value tree for a note without a kept
    // record would print.
    void write(std::string& out, NoteEvent const& m, std::vector<int> const& padNote, bool pitched) const;

    enum Slot : std::uint8_t {
        kTime, kNote, kVelocity, kLength, kActive15, kValue15, kActive0, kValue0, kActive2, kValue2,
        kActive7, kValue7, kActive8, kValue8, kProbability, kRatchet, kSelectedModifier, kSlots
    };

private:
    struct Form {
        std::vector<std::string> literals;  // one more than slots
        std::vector<Slot> slots;
    };
    static bool build(nlohmann::json const& noteTemplate, bool selectedModifier, Form& form);
    Form plain_;
    Form withModifier_;  // the template's selected modifier replaced
    bool usable_ = false;
};

// True when the export would write the note's kept record as it stands: a
// record in compact form whose members all match the note. `note` is the
// record's "note" object.
bool xpjNoteRecordUnchanged(XpjCompactObject const& record, XpjCompactObject const& note, NoteEvent const& m,
                            std::vector<int> const& padNote, bool pitched);

// What a pad's note gives on a drum track (the lowest pad of a note wins).
std::int64_t xpjPadOfNote(std::vector<int> const& table, std::int64_t note);

// Nearest whole number within [lo, hi]; NaN gives lo.
std::int64_t xpjRoundedClamp(double v, std::int64_t lo, std::int64_t hi);

// A double printed as the project file prints it (not finite: 0.0).
void appendXpjDouble(std::string& out, double v);

}  // namespace orvl

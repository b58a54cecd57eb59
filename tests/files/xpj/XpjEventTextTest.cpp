/*
 * Checks that XpjCompactObject gives the same answers whether a record's note is picked up while
 * the record is read or read afterwards from its own text. Each record is read both ways, and the
 * two results are compared on kind, readability and a list of keys. The two-step reading is the
 * yardstick.
 */
#include "files/xpj/XpjEventText.h"

#include <gtest/gtest.h>

#include <string>

namespace orvl {
namespace {

// Numbering from 1000 keeps the keys at four digits for n up to 9000, so their text order is their
// number order: manyMembers(2) gives {"k1000":0,"k1001":1}.
std::string manyMembers(int n) {
    std::string s = "{";
    for (int i = 0; i < n; ++i)
        s += (i ? ",\"k" : "\"k") + std::to_string(1000 + i) + "\":" + std::to_string(i);
    return s + "}";
}

// Records in compact form (keys in order, each once). A record read with its
// note on the way gives the members, and the note,
// that reading the record and then its note's text gives.
TEST(XpjCompactObject, ANoteReadOnTheWayIsTheNoteReadFromItsText) {
    std::string const records[] = {
        R"({"channel":0,"note":{"length":96,"note":36,"velocity":0.5},"time":10,"type":3})",
        R"({"note":{"a":"}\"{","b":[{"c":"]"},[]],"d":{}},"time":1,"type":3})",
        R"({"note":{},"type":3})",
        R"({"note":5,"type":3})",
        R"({"note":[1,{"x":2}],"type":3})",
        R"({"automation":{"note":256,"value":0.5},"time":0,"type":1})",
        R"({"aa":{"note":{"z":1}},"type":3})",
        R"("not an object")",
        "{\"note\":" + manyMembers(64) + ",\"type\":3}",
        "{\"note\":" + manyMembers(65) + ",\"type\":3}",
        manyMembers(65),
    };
    // k1063 is the last key of a 64-member object, and k1064 appears once there are 65.
    char const* const keys[] = {"channel", "note", "time", "type", "automation", "aa", "a", "b", "d",
                                "length", "velocity", "x", "z", "k1000", "k1063", "k1064"};
    for (std::string const& text : records) {
        SCOPED_TRACE(text.substr(0, 100));
        XpjCompactObject const plain(text);
        XpjCompactObject const plainNote(plain.member("note"));
        // Starts from empty text and is filled by the constructor of record on the next line, so
        // it has to exist first.
        XpjCompactObject note("");
        XpjCompactObject const record(text, "note", note);
        EXPECT_EQ(record.isObject(), plain.isObject());
        EXPECT_EQ(record.readable(), plain.readable());
        if (!plain.readable())
            continue;
        EXPECT_EQ(note.isObject(), plainNote.isObject());
        EXPECT_EQ(note.readable(), plainNote.readable());
        for (char const* key : keys) {
            EXPECT_EQ(record.member(key), plain.member(key)) << key;
            if (plainNote.readable()) {
                EXPECT_EQ(note.member(key), plainNote.member(key)) << key;
            }
        }
    }
}

}  // namespace
}  // namespace orvl

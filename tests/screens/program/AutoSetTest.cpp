/*
 * Checks how samples are turned into keygroups by their names. autoSetNote splits a name into a
 * prefix and a note, autoSetGroups gathers a project's samples by prefix, and autoSetKeygroups
 * spreads one group's notes over the keyboard. The tests take these steps one at a time from
 * tables; the last builds its groups by hand, so it does not depend on the name parsing.
 */
#include "screens/program/AutoSet.h"

#include <gtest/gtest.h>

namespace orvl {
namespace {

// Ids come from newId in the order of the names, which lets the group cases count on 1, 2, 3 and
// so on.
Project projectOf(std::vector<std::string> const& names) {
    Project p;
    for (auto const& n : names) {
        Sample& s = p.samples.emplace_back();
        s.id = p.newId();
        s.name = n;
    }
    return p;
}

TEST(AutoSetNote, ReadsNoteNamesAndNumbersFromTheEnd) {
    struct Case {
        char const* name;
        int note;  // -1: skipped
        char const* prefix;
    };
    // A note name gives (octave + 2) * 12 plus its semitone: C3 is 60, E-1 is 12 + 4 = 16, G8 is
    // 120 + 7 = 127. G9 would be 139, so only its digit is read, as note 9, and the G stays in the
    // prefix. Blanks, dots, underscores and dashes between prefix and note are dropped.
    Case const cases[] = {
        {"Piano C3", 60, "Piano"},     {"Piano E3", 64, "Piano"},       {"Piano D#3", 63, "Piano"},
        {"Piano Eb3", 63, "Piano"},    {"Bass E-1", 16, "Bass"},        {"Bass C-2", 0, "Bass"},
        {"Piano-C3", 60, "Piano"},     {"Piano b3", 71, "Piano"},       {"Piano Bb3", 70, "Piano"},
        {"Piano G8", 127, "Piano"},    {"Kick 36", 36, "Kick"},         {"kick_38", 38, "kick"},
        {"KICK-40", 40, "KICK"},       {"Pad 127", 127, "Pad"},         {"Str . _-0", 0, "Str"},
        // No note name: the letter is inside a word, or the note is past 127 or below 0.
        {"PianoC3", 3, "PianoC"},      {"Piano G9", 9, "Piano G"},      {"Piano C-3", 3, "Piano C"},
        {"Piano #3", 3, "Piano #"},    {"Slab3", 3, "Slab"},
        // Skipped: no digit, too many digits, above 127, an empty prefix.
        {"Piano", -1, ""},             {"Pad 200", -1, ""},             {"Loop 0001", -1, ""},
        {"C3", -1, ""},                {"48", -1, ""},                  {"-3", -1, ""},
        {"", -1, ""},                  {" _C#3", -1, ""},
    };
    for (auto const& c : cases) {
        int note = -1;
        std::string prefix;
        bool const ok = autoSetNote(c.name, note, prefix);
        EXPECT_EQ(ok, c.note >= 0) << c.name;
        // Note and prefix are compared only for accepted names; for a skipped one the return value
        // is the whole result.
        if (ok && c.note >= 0) {
            EXPECT_EQ(note, c.note) << c.name;
            EXPECT_EQ(prefix, c.prefix) << c.name;
        }
    }
}

// Writes groups as "Piano: 60=1 64=2;", note before sample id. Nothing is sorted here, so the
// order of groups and of entries is part of what is compared.
std::string describe(std::vector<AutoSetGroup> const& groups) {
    std::string s;
    for (auto const& g : groups) {
        s += g.name;
        s += ':';
        for (auto const& [note, id] : g.entries) {
            s += ' ';
            s += std::to_string(note);
            s += '=';
            s += std::to_string(id);
        }
        s += ';';
    }
    return s;
}

TEST(AutoSetGroups, GroupsByCaseBlindPrefixLargerFirst) {
    struct Case {
        std::vector<std::string> names;  // ids 1, 2, ... in this order
        char const* groups;
    };
    Case const cases[] = {
        {{"Piano C3", "Piano E3", "Piano G3"}, "Piano: 60=1 64=2 67=3;"},
        // Equal notes: the lower id stays.
        {{"Piano Eb3", "Piano D#3"}, "Piano: 63=1;"},
        // One group under the first sample's spelling, entries by note.
        {{"KICK-40", "Kick 36", "kick_38"}, "KICK: 36=2 38=3 40=1;"},
        // Skipped names form no group.
        {{"Pad 200", "Loop 0001", "C3", "48", "Vox"}, ""},
        // Equal sizes keep key order (bass before piano); the larger group first; a single sample is a group.
        {{"Piano C3", "Bass C1", "Piano D3", "Bass D1", "Piano E3", "Bass E1", "Str 1", "Str 2", "Str 3", "Str 4",
          "Str 5", "Arp 7"},
         "Str: 1=7 2=8 3=9 4=10 5=11;Bass: 36=2 38=4 40=6;Piano: 60=1 62=3 64=5;Arp: 7=12;"},
    };
    // Each case needs at least one name, since front() labels a failure.
    for (auto const& c : cases)
        EXPECT_EQ(describe(autoSetGroups(projectOf(c.names))), c.groups) << c.names.front();
}

TEST(AutoSetKeygroups, SplitRangesHalfwayWithOneRootedLayer) {
    struct Case {
        std::vector<int> notes;
        char const* ranges;  // lo-hi/root per keygroup
    };
    // A border lies halfway between neighbouring notes, rounded down, and belongs to the lower
    // one: 64 and 67 give 131 / 2 = 65, so the next range starts at 66. The first range reaches
    // down to 0 and the last up to 127. Notes 0 and 1 leave the lower one a single key.
    Case const cases[] = {
        {{60, 64, 67}, "0-62/60 63-65/64 66-127/67"},
        {{48}, "0-127/48"},
        {{0, 1, 127}, "0-0/0 1-64/1 65-127/127"},
        {{}, ""},
    };
    for (auto const& c : cases) {
        AutoSetGroup g{"G", {}};
        // Ids start at 100, so they cannot be mistaken for an index, and most differ from the
        // notes.
        for (std::size_t i = 0; i < c.notes.size(); ++i)
            g.entries.emplace_back(c.notes[i], static_cast<unsigned>(100 + i));
        std::vector<Keygroup> const kgs = autoSetKeygroups(g);
        ASSERT_EQ(kgs.size(), c.notes.size());
        std::string ranges;
        for (std::size_t i = 0; i < kgs.size(); ++i) {
            Keygroup const& kg = kgs[i];
            if (i)
                ranges += " ";
            // at() throws when a keygroup has no layer, so that case fails the test instead of
            // reading past the end.
            ranges += std::to_string(kg.lo) + "-" + std::to_string(kg.hi) + "/" + std::to_string(kg.layers.at(0).root);
            ASSERT_EQ(kg.layers.size(), 1u);
            // Comparing whole layers also catches a field other than sample and root that was
            // changed from its default.
            Layer expected;
            expected.sample = 100 + static_cast<unsigned>(i);
            expected.root = static_cast<std::int8_t>(c.notes[i]);
            EXPECT_EQ(kg.layers[0], expected) << "a layer default plus sample and root";
            EXPECT_EQ(static_cast<Pad const&>(kg).trig, Pad{}.trig);
        }
        EXPECT_EQ(ranges, c.ranges);
    }
}

}  // namespace
}  // namespace orvl

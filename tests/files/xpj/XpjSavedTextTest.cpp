// The decompressed text of saves of varied projects, pinned byte for byte by
// its SHA-256: every road of the writers (the skeleton, a kept maker document,
// an own save opened again, kept event records in and out of the printer's
// form, numbers that are not finite) must keep giving exactly these bytes.
// A mismatch leaves the text in the test's temporary folder; after a wanted
// change of the file form, take the new digests from the failure messages.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "Fixtures.h"
#include "Sha256.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjSaveFixture.h"
#include "plugins/NewProject.h"

namespace orvl {
namespace {

std::string golden(char const* name) {
    std::ifstream in(std::string(ORVL_XPJ_GOLDEN) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Kept records of events beside the printer's own form: spaces, a repeated
// key, numbers in other forms, members the export changes and ones it keeps.
void keepMakerRecords(Project& p) {
    char const* const notes[] = {
        R"j({"channel":0,"invented":false,"muted":false,"note":{"length":20,"modifierActiveState0":false,"modifierValue0":0.5,"note":40,"probability":100,"ratchet":1,"velocity":0.7874015748031497},"selected":false,"time":0,"type":3,"version":2})j",
        R"j({ "type" : 3, "time": 30, "note": {"note": 41, "velocity": 7.874015748031497e-1, "length": 20, "extra": [1, 2.50, true]}, "time": 60 })j",
        R"j({"note":{"modifierActiveState2":true,"modifierValue2":0.25,"note":1e2,"velocity":1,"length":20.0},"selected":true,"time":90,"type":3})j",
        R"j({"note":{"EnumCerealisationWrapper(selectedModifierType)":"Cutoff","modifierActiveState15":true,"modifierValue15":0.0390625,"note":36},"type":3})j",
    };
    char const* const autos[] = {
        R"j({"automation":{"note":256,"parameter":5,"value":0.5},"channel":0,"invented":false,"muted":false,"selected":false,"time":0,"type":1,"version":2})j",
        R"j({"type":2, "automation":{"value":0.125,"parameter":9}, "keep":"me"})j",
    };
    std::size_t k = 0;
    for (Sequence& s : p.sequences)
        for (Track& t : s.tracks) {
            std::vector<NoteEvent> events(t.events.begin(), t.events.end());
            for (NoteEvent& n : events)
                n.x = SharedText(notes[k++ % std::size(notes)]);
            if (!events.empty())
                events.front().tu = std::numeric_limits<float>::quiet_NaN();
            t.events = SharedList<NoteEvent>(events.begin(), events.end());
            std::vector<AutoEvent> au(t.automation.begin(), t.automation.end());
            for (AutoEvent& a : au)
                a.x = SharedText(autos[k++ % std::size(autos)]);
            t.automation = SharedList<AutoEvent>(au.begin(), au.end());
        }
}

class XpjSavedText : public test::SaveFixture {
protected:
    std::string saved(Project const& p, AudioPool const& pool, char const* stem) {
        std::string error;
        EXPECT_TRUE(exportXpj(p, pool, xpj(stem), &error, nullptr, {}, nullptr)) << error;
        return readXpjText(xpj(stem), &error);
    }
    ::testing::AssertionResult pinned(std::string const& text, char const* name, char const* digest) {
        std::string const got = test::sha256Hex(text);
        if (got == digest)
            return ::testing::AssertionSuccess();
        std::string const keep = ::testing::TempDir() + "/xpj-saved-" + name + ".json";
        test::writePlain(keep, text);
        return ::testing::AssertionFailure() << name << ": " << text.size() << " bytes, sha256 " << got
                                             << " (the text is in " << keep << ")";
    }
};

TEST_F(XpjSavedText, SavesOfVariedProjectsGiveThesePinnedBytes) {
    std::mt19937 rng(11);
    AudioPool pool;
    Project random = test::randomProject(rng, {4, 3, 2, 2, 24}, &pool);
    random.swing = std::numeric_limits<float>::infinity();
    keepMakerRecords(random);

    XpjImport const maker = [&] {
        std::string const path = xpj("Maker");
        EXPECT_TRUE(test::writeGz(path, "ACVS\n" + golden("maker-document.json")));
        return importXpj(path);
    }();
    ASSERT_TRUE(maker.ok) << maker.error;
    Project edited = maker.project;
    for (Sequence& s : edited.sequences)
        for (Track& t : s.tracks) {
            std::vector<NoteEvent> events(t.events.begin(), t.events.end());
            if (!events.empty()) {
                events.front().v = 64;
                events.back().n = static_cast<std::uint16_t>(events.back().n + 1);
                NoteEvent added = events.front();
                added.x = SharedText();
                added.t += 7;
                added.co = 0.5f;
                events.push_back(added);
            }
            t.events = SharedList<NoteEvent>(events.begin(), events.end());
        }

    // The maker road of a save: its own document dropped, the maker members
    // opened and saved onto again.
    Project const large = test::largeProject({3, 2, 3, 40}, newProject());

    std::string const minimal = (projects() / "Minimal.xpj").string();
    ASSERT_TRUE(test::writeGz(minimal, golden("minimal-skeleton.json")));
    struct Case {
        char const* name;
        bool minimalSkeleton;  // else the program's own
        std::function<std::string()> text;
        char const* digest;
    } const cases[] = {
        {"random-on-skeleton", false, [&] { return saved(random, pool, "Random"); },
         "18a626ab24d2f2c92e23fabf8b2dbb1e74f10dbf15beeea809207d08738b59a5"},
        {"maker-document-edited", false, [&] { return saved(edited, pool, "Edited"); },
         "5437112f329d858007fac3ca1da35916897351f9967d0d9c5965fa2c3228dd45"},
        {"own-save-opened-and-saved", true,
         [&] {
             saved(random, pool, "Again");
             XpjImport r = importXpj(xpj("Again"));
             EXPECT_TRUE(r.ok) << r.error;
             r.project.sequences[0].name = "Opened";
             return saved(r.project, pool, "Again");
         },
         "bbe09323eac56a52a955d4d6d77305988541e88a76959af287edb77c4fe8bbeb"},
        {"maker-members-saved-onto", true,
         [&] {
             std::string const own = saved(large, pool, "Large");
             std::string header;
             nlohmann::json doc;
             EXPECT_TRUE(parseXpjText(own, &header, &doc));
             doc["data"].erase("orvlProject");
             EXPECT_TRUE(test::writeGz(xpj("Members"), packXpjText(header, doc)));
             XpjImport r = importXpj(xpj("Members"));
             EXPECT_TRUE(r.ok) << r.error;
             return saved(r.project, pool, "Members");
         },
         "218b1203ebad555846399ff8364c33cd6937ee8d9536d370730a39c1f5ec7c25"},
    };
    for (Case const& c : cases) {
        useSkeleton(c.minimalSkeleton ? minimal : ORVL_SKELETON_FILE);
        EXPECT_TRUE(pinned(c.text(), c.name, c.digest));
    }
}

}  // namespace
}  // namespace orvl

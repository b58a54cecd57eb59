// A project at the unit's largest (64 full programs, 100,000 notes) saved and
// opened again, on the own document's road and on the maker members' road.
// The writer hands its text on in pieces only past a megabyte, and the kept
// maker records run to a hundred thousand, which the small round trips do
// not reach.

#include <gtest/gtest.h>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "files/JsonTree.h"
#include "files/ProjectJsonTestUtil.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjSamples.h"
#include "files/xpj/XpjSaveFixture.h"
#include "plugins/NewProject.h"

namespace orvl {
namespace {

using XpjLargeProject = test::SaveFixture;

std::size_t notesOf(Project const& p) {
    std::size_t n = 0;
    for (Sequence const& s : p.sequences)
        for (Track const& t : s.tracks)
            n += t.events.size();
    return n;
}

// The saved text without its own document, cut out of the text as it
// stands: a tree of the whole would take longer than the saves.
std::string withoutOwnDocument(std::string const& text) {
    std::string const key = "\"orvlProject\":";
    std::size_t const at = text.find(key);
    if (at == std::string::npos)
        return text;
    char const* const value = text.data() + at + key.size();
    char const* const end = jsonread::JsonDoc::skipValue(text.data(), value, text.data() + text.size(), 0);
    std::size_t from = at;
    std::size_t to = static_cast<std::size_t>(end - text.data());
    if (text[to] == ',')
        ++to;
    else if (text[from - 1] == ',')
        --from;
    return text.substr(0, from) + text.substr(to);
}

Project const& largeProject() {
    static Project const p = test::largeProject({64, 10, 10, 1000}, newProject());
    return p;
}

TEST_F(XpjLargeProject, SavedAndOpenedComesBackWhole) {
    Project const& p = largeProject();
    ASSERT_GE(notesOf(p), 100000u);
    AudioPool const pool;
    std::string error;
    ASSERT_TRUE(exportXpj(p, pool, xpj("Big"), &error, nullptr, {}, nullptr)) << error;
    XpjImport const own = importXpj(xpj("Big"));
    ASSERT_TRUE(own.ok) << own.error;
    Project expected = p;
    auto const stems = xpjFileStems(p);
    for (Sample& s : expected.samples)
        s.file = stems.at(s.id) + ".wav";
    expected = test::documentImage(expected);
    expected.xpjSource = own.project.xpjSource;
    EXPECT_TRUE(test::sameProject(own.project, expected));
}

// Without the own document the maker members alone give the project, and a
// save onto them opens as what they gave.
TEST_F(XpjLargeProject, SavedOntoItsMakerMembersAndOpenedComesBackWhole) {
    Project const& p = largeProject();
    AudioPool const pool;
    std::string error;
    ASSERT_TRUE(exportXpj(p, pool, xpj("Big"), &error, nullptr, {}, nullptr)) << error;
    std::string const makerText = withoutOwnDocument(readXpjText(xpj("Big"), &error));
    ASSERT_EQ(makerText.find("orvlProject"), std::string::npos);
    ASSERT_TRUE(writeXpjFile(xpj("Members"), makerText));
    XpjImport const members = importXpj(xpj("Members"));
    ASSERT_TRUE(members.ok) << members.error;
    EXPECT_EQ(members.notes, notesOf(p));
    EXPECT_EQ(members.project.xpjSource.str(), makerText);
    ASSERT_TRUE(exportXpj(members.project, pool, xpj("Again"), &error, nullptr, {}, nullptr)) << error;
    XpjImport const again = importXpj(xpj("Again"));
    ASSERT_TRUE(again.ok) << again.error;
    Project fromMembers = test::documentImage(members.project);
    fromMembers.xpjSource = again.project.xpjSource;
    EXPECT_TRUE(test::sameProject(again.project, fromMembers));
}

}  // namespace
}  // namespace orvl

// The openers by screen kind that the families fill.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeScreenHost.h"
#include "screens/ScreenRegistry.h"

namespace orvl::test {
namespace {

TEST(ScreenRegistry, AnOpenerRunsWithItsArgumentsAndAnEmptyOneClearsTheKind) {
    FakeScreenHost host;
    ScreenRegistry& r = host.registry;
    EXPECT_FALSE(r.has(ScreenId::qlinks));
    // A kind without an opener is refused with false, which is how a caller learns that no screen
    // came up.
    EXPECT_FALSE(host.open(ScreenId::qlinks, {.value = 3}));
    std::vector<std::string> seen;
    r.set(ScreenId::qlinks, [&seen](ScreenHost&, OpenArgs const& a) {
        // Turns the arguments into text so that one list shows which opener ran and with what: a
        // value of 2 with the flag set gives "2 flag", and -1 without it gives "-1".
        seen.push_back(std::to_string(a.value) + (a.flag ? " flag" : ""));
    });
    r.set(ScreenId::programEdit, [&seen](ScreenHost&, OpenArgs const& a) {
        seen.push_back(a.purpose == OpenArgs::Purpose::remove ? "remove" : "other");
    });
    EXPECT_TRUE(host.open(ScreenId::qlinks, {.value = -1}));
    EXPECT_TRUE(host.open(ScreenId::qlinks, {.value = 2, .flag = true}));
    EXPECT_TRUE(host.open(ScreenId::programEdit, {.purpose = OpenArgs::Purpose::remove}));
    EXPECT_FALSE(host.open(ScreenId::programSave));
    // The list has three entries for four opens since the refused programSave ran nothing, and
    // their order is the order of the calls.
    EXPECT_EQ(seen, (std::vector<std::string>{"-1", "2 flag", "remove"}));
    // The empty braces make an opener that holds no function. Setting it removes the entry, so
    // has() and open() answer as they did before the first set().
    r.set(ScreenId::qlinks, {});
    EXPECT_FALSE(r.has(ScreenId::qlinks));
    EXPECT_FALSE(host.open(ScreenId::qlinks));
}

TEST(ScreenRegistry, AnOpenerMayReplaceItsOwnEntryWhileItRuns) {
    FakeScreenHost host;
    int first = 0, second = 0;
    // This opener overwrites the registry entry it was started from. The registry must keep the
    // running function alive until it returns, or the closure would be destroyed in the middle of
    // its own call.
    host.registry.set(ScreenId::flexBeat, [&](ScreenHost& h, OpenArgs const&) {
        ++first;
        // Captures only the counter, which belongs to the test, and nothing of the outer closure,
        // so the new opener stays valid after the outer one is gone.
        h.screens().set(ScreenId::flexBeat, [&second](ScreenHost&, OpenArgs const&) { ++second; });
    });
    EXPECT_TRUE(host.open(ScreenId::flexBeat));
    EXPECT_TRUE(host.open(ScreenId::flexBeat));
    // The first open counts 1 for the old opener and the second open 1 for its replacement. A pair
    // of (2, 0) would mean that the replacement was lost.
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 1));
}

// A kind's openers by request type, and what runs when a kind is opened
// with a request it has no opener for, or with none.
TEST(ScreenRegistry, TypedOpenersRunByTheRequestsType) {
    // Could be made from nothing, yet a kind opened without a request must not get a blank one:
    // the mixer case below expects a refusal.
    struct Ask {
        std::string text;
    };
    // This key and the next share the kind and differ only in the request type, so an opener has
    // to be found by both together.
    constexpr OpenKey<Ask> ask{ScreenId::qlinks};
    constexpr OpenKey<std::string> name{ScreenId::qlinks};
    // An optional and a pointer have a natural value for "no request", so openers of these types
    // also run when the kind is opened alone, and see an empty optional or a null pointer.
    constexpr OpenKey<std::optional<int>> maybe{ScreenId::programEdit};
    constexpr OpenKey<int*> pointer{ScreenId::tempo};
    constexpr OpenKey<Ask> plain{ScreenId::mixer};

    FakeScreenHost host;
    ScreenRegistry& r = host.registry;
    std::vector<std::string> seen;
    r.add(ask, [&seen](ScreenHost&, OpenArgs const& a, Ask const& q) { seen.push_back("ask " + q.text + " " + std::to_string(a.value)); });
    r.add(name, [&seen](ScreenHost&, OpenArgs const&, std::string const& n) { seen.push_back("name " + n); });
    r.add(maybe, [&seen](ScreenHost&, OpenArgs const&, std::optional<int> const& v) {
        seen.push_back(v ? "maybe " + std::to_string(*v) : "maybe none");
    });
    r.add(pointer, [&seen](ScreenHost&, OpenArgs const&, int* const& p) { seen.push_back(p ? "pointer" : "null"); });
    r.add(plain, [&seen](ScreenHost&, OpenArgs const&, Ask const& q) { seen.push_back("plain " + q.text); });

    // Gives the pointer case a real address to pass; its value is not read.
    int n = 0;
    struct Case {
        char const* what;
        // A plain function pointer, which only a lambda without captures converts to. That is why
        // the host and the int come in as parameters.
        bool (*open)(FakeScreenHost&, int&);
        bool opened;
        char const* line;  // what the opener saw (null: nothing ran)
    } const cases[] = {
        {"the ask", [](FakeScreenHost& h, int&) { return h.open(OpenKey<Ask>{ScreenId::qlinks}, Ask{"a"}, {.value = 4}); }, true, "ask a 4"},
        {"the name", [](FakeScreenHost& h, int&) { return h.open(OpenKey<std::string>{ScreenId::qlinks}, "b"); }, true, "name b"},
        {"the kind alone, with no opener of none", [](FakeScreenHost& h, int&) { return h.open(ScreenId::qlinks); }, false, nullptr},
        {"an optional given", [](FakeScreenHost& h, int&) { return h.open(OpenKey<std::optional<int>>{ScreenId::programEdit}, 7); }, true, "maybe 7"},
        {"an optional left out", [](FakeScreenHost& h, int&) { return h.open(ScreenId::programEdit); }, true, "maybe none"},
        {"a pointer given", [](FakeScreenHost& h, int& v) { return h.open(OpenKey<int*>{ScreenId::tempo}, &v); }, true, "pointer"},
        {"a pointer left out", [](FakeScreenHost& h, int&) { return h.open(ScreenId::tempo); }, true, "null"},
        {"a request that may not be left out", [](FakeScreenHost& h, int&) { return h.open(ScreenId::mixer); }, false, nullptr},
        {"a type the kind has no opener of", [](FakeScreenHost& h, int&) { return h.open(OpenKey<int>{ScreenId::qlinks}, 3); }, false, nullptr},
    };
    for (Case const& c : cases) {
        // Starts each case from an empty list, so a line left by the case before can't pass for
        // this one's.
        seen.clear();
        EXPECT_EQ(c.open(host, n), c.opened) << c.what;
        // A refused open must also leave no trace: a null line stands for an empty list, so an
        // opener that ran and still gave false would fail here.
        EXPECT_EQ(seen, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.what;
    }

    // An opener of none takes the requests no other opener of the kind takes.
    r.set(ScreenId::qlinks, [&seen](ScreenHost&, OpenArgs const&) { seen.push_back("none"); });
    seen.clear();
    // The same request was refused in the last case of the table. With an opener of none in place
    // it is taken, although that opener never sees the 3.
    EXPECT_TRUE(host.open(OpenKey<int>{ScreenId::qlinks}, 3));
    EXPECT_TRUE(host.open(ScreenId::qlinks));
    // A typed opener still goes before the opener of none, so this gives "ask c 0", the 0 being
    // the value when no arguments are passed.
    EXPECT_TRUE(host.open(ask, Ask{"c"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "none", "ask c 0"}));

    // An empty typed opener clears that type alone; an empty opener of none clears the kind.
    r.add(name, {});
    EXPECT_TRUE(host.open(name, "d"));  // the opener of none now
    EXPECT_EQ(seen.back(), "none");
    // Takes the typed openers with it: the ask opener was never cleared by itself, yet the open
    // below is refused.
    r.set(ScreenId::qlinks, {});
    EXPECT_FALSE(r.has(ScreenId::qlinks));
    EXPECT_FALSE(host.open(ask, Ask{"e"}));
}

TEST(ScreenRegistry, BaseScreensAreMadeByKindInTheOrderGivenAndAnEmptyMakerDropsOne) {
    // The least a screen needs to be made and asked for its id, which tells which kind its maker
    // was registered for.
    struct Base final : IScreen {
        explicit Base(ScreenId kind) : kind(kind) {}
        ScreenId id() const override { return kind; }
        void encoder(int) override {}
        void shiftEncoder(int) override {}
        void draw(juce::Graphics&, int, int, bool, bool) override {}
        ScreenId kind;
    };
    FakeScreenHost host;
    ScreenRegistry& r = host.registry;
    int made = 0;
    for (ScreenId id : {ScreenId::song, ScreenId::mixer, ScreenId::stepEdit})
        r.setBase(id, [id, &made](ScreenHost&) {
            ++made;
            return std::make_unique<Base>(id);
        });
    r.setBase(ScreenId::mixer, [&made](ScreenHost&) {  // a second maker takes the first one's place
        // Adds 10 where the first makers add 1, so the total names the maker that ran: 10 is this
        // one once, 1 would be the replaced one and 11 both.
        made += 10;
        return std::make_unique<Base>(ScreenId::mixer);
    });
    // The replaced mixer keeps its middle place and is listed once. Registering alone makes
    // nothing, as the total of 10 below shows after a single makeBase().
    EXPECT_EQ(r.bases(), (std::vector<ScreenId>{ScreenId::song, ScreenId::mixer, ScreenId::stepEdit}));
    std::unique_ptr<IScreen> mixer = r.makeBase(ScreenId::mixer, host);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->id(), ScreenId::mixer);
    EXPECT_EQ(made, 10);
    // A kind that never had a maker gives null and not an error, so callers must check the
    // pointer.
    EXPECT_EQ(r.makeBase(ScreenId::main, host), nullptr);
    r.setBase(ScreenId::song, {});
    EXPECT_EQ(r.bases(), (std::vector<ScreenId>{ScreenId::mixer, ScreenId::stepEdit}));
    EXPECT_EQ(r.makeBase(ScreenId::song, host), nullptr);
    EXPECT_FALSE(r.has(ScreenId::mixer)) << "a base screen is no opener";
}

TEST(ScreenRegistry, ABaseScreensModeAndUndoNameGoWithItsMaker) {
    ScreenRegistry r;
    // A maker that would return null is enough here, since the test reads only what was registered
    // beside it and makes no screen.
    auto none = [](ScreenHost&) { return std::unique_ptr<IScreen>(); };
    r.setBase(ScreenId::song, none, {.group = ModeGroup::sequence, .undoName = "Edit Song"});
    r.setBase(ScreenId::sampleEdit, none, {.group = ModeGroup::sample, .undoName = {}, .late = true});
    r.setUndoName(ScreenId::tempo, "Edit Sequence");
    // Belongs to the kind and not to its base screen. It shows through only where the base screen
    // was registered with an empty undo name, as sampleEdit was above.
    r.setUndoName(ScreenId::sampleEdit, "Edit Sample");

    struct Case {
        ScreenId id;
        ModeGroup group;
        bool late;
        char const* undoName;
    };
    Case const cases[] = {
        {ScreenId::song, ModeGroup::sequence, false, "Edit Song"},
        {ScreenId::sampleEdit, ModeGroup::sample, true, "Edit Sample"},  // no name of its own as a base: the kind's
        {ScreenId::tempo, ModeGroup::other, false, "Edit Sequence"},     // no base screen
        {ScreenId::mixer, ModeGroup::other, false, ""},                  // nothing at all
    };
    for (Case const& c : cases) {
        // Asking about a kind without a base screen is allowed and gives the defaults: group
        // other, not late.
        EXPECT_EQ(r.baseInfo(c.id).group, c.group) << int(c.id);
        EXPECT_EQ(r.baseInfo(c.id).late, c.late) << int(c.id);
        EXPECT_EQ(r.undoName(c.id), c.undoName) << int(c.id);
    }
    r.setBase(ScreenId::song, {});
    EXPECT_EQ(r.baseInfo(ScreenId::song).group, ModeGroup::other) << "a dropped base screen takes its mode along";
    // No setUndoName() was made for song, so once the base screen's own name is gone there is
    // nothing to fall back on and the text is empty.
    EXPECT_EQ(r.undoName(ScreenId::song), "");
}

}  // namespace
}  // namespace orvl::test

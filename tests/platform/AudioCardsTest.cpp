/*
 * Checks how audio output names are chosen and tried, using a scripted card list in place of real
 * hardware. outputCandidates puts the onboard codec first, found through the by-path link or by
 * searching the cards, and general names after it. openFirst then walks such a list until a device
 * both opens and accepts its setup.
 */
#include "platform/AudioCards.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvl::audio {
namespace {

// Cards as a test lays them out; a card mapped to nothing has a control that does not open.
struct ScriptedCards final : CardSource {
    // The key is the card number. A missing key and an empty value both come back from card() as
    // nullopt, but only the second is listed by cardIndexes().
    std::map<int, std::optional<CardInfo>> cards;
    int byPath = -1;
    std::string resolved;

    std::vector<int> cardIndexes() override {
        std::vector<int> out;
        for (auto const& [index, info] : cards) out.push_back(index);
        return out;
    }
    std::optional<CardInfo> card(int index) override {
        auto const it = cards.find(index);
        return it == cards.end() ? std::nullopt : it->second;
    }
    // The path is handed back even when the index is -1, which lets the caller read a card number
    // out of the path.
    int byPathIndex(std::string& path) override {
        path = resolved;
        return byPath;
    }
};

CardInfo card(int index, std::string name, std::string driver) { return CardInfo{index, name, name + " long", driver}; }

// The log lines are kept only when a list is passed; otherwise they are dropped.
std::vector<std::string> candidates(ScriptedCards& cards, std::vector<std::string>* lines = nullptr) {
    return outputCandidates(cards, [&](std::string const& l) {
               if (lines) lines->push_back(l);
           })
        .names;
}

using Names = std::vector<std::string>;

TEST(AudioCards, WithNothingFoundOnlyTheGeneralNamesRemain) {
    ScriptedCards none;
    std::vector<std::string> lines;
    EXPECT_EQ(candidates(none, &lines),
              (Names{"default", "sysdefault", "plughw:0,0", "plughw:1,0", "plughw:2,0", "plughw:3,0", "plughw:4,0"}));
    ASSERT_FALSE(lines.empty());
    // The scripted link resolves to an empty path, which is logged as "(missing)".
    EXPECT_EQ(lines[0], "[orvelin] alsa: /dev/snd/by-path/platform-sound -> (missing), card index -1\n");
    EXPECT_EQ(findOnboardCodec(none).card, -1);
}

TEST(AudioCards, GadgetAndSurfaceCardsAreNeverCandidates) {
    struct Case {
        CardInfo skipped;
    };
    // A card is passed over for its name or for its driver alone: the second case has the plain
    // name "x" and only its driver marks it as a gadget.
    for (auto const& c : {Case{card(0, "UAC2Gadget", "")}, Case{card(0, "x", "UAC2_Gadget")},
                          Case{card(0, "Control Surface", "")}, Case{card(0, "m", "MIDI Gadget")}}) {
        ScriptedCards cards;
        cards.cards[0] = c.skipped;
        cards.cards[1] = card(1, "codec", "simple-card");
        SCOPED_TRACE(c.skipped.name + "/" + c.skipped.driver);
        DeviceInfo const codec = findOnboardCodec(cards);
        EXPECT_EQ(codec.card, 1);
        EXPECT_EQ(codec.device, "hw:1");
        EXPECT_EQ(codec.driver, "simple-card");
        // The codec's two names lead, and plughw:1,0 is not repeated among the general ones. Card
        // 0 was skipped, so plughw:0,0 is gone as well.
        EXPECT_EQ(candidates(cards), (Names{"plughw:1,0", "hw:1,0", "default", "sysdefault", "plughw:2,0",
                                            "plughw:3,0", "plughw:4,0"}));
    }
}

TEST(AudioCards, TheByPathLinkComesFirstAndItsNumberIsTakenFromThePath) {
    struct Case {
        int index;
        std::string resolved;
        int codecCard;
    };
    // An index from the link is used as it is. With -1 the number comes from the end of the path,
    // so controlC3 gives 3, while a path without digits there gives no codec and the list starts
    // at "default". No cards are scripted, so the link alone decides.
    for (auto const& c : {Case{2, "/dev/snd/controlC2", 2}, Case{-1, "/dev/snd/controlC3", 3},
                          Case{-1, "/dev/snd/odd", -1}, Case{-1, "/dev/snd/controlCx", -1}}) {
        ScriptedCards cards;
        cards.byPath = c.index;
        cards.resolved = c.resolved;
        SCOPED_TRACE(c.resolved);
        auto const found = outputCandidates(cards, [](std::string const&) {});
        EXPECT_EQ(found.codecCard, c.codecCard);
        if (c.codecCard >= 0) {
            ASSERT_GE(found.names.size(), 2u);
            EXPECT_EQ(found.names[0], "plughw:" + std::to_string(c.codecCard) + ",0");
            EXPECT_EQ(found.names[1], "hw:" + std::to_string(c.codecCard) + ",0");
        } else {
            EXPECT_EQ(found.names[0], "default");
        }
    }
}

TEST(AudioCards, AFailedSetUpClosesTheDeviceAndTriesTheNext) {
    std::vector<std::string> calls, lines;
    std::string current;
    // The three callbacks are open, set up and close. "a" fails to open, "b" opens but fails its
    // setup, and "c" passes both.
    CandidateTrial trial{
        [&](std::string const& name, std::string& error) {
            calls.push_back("open " + name);
            if (name == "a") {
                error = "No such device";
                return false;
            }
            current = name;
            return true;
        },
        [&] {
            calls.push_back("setUp " + current);
            return current == "c";
        },
        [&] { calls.push_back("close " + current); }};
    auto log = [&](std::string const& l) { lines.push_back(l); };
    EXPECT_EQ(openFirst({"a", "b", "c", "d"}, trial, log), 2);
    // close follows only a failed setup: "a" never opened, so there is nothing to close, and "c"
    // is left open for use. "d" is not touched once "c" works.
    EXPECT_EQ(calls, (Names{"open a", "open b", "setUp b", "close b", "open c", "setUp c"}));
    EXPECT_EQ(lines, (Names{"[orvelin] alsa: a              -> No such device\n",
                            "[orvelin] alsa: b opened but its buffer setup failed\n", "[orvelin] alsa: using 'c'\n"}));
    calls.clear();
    // Running out of names gives -1, whether all of them failed or there were none.
    EXPECT_EQ(openFirst({"a"}, trial, log), -1);
    EXPECT_EQ(openFirst({}, trial, log), -1);
}

}  // namespace
}  // namespace orvl::audio

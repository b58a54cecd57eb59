// The sampler's voice choice on hand-made voices: which voice a new layer
// takes, and how a limit counts notes (the layers of one note share a serial).

#include "engine/VoiceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Program.h"

namespace orvl {
namespace {

// One voice per letter: '.' free, 'a' sounding, 'r' released, 'f' fading,
// 'c' choked later in the block; serials are given alongside.
std::vector<Voice> voicesOf(std::string const& kinds, std::vector<std::uint64_t> const& serials) {
    std::vector<Voice> out(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        Voice& v = out[i];
        v.active = kinds[i] != '.';
        v.serial = i < serials.size() ? serials[i] : 0;
        v.ampEnv.stage = kinds[i] == 'r' ? AmpEnv::Release : AmpEnv::Sustain;
        v.fadeLeft = kinds[i] == 'f' ? 10 : -1;
        v.chokeAt = kinds[i] == 'c' ? 5 : -1;
    }
    return out;
}

TEST(VoiceManager, ChoosesAFreeVoiceElseTheOldestDyingElseTheOldest) {
    struct Case {
        char const* name;
        std::string kinds;
        std::vector<std::uint64_t> serials;
        int slot;
    } const cases[] = {
        {"no voices", "", {}, -1},
        {"the first free one", "aa.a.", {1, 2, 0, 3, 0}, 2},
        {"a free one before any dying", "r.", {1, 0}, 1},
        {"the oldest dying, not the oldest", "arf", {1, 5, 4}, 2},
        {"a choke to come counts as dying", "ac", {1, 9}, 1},
        {"no dying: the oldest", "aaa", {7, 3, 5}, 1},
        {"layers of one note: the lower index", "aaa", {4, 2, 2}, 1},
        {"dying layers of one note: the lower index", "rar", {3, 1, 3}, 0},
    };
    for (Case const& c : cases) {
        std::vector<Voice> voices = voicesOf(c.kinds, c.serials);
        std::uint32_t const frame = 0;
        VoiceManager const manager(voices, frame);
        EXPECT_EQ(manager.chooseSlot(), c.slot) << c.name;
    }
}

TEST(VoiceManager, AChokeFadesAtOnceAtFrameZeroElseWaitsForItsFrame) {
    struct Case {
        char const* name;
        std::uint32_t frame;
        std::int32_t chokeBefore, fadeBefore;
        std::int32_t chokeAt, fadeLeft;
    } const cases[] = {
        {"frame 0: the fade starts", 0, -1, -1, -1, 192},
        {"frame 0: a fade under way goes on", 0, -1, 50, -1, 50},
        {"later: marked for its frame", 64, -1, -1, 64, -1},
        {"later: an earlier mark stays", 64, 10, -1, 10, -1},
        {"later: a later mark moves up", 64, 100, -1, 64, -1},
        {"later: a fading voice is left alone", 64, -1, 50, -1, 50},
    };
    for (Case const& c : cases) {
        std::vector<Voice> voices(1);
        voices[0].active = true;
        voices[0].chokeAt = c.chokeBefore;
        voices[0].fadeLeft = c.fadeBefore;
        std::uint32_t const frame = c.frame;
        VoiceManager const manager(voices, frame);
        manager.choke(voices[0]);
        EXPECT_EQ(voices[0].chokeAt, c.chokeAt) << c.name;
        EXPECT_EQ(voices[0].fadeLeft, c.fadeLeft) << c.name;
    }
}

TEST(VoiceManager, ALimitCountsNotesNotLayersAndChokesTheOldestNotes) {
    // Three notes of one program: serial 1 with two layers, 2, and 3 with two layers.
    std::vector<Voice> voices = voicesOf("aaaaa", {1, 1, 2, 3, 3});
    for (Voice& v : voices) {
        v.owner = 1;
        v.programId = 4;
    }
    std::uint32_t const frame = 0;
    VoiceManager manager(voices, frame);
    manager.limitPolyphony(1, 4, 3, false, 0, 0);  // below three notes: the oldest one goes
    std::vector<bool> fading;
    for (Voice const& v : voices)
        fading.push_back(v.fadeLeft >= 0);
    EXPECT_EQ(fading, (std::vector<bool>{true, true, false, false, false}));
    manager.limitPolyphony(1, 5, 1, false, 0, 0);  // another program's limit leaves these alone
    EXPECT_LT(voices[2].fadeLeft, 0);
}

TEST(VoiceManager, APadSilencesItsMuteGroupAndItsCutsOfTheSameOwnerAndProgram) {
    std::vector<Voice> voices(5);
    struct Setup {
        std::uint32_t owner, program;
        unsigned short note;
        std::int32_t group;
    } const setup[] = {{1, 4, 10, 2}, {1, 4, 11, 2}, {2, 4, 12, 2}, {1, 4, 20, 0}, {1, 5, 20, 0}};
    for (std::size_t i = 0; i < voices.size(); ++i) {
        voices[i].active = true;
        voices[i].owner = setup[i].owner;
        voices[i].programId = setup[i].program;
        voices[i].note = setup[i].note;
        voices[i].muteGroup = setup[i].group;
    }
    Pad pad;
    pad.mg = 2;
    pad.cuts[0] = 20;
    std::uint32_t const frame = 0;
    VoiceManager manager(voices, frame);
    manager.chokeGroups(1, 4, pad, 10);
    std::vector<bool> fading;
    for (Voice const& v : voices)
        fading.push_back(v.fadeLeft >= 0);
    // Its own note plays on; another owner's and another program's are not its to end.
    EXPECT_EQ(fading, (std::vector<bool>{false, true, false, true, false}));
}

}  // namespace
}  // namespace orvl

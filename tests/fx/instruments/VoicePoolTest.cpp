// The voice pool the polyphonic instruments share: its order of choice and
// ties, and voice ages that stay apart past the counts where a float
// counter (2^24 notes) or a 32-bit one (2^32) stops telling notes apart.

#include <gtest/gtest.h>

#include <cstdint>

#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/Fm.h"
#include "fx/instruments/Strings.h"
#include "fx/instruments/Tines.h"
#include "engine/dsp/VoicePool.h"

namespace orvl::fx::test {
namespace {

// A float count stands still here: every later note would look as old.
static_assert(16777216.0f + 1.0f == 16777216.0f);

// A voice with only what the choice reads; note -1 is free.
struct Toy {
    std::uint64_t stamp = 0;
    int note = -1;
    bool held = false;
};
using Pool = VoicePool<Toy, 4>;
using How = Pool::How;

Pool::Choice chooseFor(Pool const& p, int key) {
    return p.choose([key](Toy const& v) { return v.note == key; }, [](Toy const& v) { return v.note < 0; },
                    oldestOf([](Toy const& v) { return !v.held; }));
}

// What an instrument does with the choice: the voice takes the key, held.
int play(Pool& p, int key) {
    int const i = chooseFor(p, key).index;
    Toy& v = p.give(i);
    v.note = key;
    v.held = true;
    return i;
}

TEST(VoicePool, ChoosesTheKeysVoiceThenAFreeOneThenTheOldestReleasedThenTheOldest) {
    struct Case {
        char const* what;
        Toy voices[4];  // {stamp, note, held}
        int key;
        int index;
        How how;
    } const cases[] = {
        {"the first free voice", {{1, 60, true}, {}, {2, 61, true}, {}}, 62, 1, How::kFree},
        {"the key's own voice before a free one", {{1, 60, false}, {}, {}, {}}, 60, 0, How::kSameKey},
        {"of two voices on the key, the higher", {{1, 60, true}, {2, 60, false}, {3, 61, true}, {}}, 60, 1,
         How::kSameKey},
        {"all held: the oldest", {{3, 60, true}, {1, 61, true}, {4, 62, true}, {2, 63, true}}, 70, 1, How::kStolen},
        {"a released voice before an older held one",
         {{1, 60, true}, {2, 61, true}, {4, 62, false}, {3, 63, true}}, 70, 2, How::kStolen},
        {"of two released, the older", {{1, 60, true}, {4, 61, false}, {3, 62, false}, {2, 63, true}}, 70, 2,
         How::kStolen},
        {"equal stamps: the lower index", {{5, 60, true}, {5, 61, true}, {5, 62, true}, {5, 63, true}}, 70, 0,
         How::kStolen},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Pool p;
        for (int i = 0; i < 4; ++i)
            p.voices[i] = c.voices[i];
        Pool::Choice const got = chooseFor(p, c.key);
        EXPECT_EQ(got.index, c.index);
        EXPECT_EQ(got.how, c.how);
    }
}

// Four keys held in voices 0..3, then four more: each steals the oldest
// voice, so they go to 0, 1, 2, 3 in turn whatever the count stood at.
TEST(VoicePool, AgesStayApartPastAFloatsAndA32BitCount) {
    for (std::uint64_t start : {std::uint64_t{0}, (std::uint64_t{1} << 24) - 2, (std::uint64_t{1} << 32) - 2}) {
        SCOPED_TRACE(start);
        Pool p;
        p.noteCounter = start;
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(play(p, 60 + k), k);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(play(p, 70 + k), k);
    }
}

// The same through the instruments that steal the oldest voice of all once
// every voice is held: n held keys, then three more.
template <class Engine>
void expectStealsByAge(EffectDef const& def, int n) {
    for (std::uint64_t start : {std::uint64_t{0}, (std::uint64_t{1} << 24) - 2, (std::uint64_t{1} << 32) - 2}) {
        SCOPED_TRACE(start);
        Fx fx(def, 48000.0f);
        Engine& e = fx.as<Engine>();
        e.noteCounter = start;
        for (int k = 0; k < n; ++k)
            fx.dsp->noteOn(30 + k, 0.8f);
        for (int k = 0; k < 3; ++k) {
            fx.dsp->noteOn(100 + k, 0.8f);
            EXPECT_EQ(e.voices[k].note, 100 + k) << k;
        }
    }
}

TEST(VoicePool, TheInstrumentsStealByAgePastAFloatsCount) {
    {
        SCOPED_TRACE("electric piano");
        expectStealsByAge<Tines>(*orvl_effect_tines(), tines::kVoices);
    }
    {
        SCOPED_TRACE("FM");
        expectStealsByAge<Fm>(*orvl_effect_fm(), fm::kVoices);
    }
    {
        SCOPED_TRACE("strings");
        expectStealsByAge<Strings>(*orvl_effect_strings(), strings::kVoices);
    }
}

}  // namespace
}  // namespace orvl::fx::test

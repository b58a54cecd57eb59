#pragma once
// "O2 Transient": shapes the attack and the sustain of every hit without a
// threshold. Four peak followers of the louder channel give an attack
// measure (an almost instant follower against one whose attack ATTACK SHAPE
// sets) and a sustain measure (a long release against a short one); weighted
// by ATTACK and SUSTAIN they retarget a gain of 1/16 .. 16 every 8 samples,
// reached by a linear ramp. OUTPUT follows, and LIMIT holds the result at
// full scale. The page previews a synthetic hit at the current settings.
//
// set and process run on the audio thread and allocate nothing; draw on the
// UI thread reads only the meters' shown copies and the View's values.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/Meters.h"

namespace orvl::fx {

namespace dyn {

// One step of a peak follower: towards x by `up` while x is above it, by
// `down` otherwise.
inline float follow(float env, float x, float up, float down) { return env + (x - env) * (x > env ? up : down); }

// The coefficient of a one-pole with a time constant of `seconds`.
float onePoleCoef(float seconds, float rate);

// The four peak followers of the louder channel the transient shapers
// measure with: `fast` and `slow` differ in their attack, `shortEnv` and
// `longEnv` (with the fast attack) in their release.
struct FollowerCoefs {
    float attack = 0.0f, slowAttack = 0.0f;
    float release = 0.0f;  // of fast and slow
    float releaseShort = 0.0f, releaseLong = 0.0f;
};
struct Followers {
    float fast = 0.0f, slow = 0.0f, shortEnv = 0.0f, longEnv = 0.0f;

    void step(float x, FollowerCoefs const& k) {
        fast = follow(fast, x, k.attack, k.release);
        slow = follow(slow, x, k.slowAttack, k.release);
        shortEnv = follow(shortEnv, x, k.attack, k.releaseShort);
        longEnv = follow(longEnv, x, k.attack, k.releaseLong);
    }
    void clear() { fast = slow = shortEnv = longEnv = 0.0f; }
};

// A preview of a synthetic hit: the area filled, its guide lines across it,
// the dry curve thin and dim, the shaped one in the accent, the outline.
struct Guide {
    float y;
    char const* role;
};
void previewCurves(View const& v, float x, float y, float w, float h, std::initializer_list<Guide> guides,
                   std::vector<float> const& dry, std::vector<float> const& shaped);

}  // namespace dyn

namespace transient {
enum Param : int { kAttack, kAttackShape, kSustain, kOutput, kLimit, kCount };
}

class StockTransient : public Dsp {
public:
    float rate = kDefaultRate;
    // 0.2 ms attacks (the slow one's ATTACK SHAPE sets), releases of 80 ms
    // (fast and slow), 25 ms and 400 ms.
    dyn::Followers env;
    dyn::FollowerCoefs k;
    float attackAmt = 0.0f, sustainAmt = 0.0f;
    float outGain = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    float limGain = 1.0f;
    float limRelease = 0.0f;
    bool limit = true;
    std::int32_t countdown = 0;
    dyn::Meters meters;
    float blockMin = 1.0f;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 6.45; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // The page's preview at these values: the dry and the shaped level curve
    // of a synthetic hit, as x, y pairs of 560 points each.
    static void preview(float const* values, std::vector<float>& dry, std::vector<float>& shaped);
};

}  // namespace orvl::fx

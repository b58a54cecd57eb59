#pragma once
// The Classic compressors on the shared engine: Opto, VCA and Vintage (one
// class, CompFx, with the engine's mode and the ranges of ATTACK and RELS)
// and the Bus Compressor with its OLDSKOOL feedback switch. Every value is a
// whole number of the maker's range; set recomputes a group of coefficients
// only when one of its numbers changed, and prepare marks them all not yet
// computed.
//
// prepare, set, process and tail run on the audio thread; draw and the
// summary on the UI thread, reading only the CompMeter and the View.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/ClassicComp.h"

namespace orvl::fx {

namespace acvdyn {

// What the Classic compressors share around their engine: the cached whole
// numbers (at most eight; prepare marks them all not computed), the meter,
// the block, the tail.
class EngineFx : public Dsp {
public:
    Comp engine;
    std::array<std::int32_t, 8> cached{};
    CompMeter meter;

    void prepare(float sr) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return engine.tail(); }
    bool hasView() const override { return true; }

protected:
    explicit EngineFx(int mode) { engine.mode = mode; }
};

class CompFx : public EngineFx {
public:
    enum Param : int { kDryWet, kInput, kAttack, kRels, kThresh, kRatio, kKnee, kOutput, kCount };
    static constexpr std::array<int, kCount> kLo{0, -6, 0, 0, -50, 1, 1, -6};
    static constexpr std::array<int, kCount> kHi{100, 18, 100, 100, 0, 20, 100, 24};

    float attackMinMs, attackMaxMs;
    float releaseMinMs, releaseMaxMs;

    static std::vector<ParamDef> params();
    // One page "Compressor" with every parameter, and the cursor in order.
    static void layout(EffectDef& def);
    static std::string summary(float const* values);

    void set(float const* p, Ctx const& c) override;
    void draw(View& v) override;

protected:
    CompFx(int mode, float attackMin, float attackMax, float releaseMin, float releaseMax);
};

}  // namespace acvdyn

class StockCompOpto : public acvdyn::CompFx {
public:
    StockCompOpto() : CompFx(0, 1.0f, 100.0f, 40.0f, 2000.0f) {}
};

class StockCompVca : public acvdyn::CompFx {
public:
    StockCompVca() : CompFx(1, 0.05f, 100.0f, 5.0f, 2000.0f) {}
};

class StockCompVintage : public acvdyn::CompFx {
public:
    StockCompVintage() : CompFx(2, 0.2f, 100.0f, 20.0f, 3000.0f) {}
};

class StockBusComp : public acvdyn::EngineFx {
public:
    enum Param : int { kDryWet, kAttack, kRels, kThresh, kRatio, kOldskool, kOutput, kCount };
    static constexpr std::array<int, kCount> kLo{0, 0, 0, -50, 1, 0, -6};
    static constexpr std::array<int, kCount> kHi{100, 100, 100, 0, 20, 1, 24};

    StockBusComp() : EngineFx(3) {}

    void set(float const* p, Ctx const& c) override;
    void draw(View& v) override;
};

}  // namespace orvl::fx

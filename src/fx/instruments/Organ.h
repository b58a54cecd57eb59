#pragma once
// The built-in drawbar organ: 91 sine tone wheels that run all the time and
// that every sounding key feeds through its nine drawbars (folded back at
// both ends of the wheel range), single-trigger percussion, key click, an
// overdrive and a rotating speaker (treble horn and bass drum, each with its
// Doppler delay and amplitude modulation, heard by two microphones) for the
// stereo output. Velocity is ignored; all 128 keys can sound at once.
//
// set, process, control and the note operations run on the audio thread on
// fixed storage. draw runs on the UI thread and reads of the engine only the
// rotor angles and speeds that process publishes as relaxed atomics.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fx/Dsp.h"

namespace orvl::fx {

namespace organ {

enum : int {
    kBar16, kBar513, kBar8, kBar4, kBar223, kBar2, kBar135, kBar113, kBar1, kPercussion, kPercDecay, kPercLevel,
    kKeyClick, kSpeed, kDepth, kDrive, kVolume, kCount
};

inline constexpr int kWheels = 91;  // MIDI notes 24 .. 114
inline constexpr int kBars = 9;
inline constexpr int kKeys = 128;
inline constexpr int kLine = 256;
inline constexpr int kSubBlock = 16;
// Silent frames rendered (the speaker's tail) before the organ goes idle.
inline constexpr std::int32_t kTailFrames = 512;

// Each drawbar's transposition of the key, in semitones.
inline constexpr int kBarSemitones[kBars] = {-12, 7, 0, 12, 19, 24, 28, 31, 36};

}  // namespace organ

class Organ : public Dsp {
public:
    Organ();
    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void noteOn(int key, float velocity) override;
    void noteOff(int key) override;
    void allNotesOff() override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // One sub-block of 1 to 16 frames: the envelopes and rotor speeds move
    // on and the tone wheels are added into out.
    void control(int frames, float* out);

    static void drawbar(View const& v, float x, float y, float w, float h, int index);
    // The drawbar settings as digits grouped 2, 4 and 3 ("88 8000 000").
    static std::string registration(View const& v);
    // A preset's pairs: the nine drawbar settings (indices 0 to 8), then `rest`.
    static std::vector<std::pair<std::uint32_t, float>> drawbarValues(
        std::array<std::uint8_t, organ::kBars> const& bars, std::vector<std::pair<std::uint32_t, float>> rest);

    float rate = kDefaultRate;
    float sine[1025];
    std::uint32_t wheelPhase[organ::kWheels];
    std::uint32_t wheelStep[organ::kWheels];
    float wheelLevel[organ::kWheels]{};
    float wheelTarget[organ::kWheels]{};
    std::uint8_t keyWheel[organ::kKeys][organ::kBars];
    float keyEnv[organ::kKeys]{};
    std::uint8_t keyHolds[organ::kKeys]{};
    bool keyActive[organ::kKeys]{};
    std::int32_t activeKeys[organ::kKeys]{};
    std::int32_t activeCount = 0;
    std::int32_t heldCount = 0;
    float barGain[organ::kBars] = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    std::int32_t percMode = 0;
    float percDecay = 0.1f;
    float percLevel = 0.6f;
    float click = 0.4f;
    float attackMs = 3.0f;
    float releaseMs = 9.0f;
    bool fast = false;
    float depth = 0.7f;
    float drive = 0.2f;
    float volume = 0.5f;
    float driveGain = 1.0f;
    float driveNorm = 1.0f;
    float driveBias = 0.0f;
    float biasShape = 0.0f;
    float percEnv = 0.0f;
    float clickEnv = 0.0f;
    float clickDecay = 0.99097073f;
    float clickLow = 0.0f;
    float clickBand = 0.0f;
    float clickLowCoef = 0.06875968f;
    float clickBandCoef = 0.5095242f;
    std::uint32_t noise = 0x2545F491u;
    float shaped = 0.0f;
    float dcOut = 0.0f;
    float split1 = 0.0f;
    float split2 = 0.0f;
    float splitCoef = 0.10772479f;
    float hornLine[organ::kLine]{};
    float drumLine[organ::kLine]{};
    std::int32_t writePos = 0;
    std::int32_t idleFrames = 0;  // held at kTailFrames + 1 once past it
    bool idle = false;
    float level = 0.0f;
    float levelCoef = 0.0015105605f;
    bool snapLevel = true;
    float hornCos = 1.0f, hornSin = 0.0f;
    float hornStepCos = 1.0f, hornStepSin = 0.0f;
    float hornRate = 0.83f;
    float drumCos = 1.0f, drumSin = 0.0f;
    float drumStepCos = 1.0f, drumStepSin = 0.0f;
    float drumRate = 0.67f;
    // What the page shows, published at the end of every process.
    std::atomic<float> hornAngle{0.0f}, drumAngle{0.0f};
    std::atomic<float> hornRateShown{0.0f}, drumRateShown{0.0f};

private:
    void tune(float sr);
    void resetPhases();
    void turnRotors(int frames);
    void publish();
};

}  // namespace orvl::fx

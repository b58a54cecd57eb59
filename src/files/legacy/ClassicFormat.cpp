/*
 * Turns the raw bytes and numbers of classic programs into usable values and back. A program is
 * first recognised by its leading bytes, then each note record is unpacked into a ClassicNote or
 * packed from one, with every range limit applied on the way out. The envelope, cutoff and tuning
 * functions convert the stored numbers to seconds, hertz and semitones. Most conversions have an
 * inverse here, so a change to one direction has to be matched in the other. The tables are
 * constant and the functions keep no state, so call order does not matter.
 */
#include "files/legacy/ClassicFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/PadCutoff.h"
#include "platform/LittleEndian.h"

namespace orvl {

std::array<std::uint8_t, 8> const kMpc3000FixedAt2707{0x00, 0x88, 0x78, 0x00, 0x14, 0x0C, 0x2D, 0xCE};
std::array<std::uint8_t, 8> const kMpc2000xlFixedAfterName{0x00, 0x88, 0x78, 0x0C, 0x2D, 0x00, 0x14, 0xCE};
std::array<std::uint8_t, 4> const kMpc2000xlFixedAfter50{0x23, 0x40, 0x00, 0x19};

std::array<std::uint8_t, 200> const kMpc2000xlFixedTail{
    0x02, 0x00, 0x48, 0x00, 0xD0, 0x07, 0x00, 0x00, 0x63, 0x01, 0x14, 0x08, 0x1D, 0xFC, 0x32, 0x33, 0x02, 0x32, 0x3C, 0x08,
    0x05, 0x0A, 0x14, 0x14, 0x32, 0x00, 0x00, 0x02, 0x0F, 0x19, 0x00, 0x05, 0x41, 0x14, 0x1E, 0x01, 0x05, 0x00, 0x00, 0x05,
    0x63, 0x00, 0xF4, 0xFF, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x4F, 0x01, 0x4F, 0x01, 0x00, 0x42,
    0x4F, 0x01, 0x00, 0x42, 0x4F, 0x01, 0x00, 0x42, 0x32, 0x00, 0x63, 0x28, 0x00, 0x3C, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00,
    0x63, 0x01, 0x14, 0x08, 0x1D, 0xFC, 0x32, 0x33, 0x02, 0x32, 0x3C, 0x08, 0x05, 0x0A, 0x14, 0x14, 0x32, 0x00, 0x00, 0x02,
    0x0F, 0x19, 0x00, 0x05, 0x41, 0x14, 0x1E, 0x01, 0x05, 0x00, 0x00, 0x05, 0x63, 0x00, 0xF4, 0xFF, 0x0C, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x4F, 0x01, 0x4F, 0x01, 0x00, 0x42, 0x4F, 0x01, 0x00, 0x42, 0x4F, 0x01, 0x00, 0x42,
    0x32, 0x00, 0x63, 0x28, 0x00, 0x3C, 0x00, 0x00, 0x04, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x32, 0x00, 0x23, 0x00, 0x3E, 0x33,
    0x5A, 0x32, 0x14, 0x00, 0x00, 0x00, 0x32, 0x00, 0x23, 0x00, 0x3E, 0x33, 0x5A, 0x32, 0x14, 0x00, 0x00, 0x00, 0x32, 0x00,
    0x23, 0x00, 0x3E, 0x33, 0x5A, 0x32, 0x14, 0x00, 0x00, 0x00, 0x32, 0x00, 0x23, 0x00, 0x3E, 0x33, 0x5A, 0x32, 0x14, 0x00};

std::array<std::uint8_t, 44> const kMpc1000FixedTail{
    0x00, 0x00, 0x01, 0x00, 0x88, 0x78, 0xCE, 0x32, 0x00, 0x7F, 0x00, 0x64, 0x00, 0x64, 0x00,
    0x01, 0x01, 0x88, 0x78, 0xCE, 0x32, 0x00, 0x7F, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00,
    0x64, 0x00, 0x01, 0x00, 0x88, 0x78, 0x00, 0x01, 0x00, 0x88, 0x78, 0x00, 0x00, 0x00};

std::array<std::uint16_t, 101> const kClassicCutoff{
    164,   172,   180,   188,   197,   206,   216,   226,   237,   248,   260,   272,   285,   298,   312,
    327,   342,   358,   375,   393,   412,   431,   451,   472,   495,   518,   542,   568,   595,   623,
    652,   683,   715,   749,   784,   821,   860,   900,   943,   987,   1034,  1082,  1133,  1187,  1243,
    1301,  1363,  1427,  1494,  1565,  1638,  1716,  1796,  1881,  1970,  2062,  2160,  2261,  2368,  2480,
    2597,  2719,  2847,  2981,  3122,  3269,  3423,  3584,  3753,  3930,  4115,  4309,  4512,  4725,  4948,
    5181,  5425,  5681,  5948,  6229,  6522,  6830,  7151,  7488,  7841,  8211,  8598,  9003,  9427,  9872,
    10337, 10824, 11334, 11868, 12428, 13013, 13627, 14269, 14941, 15646, 16383};

namespace {

// Clamping comes before the narrowing cast, so 300 held to 0..100 is stored as 100 and does not
// wrap to 44.
std::uint8_t byteIn(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::uint8_t>(std::clamp(v, lo, hi));
}

// Milliseconds of an MPC2000(XL) envelope value 1..100.
float curve1Ms(int value) {
    // The value must be at least 1, because 0 would make the divisor zero. Value 1 gives 2984
    // steps and about 1 ms; value 63 gives 2 steps.
    double const steps = 67104768.0 / (static_cast<double>((value * value + 1) >> 1) * 22491.0);
    // From value 64 on the quotient rounds to 1, so 64 to 100 all last 32766 / 11 = 2979 ms.
    long long const n = std::max(1LL, std::llround(steps));
    return 32766.0f / static_cast<float>(n) / 11.0f;
}

}  // namespace

int classicNearest(double x) {
    // NaN passes through clamp unchanged and has no defined integer result, so it leaves here.
    if (std::isnan(x))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(std::clamp(x, lo, hi)));
}

bool isClassicPgm(std::vector<std::uint8_t> const& bytes, ProgramFormat& format) {
    std::size_t const size = bytes.size();
    // The size test covers both comparisons, which read up to byte 14.
    if (size >= 20 && std::memcmp(&bytes[4], "MPC1000 ", 8) == 0 && std::memcmp(&bytes[12], "PGM", 3) == 0) {
        format = ProgramFormat::Mpc1000;
        return true;
    }
    if (size < 2 || bytes[0] != 7)
        return false;
    // Both second bytes report the same format, so a reader has to look at byte 1 again to choose
    // the layout. Four bytes are enough to read the 16-bit count at offset 2.
    if ((bytes[1] == 1 || bytes[1] == 4) && size >= 4) {
        format = ProgramFormat::Mpc2000xl;
        return true;
    }
    // Here the full length is part of the recognition, so a shorter file with these leading bytes
    // is not taken for a classic program.
    if (bytes[1] == 0 && size >= kMpc3000Bytes) {
        format = ProgramFormat::Mpc3000;
        return true;
    }
    return false;
}

// Reads bytes 0 to 22 of the record. Values with a closed set of choices are limited here, while
// the other bytes pass as stored, so callers must still clamp them.
ClassicNote decodeClassicNote(std::uint8_t const* r) {
    ClassicNote n;
    n.sample = r[0] == 255 ? -1 : r[0];
    n.mode = std::min<int>(r[1], 3);
    n.velocity1 = r[2];
    n.note1 = r[3];
    n.velocity2 = r[4];
    n.note2 = r[5];
    n.overlap = std::min<int>(r[6], 2);
    n.muteNote1 = r[7];
    n.muteNote2 = r[8];
    // The signed cast restores negative tunings: bytes 88 FF hex form FF88, which is -120, or 12
    // semitones down.
    n.tune = static_cast<std::int16_t>(le16(r + 9));
    n.attack = r[11];
    n.decay = r[12];
    n.decayMode = r[13] == 1 ? 1 : 0;
    n.cutoff = r[14];
    n.resonance = r[15];
    n.filterAttack = r[16];
    n.filterDecay = r[17];
    n.filterEnvAmount = r[18];
    n.velToLevel = r[19];
    n.velToAttack = r[20];
    n.velToStart = r[21];
    n.velToCutoff = r[22];
    // The record holds neither level nor pan; these neutral values stand until the reader fills
    // them from the mixer area.
    n.level = 100;
    n.pan = 50;
    return n;
}

void encodeClassicNote(ClassicNote const& n, std::uint8_t* r) {
    r[0] = n.sample < 0 ? 255 : static_cast<std::uint8_t>(n.sample);
    r[1] = byteIn(n.mode, 0, 3);
    r[2] = byteIn(n.velocity1, 0, 127);
    // Note fields stop at 98, the last note that has a record, and 0 stays available for none.
    r[3] = byteIn(n.note1, 0, 98);
    r[4] = byteIn(n.velocity2, 0, 127);
    r[5] = byteIn(n.note2, 0, 98);
    r[6] = byteIn(n.overlap, 0, 2);
    r[7] = byteIn(n.muteNote1, 0, 98);
    r[8] = byteIn(n.muteNote2, 0, 98);
    // The clamp allows 12 semitones either way; going through int16 keeps the two's complement
    // pattern that decoding expects.
    auto const tune = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(n.tune, -120, 120)));
    putLe16(r + 9, tune);
    r[11] = byteIn(n.attack, 0, 100);
    r[12] = byteIn(n.decay, 0, 100);
    r[13] = n.decayMode > 0 ? 1 : 0;
    r[14] = byteIn(n.cutoff, 0, 100);
    r[15] = byteIn(n.resonance, 0, 15);
    r[16] = byteIn(n.filterAttack, 0, 100);
    r[17] = byteIn(n.filterDecay, 0, 100);
    r[18] = byteIn(n.filterEnvAmount, 0, 100);
    r[19] = byteIn(n.velToLevel, 0, 100);
    r[20] = byteIn(n.velToAttack, 0, 100);
    r[21] = byteIn(n.velToStart, 0, 100);
    r[22] = byteIn(n.velToCutoff, 0, 100);
    // Decoding ignores this byte, but writing it leaves no part of the 24-byte record undefined.
    r[23] = 0;
}

float classicEnvSeconds(int value, int curve) {
    // Zero has to leave early: the MPC2000 formula would divide by zero and the two exponential
    // ones would give 1 ms.
    if (value <= 0)
        return 0.0f;
    int const v = std::min(value, 100);
    if (curve == kCurveMpc2000)
        return curve1Ms(v) / 1000.0f;
    // Exponential from 1 ms: value 50 gives about 71 ms and 100 gives 5 s.
    if (curve == kCurveMpc3000)
        return std::pow(5000.0f, static_cast<float>(v) / 100.0f) / 1000.0f;
    // The same shape reaching 30 s, so value 50 gives about 173 ms.
    return std::pow(30000.0f, std::min(static_cast<float>(v) / 100.0f, 1.0f)) / 1000.0f;
}

// Mind the argument order: the curve comes first here but second in classicEnvSeconds.
int classicEnvValue(int curve, float seconds) {
    float const ms = seconds * 1000.0f;
    if (curve == kCurveMpc2000) {
        // The first value whose time comes closest; none nearer than ms itself gives 0.
        float best = ms;
        int result = 0;
        for (int v = 1; v <= 100; ++v) {
            float const d = std::fabs(curve1Ms(v) - ms);
            // The small margin lets a later value win only when it is clearly closer. Values 64 to
            // 100 share one time, so 3 s gives 64.
            if (best - 0.0001f > d) {
                best = d;
                result = v;
            }
        }
        return result;
    }
    // Written as a negated comparison so that NaN gives 0 as well as times under 1 ms.
    if (!(ms >= 1.0f))
        return 0;
    // Inverts the power of 5000, whose natural logarithm is 8.517193: 1 s is 6.908 * 100 / 8.517,
    // which rounds to 81.
    if (curve == kCurveMpc3000)
        return std::clamp(classicNearest(std::log(ms) * 100.0f / 8.517193f), 0, 100);
    return std::clamp(classicNearest(std::min(std::log(ms) / 10.308952f, 1.0f) * 100.0f), 0, 100);
}

double classicCutoffHz(int value) {
    std::uint16_t const t = kClassicCutoff[static_cast<std::size_t>(std::clamp(value, 0, 100))];
    // The table rises throughout, so the frequency does too, from about 70 Hz at value 0 to about
    // 7350 Hz at 100.
    return 14037.465980705183 * std::asin((2.0 * t + 1.0) / 65536.0);
}

int classicCutoffValue(float hz) {
    // NaN as the lowest, infinity as the highest frequency there is.
    float const f = std::isnan(hz) ? 1.0f : std::clamp(hz, 1.0f, std::numeric_limits<float>::max());
    float const target = std::log(f);
    int best = 0;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int v = 0; v <= 100; ++v) {
        // Distances are compared as logarithms, so nearness means the smallest frequency ratio,
        // not the smallest difference in hertz. Frequencies beyond the table's ends give 0 or 100.
        float const d = std::fabs(std::log(static_cast<float>(classicCutoffHz(v))) - target);
        if (d < bestDistance) {
            bestDistance = d;
            best = v;
        }
    }
    return best;
}

float mpc1000CutoffHz(int value) { return cutoffHz(std::clamp(static_cast<float>(value) / 100.0f, 0.0f, 1.0f)); }

int mpc1000CutoffValue(float hz) {
    return classicNearest(cutoffPosition(std::isnan(hz) ? 0.0f : hz) * 100.0f);  // a NaN reads as the bottom
}

// Undoes kMpc1000FilterTypes for types 2, 11 and 7, which give 1, 2 and 3. Stored type 4 also
// reads as project type 2 and so comes back as 1.
std::uint8_t mpc1000FilterType(std::uint8_t projectType) {
    if (projectType == 0)
        return 0;
    if (projectType >= 6 && projectType <= 10)
        return 3;
    if (projectType >= 11 && projectType <= 14)
        return 2;
    return 1;
}

void classicTuning(std::int64_t cents, std::int32_t& semitones, std::int32_t& restCents) {
    // This bound keeps the quotient within 32 bits; the arithmetic stays in 64 bits until the
    // final casts.
    std::int64_t const limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} * 100;
    std::int64_t const c = std::clamp(cents, -limit, limit);
    semitones = static_cast<std::int32_t>(c / 100);
    restCents = static_cast<std::int32_t>(c - 100 * (c / 100));
}

}  // namespace orvl

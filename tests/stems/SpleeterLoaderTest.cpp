// The ".orvlnn" loader on crafted files: each case a generated tiny model with
// records added, replaced or cut, or bytes written by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include "StemModelFiles.h"
#include "TempRoots.h"
#include "stems/SpleeterSeparator.h"
#include "stems/SpleeterWeights.h"

namespace orvl {
namespace {

using test::OrvlnnBytes;

constexpr char kNotModel[] = "Not a stem model file";
constexpr char kDamaged[] = "Stem model file is damaged";
constexpr char kMissing[] = "Stem model is missing layers";

OrvlnnBytes tiny() { return test::spleeterModel(test::tinySpleeterShape(), 7); }

std::string u32(std::uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// A record header by hand: name, rank and dimensions, no values.
std::string header(std::string const& name, std::vector<std::uint32_t> const& dims) {
    std::string s(2, '\0');
    auto const n = static_cast<std::uint16_t>(name.size());
    std::memcpy(s.data(), &n, 2);
    s += name;
    s += static_cast<char>(dims.size());
    for (std::uint32_t d : dims)
        s += u32(d);
    return s;
}

std::vector<float> filled(std::size_t n, float v) { return std::vector<float>(n, v); }

// The four tensors of a normalisation, every channel alike.
OrvlnnBytes norm(OrvlnnBytes b, int index, std::uint32_t channels, float gamma, float beta, float mean, float variance) {
    std::string const name = spleeter::layerName("batch_normalization", index);
    b.tensor(name + "/gamma", {channels}, filled(channels, gamma));
    b.tensor(name + "/beta", {channels}, filled(channels, beta));
    b.tensor(name + "/moving_mean", {channels}, filled(channels, mean));
    b.tensor(name + "/moving_variance", {channels}, filled(channels, variance));
    return b;
}

class SpleeterLoader : public ::testing::Test {
protected:
    std::string write(std::string const& bytes) {
        std::string const path = (dir_ / ("model" + std::to_string(files_++) + ".orvlnn")).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // loadWeights on the bytes; the error text ("" when it loaded).
    std::string load(std::string const& bytes, spleeter::Weights& w) {
        std::string error;
        bool const ok = spleeter::loadWeights(write(bytes), w, &error);
        EXPECT_EQ(ok, w.loaded);
        EXPECT_EQ(ok, error.empty()) << error;
        return error;
    }
    test::TempDir dir_;
    int files_ = 0;
};

TEST_F(SpleeterLoader, CraftedFilesGiveTheirTexts) {
    std::string const valid = tiny().bytes();
    struct Case {
        char const* what;
        std::function<std::string()> bytes;
        char const* error;  // "" when the file loads
    };
    Case const cases[] = {
        {"a whole generated model", [&] { return valid; }, ""},
        {"7 bytes", [] { return std::string("ORVLNN0"); }, kNotModel},
        {"another magic", [&] { return "ORVLNN02" + valid.substr(8); }, kNotModel},
        {"the magic alone", [] { return std::string("ORVLNN01"); }, kDamaged},
        {"the magic and part of the count", [] { return std::string("ORVLNN01\1\0", 10); }, kDamaged},
        {"no records", [] { return OrvlnnBytes().bytes(); }, kMissing},
        {"a dimension of 65536", [] { return tiny().tensor("extra", {65536}, filled(65536, 1.0f)).bytes(); }, ""},
        {"a dimension of 0", [] { return tiny().raw(header("extra", {0})).bytes(tiny().count() + 1); }, kDamaged},
        {"a dimension of 65537",
         [] { return tiny().raw(header("extra", {65537}) + std::string(65537 * 4, '\0')).bytes(tiny().count() + 1); },
         kDamaged},
        {"rank 9",
         [] { return tiny().raw(header("extra", {1, 1, 1, 1, 1, 1, 1, 1, 1}) + u32(0)).bytes(tiny().count() + 1); },
         kDamaged},
        {"rank 8", [] { return tiny().tensor("extra", {1, 1, 1, 1, 2, 1, 1, 1}, {1.0f, 2.0f}).bytes(); }, ""},
        // Read with more or fewer values, the records after it would not parse.
        {"rank 0 holding one float first",
         [] {
             OrvlnnBytes const model = tiny();
             return OrvlnnBytes().tensor("scalar", {}, {3.0f}).raw(model.bytes().substr(12)).bytes(1 + model.count());
         },
         ""},
        {"more values than the file could hold",
         [] { return tiny().raw(header("extra", {65536, 65536})).bytes(tiny().count() + 1); }, kDamaged},
        {"values ending exactly at the end", [] { return tiny().tensor("last", {3}, {1, 2, 3}).bytes(); }, ""},
        {"values one byte past the end",
         [] {
             std::string b = tiny().tensor("last", {3}, {1, 2, 3}).bytes();
             b.pop_back();
             return b;
         },
         kDamaged},
        {"a count beyond the records", [] { return tiny().bytes(tiny().count() + 1); }, kDamaged},
        {"a record cut in its name", [] { return tiny().raw(std::string("\x09\0ab", 4)).bytes(tiny().count() + 1); },
         kDamaged},
        {"unasked tensors and trailing bytes",
         [] { return tiny().tensor("dense/kernel", {2, 2}, {1, 2, 3, 4}).bytes() + "trailing bytes"; }, ""},
        {"the last record not counted (a normalisation missing)", [] { return tiny().bytes(tiny().count() - 1); },
         kMissing},
        {"an encoder kernel of rank 3", [] { return tiny().tensor("conv2d_3/kernel", {5, 5, 30}, filled(750, 0.1f)).bytes(); },
         kMissing},
        {"an encoder bias one too long", [] { return tiny().tensor("conv2d_9/bias", {6}, filled(6, 0.1f)).bytes(); },
         kMissing},
        {"a transposed kernel of rank 5",
         [] { return tiny().tensor("conv2d_transpose_8/kernel", {1, 5, 5, 6, 14}, filled(2100, 0.1f)).bytes(); },
         kMissing},
        {"a transposed bias one too short",
         [] { return tiny().tensor("conv2d_transpose_21/bias", {3}, filled(3, 0.1f)).bytes(); }, kMissing},
        {"a normalisation of another length than its layer",
         [] { return norm(tiny(), 13, 5, 1.0f, 0.0f, 0.0f, 1.0f).bytes(); }, kMissing},
        {"normalisation tensors of unequal lengths",
         [] { return tiny().tensor("batch_normalization_20/beta", {4}, filled(4, 0.0f)).bytes(); }, kMissing},
        {"encoder 0 without two input channels",
         [] { return tiny().tensor("conv2d_14/kernel", {5, 5, 1, 3}, filled(75, 0.1f)).bytes(); }, kMissing},
        {"encoders that do not chain", [] { return tiny().tensor("conv2d_2/kernel", {5, 5, 3, 5}, filled(375, 0.1f)).bytes(); },
         kMissing},
        {"a decoder without the skip's channels",
         [] { return tiny().tensor("conv2d_transpose_1/kernel", {5, 5, 6, 7}, filled(1050, 0.1f)).bytes(); }, kMissing},
        {"a final layer of three outputs",
         [] {
             return tiny().tensor("conv2d_27/kernel", {4, 4, 1, 3}, filled(48, 0.1f)).tensor("conv2d_27/bias", {3}, filled(3, 0.0f)).bytes();
         },
         kMissing},
        // Normalisation 5 is read but never applied, so its length is not compared.
        {"normalisation 5 of any length", [] { return norm(tiny(), 5, 2, 1.0f, 0.0f, 0.0f, 1.0f).bytes(); }, ""},
        {"a value that is no number",
         [] { return tiny().tensor("conv2d_transpose_4/bias", {3}, {0.0f, std::nanf(""), 0.0f}).bytes(); }, kDamaged},
        {"a variance below -0.001", [] { return norm(tiny(), 30, 7, 1.0f, 0.0f, 0.0f, -1.0f).bytes(); },
         kDamaged},
    };
    for (Case const& c : cases) {
        spleeter::Weights w;
        EXPECT_EQ(load(c.bytes(), w), c.error) << c.what;
    }
}

TEST_F(SpleeterLoader, AMissingFileIsNamed) {
    spleeter::Weights w;
    w.loaded = true;
    std::string error = "earlier";
    std::string const path = (dir_ / "none.orvlnn").string();
    EXPECT_FALSE(spleeter::loadWeights(path, w, &error));
    EXPECT_EQ(error, "Stem model not found: " + path);
    EXPECT_FALSE(w.loaded);
    EXPECT_FALSE(spleeter::loadWeights(path, w, nullptr)) << "no text asked for";
}

TEST_F(SpleeterLoader, LayersAreNamedByStemAndIndex) {
    struct Case {
        char const* base;
        int n;
        char const* name;
    } const cases[] = {
        {"conv2d", 0, "conv2d"}, {"conv2d", 6, "conv2d_6"}, {"conv2d_transpose", 23, "conv2d_transpose_23"},
        {"batch_normalization", 47, "batch_normalization_47"}, {"batch_normalization", 10, "batch_normalization_10"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(spleeter::layerName(c.base, c.n), c.name);
}

TEST_F(SpleeterLoader, LayersKeepTheFilesValuesInTheirOrder) {
    // Recognisable values: the transposed kernel of drums decoder 2 (tiny: 5 x 5, 5 outputs, 12 inputs) holds
    // y x o i as digits; the encoder kernel of bass encoder 1 its index.
    std::vector<float> transposed;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            for (int o = 0; o < 5; ++o)
                for (int i = 0; i < 12; ++i)
                    transposed.push_back(static_cast<float>(y * 10000 + x * 1000 + o * 100 + i));
    std::vector<float> encoder(5 * 5 * 3 * 4);
    for (std::size_t i = 0; i < encoder.size(); ++i)
        encoder[i] = static_cast<float>(i);
    // The later of two records of one name counts: the first copies below are replaced.
    std::string const bytes = tiny()
                                  .tensor("conv2d_transpose_8/kernel", {5, 5, 5, 12}, transposed)
                                  .tensor("conv2d_15/kernel", {5, 5, 3, 4}, filled(300, 9.0f))
                                  .tensor("conv2d_15/kernel", {5, 5, 3, 4}, encoder)
                                  .tensor("conv2d_15/bias", {2, 2}, {1, 2, 3, 4})
                                  .bytes();
    spleeter::Weights w;
    ASSERT_EQ(load(bytes, w), "");

    spleeter::Conv const& t = w.nets[1].decoder[2];
    EXPECT_EQ(t.kh, 5);
    EXPECT_EQ(t.kw, 5);
    EXPECT_EQ(t.cout, 5);
    EXPECT_EQ(t.cin, 12);
    ASSERT_EQ(t.kernel.size(), transposed.size());
    struct At {
        int i, y, x, o;
    } const probes[] = {{0, 0, 0, 0}, {11, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 4}, {7, 3, 1, 2}, {11, 4, 4, 4}};
    for (At const& p : probes)
        EXPECT_EQ(t.kernel[static_cast<std::size_t>(((p.i * 5 + p.y) * 5 + p.x) * 5 + p.o)],
                  static_cast<float>(p.y * 10000 + p.x * 1000 + p.o * 100 + p.i))
            << "i " << p.i << " y " << p.y << " x " << p.x << " o " << p.o;

    spleeter::Conv const& e = w.nets[2].encoder[1];
    EXPECT_EQ(e.kernel, encoder) << "kept in the file's order";
    EXPECT_EQ(e.bias, (std::vector<float>{1, 2, 3, 4})) << "a bias of any rank";
    EXPECT_EQ(e.kh * 1000 + e.kw * 100 + e.cin * 10 + e.cout, 5534);
}

TEST_F(SpleeterLoader, NormalisationsFoldIntoScaleAndShift) {
    // Drums decoder 1's normalisation (batch_normalization_19), 6 channels in the tiny model.
    spleeter::Weights w;
    ASSERT_EQ(load(norm(tiny(), 19, 6, 2.0f, 1.0f, 3.0f, 0.999f).bytes(), w), "");
    spleeter::Norm const& n = w.nets[1].norms[7];
    ASSERT_EQ(n.scale.size(), 6u);
    for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_NEAR(n.scale[c], 2.0f, 2e-7f);
        EXPECT_NEAR(n.shift[c], -5.0f, 1e-6f);
    }
}

TEST_F(SpleeterLoader, AFailingLoadLeavesTheSeparatorUnloaded) {
    SpleeterSeparator sep;
    std::string error = "kept";
    ASSERT_TRUE(sep.load(write(tiny().bytes()), &error));
    EXPECT_EQ(error, "kept") << "success leaves the text alone";
    EXPECT_TRUE(sep.loaded());

    EXPECT_FALSE(sep.load(write(tiny().bytes(tiny().count() - 1)), &error));
    EXPECT_EQ(error, kMissing);
    EXPECT_FALSE(sep.loaded());
    std::array<SampleAudio, 4> out;
    out[2].rate = 1234;
    SampleAudio in;
    in.data.assign(100, 0.5f);
    EXPECT_FALSE(sep.separate(in, out, {true, true, true, true}, {}, 1));
    EXPECT_EQ(out[2].rate, 1234u) << "out untouched";

    EXPECT_TRUE(sep.load(write(tiny().bytes()), nullptr)) << "loaded again with a good file";
    EXPECT_TRUE(sep.loaded());
}

}  // namespace
}  // namespace orvl

// The v4 weights loader and the separator's load on crafted files: a magic
// and a few records, each case with the loader's result and its lines.

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "DemucsModelFiles.h"
#include "StemModelFiles.h"
#include "TempRoots.h"
#include "TextShape.h"
#include "stems/DemucsLoader.h"
#include "stems/DemucsSeparator.h"

namespace demucs {
namespace {

using orvl::test::DemucsBytes;

// Counts 0, 1, 2 and on, starting over at wrap. The files hold two-byte floats, which keep whole
// numbers up to 2048 exactly, so a value read back can be compared for equality and tells which
// place in the record it came from.
std::vector<float> ramp(std::size_t n, int wrap = 2048) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(static_cast<int>(i % static_cast<std::size_t>(wrap)));
    return v;
}

std::vector<float> same(std::size_t n, float value) { return std::vector<float>(n, value); }

// What one load leaves behind: the result, both output streams, the coverage and the model. The
// model is kept after a failure too, and a test has to check ok before it reads weights.
struct Loaded {
    bool ok = false;
    std::string out, err;
    weights_coverage coverage;
    std::unique_ptr<demucs_model> model = std::make_unique<demucs_model>();
};

// Writes crafted bytes to a numbered file in a temporary directory and loads it with both streams
// captured. Each test thereby compares the loader's lines without printing them.
class DemucsLoader : public ::testing::Test {
protected:
    // Each call makes a new name, so several files of one test can exist side by side, as the
    // separator's table needs. The stream is a temporary and is closed at the end of its
    // statement, so the bytes are in the file before the path is returned.
    std::string write(std::string const& bytes) {
        std::string const path = (dir_ / ("model" + std::to_string(files_++) + ".bin")).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    Loaded load(std::string const& bytes) { return loadPath(write(bytes)); }
    // Takes a path so that a file that does not exist can be tried too. The captures are collected
    // only when the loader returns: if it threw, they would stay open and the next capture would
    // abort the run. A test that expects an exception therefore calls the loader itself.
    static Loaded loadPath(std::string const& path) {
        Loaded r;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        r.ok = load_demucs_model(path, r.model.get(), &r.coverage);
        r.out = ::testing::internal::GetCapturedStdout();
        r.err = ::testing::internal::GetCapturedStderr();
        return r;
    }

    orvl::test::TempDir dir_;
    int files_ = 0;
};

// The first line on the error stream. It appears on success as well, so a good load leaves exactly
// this text there.
constexpr char kLoading[] = "load_demucs_model: loading model\n";

// Loads one faulty file per case and compares the whole error text. For a wrong shape the tensor's
// own loader reports first, with the two shapes, and the model loader then names the record; a
// record that fails earlier gives only that last line.
TEST_F(DemucsLoader, RefusesWhatIsNoV4FileWithItsLines) {
    // The records with false sizes are built from raw headers: the number of dimensions, the
    // name's length, the dimensions and the name. One claims 2147483647 letters for a name of 7.
    // Another has the shape 65536 x 65536 x 48, whose product is a multiple of 2^32 and would wrap
    // to 0 in 32 bits.
    struct Case {
        char const* what;
        std::string bytes;
        std::string err;  // after the "loading model" line
    } const cases[] = {
        {"3 bytes", std::string("\x34\x63\x6d", 3), "load_demucs_model: invalid model data (bad magic)\n"},
        {"no bytes", "", "load_demucs_model: invalid model data (bad magic)\n"},
        {"a v3 file", DemucsBytes(orvl::test::kDemucsV3Magic).bytes(),
         "load_demucs_model: invalid model data (bad magic)\n"},
        {"a record of the wrong size", DemucsBytes().tensor("encoder.0.conv.bias", {}, {1.0f}).bytes(),
         "load_single_tensor1d: tensor 'encoder.0.conv.bias' has wrong size in model file\n"
         "load_single_tensor1d: model file shape: [1], expected shape: [48]\n"
         "load_demucs_model: failed to load encoder.0.conv.bias\n"},
        {"a vector of 500 for 512",
         DemucsBytes().tensor("crosstransformer.layers.0.gamma_1.scale", {500}, same(500, 0.1f)).bytes(),
         "load_single_vector: vector 'crosstransformer.layers.0.gamma_1.scale' has wrong size in model file\n"
         "load_single_vector: model file shape: [500], expected shape: [512]\n"
         "load_demucs_model: failed to load crosstransformer.layers.0.gamma_1.scale\n"},
        {"the 6-source last decoder in a 4-source file",
         DemucsBytes().tensor("decoder.3.conv_tr.weight", {48, 24, 8, 1}, same(48 * 24 * 8, 0.0f)).bytes(),
         "load_single_tensor4d: tensor 'decoder.3.conv_tr.weight' has wrong size in model file\n"
         "load_single_tensor4d: model file shape: [48, 24, 8, 1], expected shape: [48, 16, 8, 1]\n"
         "load_demucs_model: failed to load decoder.3.conv_tr.weight\n"},
        {"a matrix of the wrong shape",
         DemucsBytes().tensor("freq_emb.embedding.weight", {48, 48}, same(48 * 48, 0.0f)).bytes(),
         "load_single_matrix: tensor 'freq_emb.embedding.weight' has wrong size in model file\n"
         "load_single_matrix: model file shape: [48, 48], expected shape: [512, 48]\n"
         "load_demucs_model: failed to load freq_emb.embedding.weight\n"},
        {"a channel sampler in a 6-source file",
         DemucsBytes(orvl::test::kDemucs6sMagic).tensor("channel_upsampler.bias", {512}, same(512, 0.0f)).bytes(),
         "load_demucs_model: failed to load channel_upsampler.bias\n"},
        {"the damaged name after a good record",
         DemucsBytes().tensor("encoder.0.conv.bias", {48}, same(48, 1.0f)).tensor("encoder.0.conv.bias ", {48},
                                                                                 same(48, 1.0f)).bytes(),
         "load_demucs_model: failed to load encoder.0.conv.bias \n"},
        // Outside input: nothing is allocated for what the rest of the file cannot hold.
        {"a name longer than the rest of the file", DemucsBytes().header(1, 0x7fffffff, {48}, "encoder").bytes(),
         "load_demucs_model: failed to load (a name of 2147483647 bytes)\n"},
        {"five dimensions", DemucsBytes().header(5, 3, {1, 1, 1, 1, 48}, "abc").halves(same(48, 0.0f)).bytes(),
         "load_demucs_model: failed to load (a record of 5 dimensions)\n"},
        {"a count past 32 bits",
         DemucsBytes().header(3, 19, {65536, 65536, 48}, "encoder.0.conv.bias").halves(same(48, 0.0f)).bytes(),
         "load_demucs_model: failed to load encoder.0.conv.bias\n"},
    };
    for (Case const& c : cases) {
        Loaded const r = load(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.err, kLoading + c.err) << c.what;
    }
}

TEST_F(DemucsLoader, ReportsWhatItRead) {
    // A file with nothing after its magic is a successful load of 0 tensors. The result alone
    // therefore does not say that a model is usable; the coverage does.
    Loaded const r = load(DemucsBytes().bytes());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.err, kLoading);
    EXPECT_TRUE(orvl::test::hasShape(r.out, "Loading model_file... \n"
                                            "Checking the magic of model_file\n"
                                            "Model magic is Demucs 4-source\n"
                                            "Loading demucs model... \n"
                                            "Loading weights from model_file\n"
                                            "Loaded model (0 tensors,   0.00 MB) in #.# s\n"))
        << r.out;
    // From the last point to the end there are the point, six digits, a space, the s and the line
    // break: 1 + 6 + 3 = 10 characters.
    EXPECT_EQ(r.out.size() - r.out.rfind('.'), 10u) << "six decimals";
    // The number of tensors a 4-source model expects, known from the magic even when the file
    // holds none of them.
    EXPECT_EQ(r.coverage.tensors, 533);
    EXPECT_EQ(r.coverage.filled, 0);
    EXPECT_FALSE(r.coverage.complete());

    // Two records: 48 + 1536 values of two bytes.
    Loaded const two = load(DemucsBytes()
                                .tensor("encoder.0.conv.bias", {48}, same(48, 1.0f))
                                .tensor("encoder.0.conv.weight", {48, 4, 8}, same(1536, 1.0f))
                                .bytes());
    // The (48 + 1536) * 2 = 3168 bytes are far below a hundredth of a megabyte, so the size still
    // prints as 0.00 while the count of tensors shows the two records.
    EXPECT_TRUE(two.ok);
    EXPECT_NE(two.out.find("Loaded model (2 tensors,   0.00 MB) in "), std::string::npos) << two.out;
    EXPECT_EQ(two.coverage.filled, 2);

    Loaded const missing = loadPath((dir_ / "none.bin").string());
    EXPECT_FALSE(missing.ok);
    // The parentheses make the right side a std::string first. Without them the two character
    // arrays would meet in the first + and the line would not compile.
    EXPECT_EQ(missing.err, kLoading + ("load_demucs_model: failed to open " + (dir_ / "none.bin").string() + "\n"));
}

// The magic alone decides which transformer is built and how wide the last decoders are, so files
// without any record are enough to check both kinds.
TEST_F(DemucsLoader, TheMagicSetsTheSourcesAndTheTransformer) {
    Loaded const four = load(DemucsBytes().bytes());
    ASSERT_TRUE(four.ok);
    EXPECT_TRUE(four.model->four_sources);
    // The model holds the transformer through a pointer to the common base, so the cast tells
    // which kind was built. The assertion has to stop the test here, because the lines below read
    // through the pointer.
    auto const* t4 = dynamic_cast<demucs_crosstransformer_4s const*>(four.model->crosstransformer.get());
    ASSERT_NE(t4, nullptr);
    // The 4-source transformer is 512 wide with a feed-forward layer of 4 * 512 = 2048. The
    // 6-source one is 384 wide, with 4 * 384 = 1536, and its attention input has 3 * 384 = 1152
    // rows.
    EXPECT_EQ(t4->norm_in_weight.size(), 512);
    EXPECT_EQ(t4->sa_linear1_weight[0].rows(), 2048);
    EXPECT_EQ(t4->channel_upsampler_weight.dimension(1), 384);

    Loaded const six = load(DemucsBytes(orvl::test::kDemucs6sMagic).bytes());
    ASSERT_TRUE(six.ok);
    EXPECT_FALSE(six.model->four_sources);
    EXPECT_NE(six.out.find("Model magic is Demucs 6-source\n"), std::string::npos);
    auto const* t6 = dynamic_cast<demucs_crosstransformer_6s const*>(six.model->crosstransformer.get());
    ASSERT_NE(t6, nullptr);
    EXPECT_EQ(t6->norm_in_weight.size(), 384);
    EXPECT_EQ(t6->ca_in_proj_weight[3].rows(), 1152);
    EXPECT_EQ(t6->sa_linear2_weight[5].cols(), 1536);
    EXPECT_EQ(six.coverage.tensors, 525);
    // The last decoders take 6 sources.
    EXPECT_EQ(six.model->decoder_conv_tr_weight[3].dimension(1), 24);
    // The 24 is 6 sources by 4 channels, against 16 for 4 sources. The time decoder's 12 is 6 by
    // 2, against 8.
    EXPECT_EQ(six.model->decoder_conv_tr_bias[3].size(), 24);
    EXPECT_EQ(six.model->tdecoder_conv_tr_weight[3].dimension(1), 12);
    EXPECT_EQ(six.model->tdecoder_conv_tr_bias[3].size(), 12);
    // The same record that a 4-source file is refused for, now with the magic it belongs to.
    Loaded const sixLast =
        load(DemucsBytes(orvl::test::kDemucs6sMagic)
                 .tensor("decoder.3.conv_tr.weight", {48, 24, 8, 1}, same(48 * 24 * 8, 0.5f))
                 .bytes());
    EXPECT_TRUE(sixLast.ok);
}

TEST_F(DemucsLoader, RecordsLandInTheirPlaces) {
    // Value (i 4 + j) 8 + k of a row-major record goes to element (i, j, k); a
    // trailing dimension of 1 is the same shape.
    Loaded const r = load(DemucsBytes().tensor("encoder.0.conv.weight", {48, 4, 8, 1}, ramp(1536)).bytes());
    ASSERT_TRUE(r.ok) << r.err;
    // Element (1, 2, 3) has to hold (1 * 4 + 2) * 8 + 3 = 51. All 1536 values lie below the ramp's
    // wrap, so each place has a value of its own and any swap of indices shows up.
    int wrong = 0;
    for (int i = 0; i < 48; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 8; ++k)
                wrong += r.model->encoder_conv_weight[0](i, j, k) != static_cast<float>((i * 4 + j) * 8 + k);
    EXPECT_EQ(wrong, 0);

    // Matrices (r, c) from r cols + c; 4-D tensors likewise.
    Loaded const m = load(DemucsBytes()
                              .tensor("crosstransformer.layers_t.3.cross_attn.in_proj_weight", {1536, 512},
                                      ramp(1536 * 512, 1999))
                              .tensor("crosstransformer.layers_t.4.self_attn.in_proj_weight", {1536, 512},
                                      same(1536 * 512, 0.25f))
                              .tensor("decoder.1.rewrite.weight", {384, 192, 3, 3}, ramp(384 * 192 * 9, 1997))
                              .tensor("decoder.3.dconv.layers.0.0.weight", {6, 48, 3}, same(6 * 48 * 3, 0.5f))
                              .tensor("tdecoder.0.dconv.layers.1.6.scale", {384}, same(384, 0.125f))
                              .bytes());
    ASSERT_TRUE(m.ok) << m.err;
    auto const& t = *m.model->crosstransformer;
    // The ramp wraps at 1999 here because 2048 is 4 rows of 512, and rows 0 and 4 would look
    // alike. With 1999 no two of the 1536 rows are equal. Element (700, 3) is number 358403 of the
    // record and has to hold 358403 % 1999 = 582.
    for (auto [row, col] : std::initializer_list<std::pair<int, int>>{{0, 0}, {0, 511}, {1, 0}, {1535, 511}, {700, 3}})
        EXPECT_EQ(t.ca_in_proj_weight[3](row, col), static_cast<float>((row * 512 + col) % 1999)) << row << "," << col;
    // The record of layers_t.3 fills slot 3 and leaves slot 1 at zero. In the same way layers_t.4
    // fills slot 5 of the self-attention and leaves slot 2 alone, so a number in a name is not
    // always the slot's index.
    EXPECT_EQ(t.ca_in_proj_weight[1](5, 5), 0.0f);
    EXPECT_EQ(t.sa_in_proj_weight[5](1000, 100), 0.25f);
    EXPECT_EQ(t.sa_in_proj_weight[2](1000, 100), 0.0f);
    // The last index runs fastest. For (100, 7, 2, 0) the position is ((100 * 192 + 7) * 3 + 2) *
    // 3 + 0 = 172869, and 172869 % 1997 = 1127.
    for (auto [o, i, kh, kw] :
         std::initializer_list<std::array<int, 4>>{{0, 0, 0, 0}, {383, 191, 2, 2}, {10, 20, 1, 2}, {100, 7, 2, 0}})
        EXPECT_EQ(m.model->decoder_rewrite_weight[1](o, i, kh, kw),
                  static_cast<float>((((o * 192 + i) * 3 + kh) * 3 + kw) % 1997));
    // Decoder 3 works at level 0, time decoder 0 at level 3.
    EXPECT_EQ(m.model->dconv_conv1_weight[0][1][0][0](5, 47, 2), 0.5f);
    // The indices are time branch, decoder, level 3 and sub-block 1; element 383 is the last of
    // the record. The value 0.125 is a power of two and survives the two-byte format exactly.
    EXPECT_EQ(m.model->dconv_scale[1][1][3][1](383), 0.125f);
    EXPECT_EQ(m.coverage.filled, 5);
}

// Names just outside the known ones: a layer number past the last, a leading zero, a part that
// layer does not have, a trailing space, nothing at all, and a name cut off early. A name has to
// match in full; no number is read leniently and no space is trimmed.
TEST_F(DemucsLoader, RefusesNamesOutsideItsTables) {
    for (char const* name : {"crosstransformer.layers.1.self_attn.in_proj_weight", "crosstransformer.layers.2.norm3.weight",
                             "crosstransformer.layers.5.norm1.weight", "encoder.4.conv.weight", "encoder.04.conv.weight",
                             "tencoder.4.rewrite.weight", "encoder.0.dconv.layers.2.0.bias", "decoder.0.norm1.weight",
                             "channel_upsampler.weight ", "", "freq_emb.embedding"}) {
        Loaded const r = load(DemucsBytes().tensor(name, {4}, same(4, 0.0f)).bytes());
        EXPECT_FALSE(r.ok) << name;
        // The missing shape lines show that the name was refused before the size was looked at,
        // even though four values would be wrong for a known tensor as well.
        EXPECT_EQ(r.err, kLoading + std::string("load_demucs_model: failed to load ") + name + "\n") << name;
    }
}

TEST_F(DemucsLoader, ATwiceNamedRecordCountsTwiceAndTheSecondStays) {
    Loaded const r = load(DemucsBytes()
                              .tensor("encoder.0.conv.bias", {48}, same(48, 1.0f))
                              .tensor("encoder.0.conv.bias", {48}, same(48, 2.0f))
                              .bytes());
    ASSERT_TRUE(r.ok);
    // The printed count is of records read, so a repeated name counts again. The coverage counts
    // tensors, which is why filled is 1 below although the text says 2.
    EXPECT_NE(r.out.find("Loaded model (2 tensors,"), std::string::npos);
    EXPECT_EQ(r.model->encoder_conv_bias[0](47), 2.0f);
    EXPECT_EQ(r.coverage.filled, 1);
}

TEST_F(DemucsLoader, AFileCutInsideItsLastValuesLoadsThatRecordInPart) {
    std::string const bytes = DemucsBytes().tensor("encoder.0.conv.bias", {48}, same(48, 3.0f)).bytes();
    // The cut takes 38 values of two bytes off the end, 76 bytes in all, so the header is whole
    // and the data stops after element 9.
    Loaded const r = load(bytes.substr(0, bytes.size() - 2 * 38));  // 10 of 48 values
    // The load still succeeds and the record is counted in the text. Only the coverage shows the
    // gap, so a caller who needs whole weights has to ask it.
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.out.find("Loaded model (1 tensors,"), std::string::npos);
    EXPECT_EQ(r.model->encoder_conv_bias[0](9), 3.0f);
    EXPECT_EQ(r.model->encoder_conv_bias[0](10), 0.0f) << "the rest as the constructor left it";
    EXPECT_EQ(r.coverage.filled, 0) << "a record cut short fills nothing completely";

    // Cut inside a header: the file ends there. Cut inside a name: the name
    // is longer than the rest of the file.
    std::string const two = DemucsBytes()
                                .tensor("encoder.0.conv.bias", {48}, same(48, 3.0f))
                                .tensor("encoder.1.conv.bias", {96}, same(96, 1.0f))
                                .bytes();
    // The longer file starts with the same bytes as the first one, so bytes.size() is where its
    // second record begins. 3 and 10 bytes further the file ends inside that record's header,
    // which is taken as the end of the records and not as an error.
    for (std::size_t cut : {bytes.size() + 3, bytes.size() + 10})
        EXPECT_TRUE(load(two.substr(0, cut)).ok) << cut;
    // At 16 bytes the header is complete and 4 of the name's 19 letters are there. The header now
    // promises more than the file holds, so this is refused.
    Loaded const name = load(two.substr(0, bytes.size() + 16));
    EXPECT_FALSE(name.ok);
    EXPECT_EQ(name.err, kLoading + std::string("load_demucs_model: failed to load (a name of 19 bytes)\n"));
}

// A length of -1 becomes a huge unsigned size, and the standard library throws before anything is
// read into it. The exception leaves the loader, so callers have to be ready for it besides a
// false result.
TEST_F(DemucsLoader, ANegativeNameLengthThrows) {
    std::string const path = write(DemucsBytes().header(1, -1, {48}, "").bytes());
    demucs_model model;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A try block rather than EXPECT_THROW, because the text is checked as well; the separator
    // passes that text on. The wording is that of libstdc++. The exception is caught before the
    // captures are collected, so they are closed on both ways out.
    try {
        load_demucs_model(path, &model);
        ADD_FAILURE() << "no exception";
    } catch (std::length_error const& e) {
        EXPECT_STREQ(e.what(), "cannot create std::vector larger than max_size()");
    }
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
}

// Zero from the start is what lets the other tests tell an unfilled place from a filled one. There
// is no transformer yet, because its kind depends on the magic that the loader reads.
TEST(DemucsModel, StartsWithEveryTensorAtItsShapeAndZero) {
    demucs_model m;
    EXPECT_FALSE(m.four_sources);
    EXPECT_EQ(m.crosstransformer, nullptr);
    EXPECT_EQ(m.dconv_conv1_weight[0][1][0][0].dimensions(), (Eigen::array<long, 3>{6, 48, 3}));
    EXPECT_EQ(m.decoder_rewrite_weight[0].dimensions(), (Eigen::array<long, 4>{768, 384, 3, 3}));
    // The last time decoder starts with 4 sources by 2 channels = 8, although four_sources is
    // still false. A 6-source magic makes the loader widen it to 12.
    EXPECT_EQ(m.tdecoder_conv_tr_weight[3].dimensions(), (Eigen::array<long, 3>{48, 8, 8}));
    EXPECT_EQ(m.freq_emb_weight.rows(), 512);
    EXPECT_EQ(m.freq_emb_weight.cols(), 48);
    long values = 0;
    bool zero = true;
    // Adds up the sizes and looks at each value. Once a value other than 0 is met, zero stays
    // false for the rest of the tensors.
    auto count = [&](auto const& t) {
        values += t.size();
        for (long i = 0; i < t.size(); ++i)
            zero = zero && t.data()[i] == 0.0f;
    };
    for (int i = 0; i < 4; ++i) {
        count(m.encoder_conv_weight[i]), count(m.encoder_conv_bias[i]), count(m.encoder_rewrite_weight[i]);
        count(m.encoder_rewrite_bias[i]), count(m.tencoder_conv_weight[i]), count(m.tencoder_conv_bias[i]);
        count(m.tencoder_rewrite_weight[i]), count(m.tencoder_rewrite_bias[i]), count(m.decoder_conv_tr_weight[i]);
        count(m.decoder_conv_tr_bias[i]), count(m.decoder_rewrite_weight[i]), count(m.decoder_rewrite_bias[i]);
        count(m.tdecoder_conv_tr_weight[i]), count(m.tdecoder_conv_tr_bias[i]), count(m.tdecoder_rewrite_weight[i]);
        count(m.tdecoder_rewrite_bias[i]);
    }
    // Branch, encoder or decoder side, level and sub-block: 2 * 2 * 4 * 2 = 32 places with 9
    // tensors each. With the 64 tensors of the loop above and the frequency embedding that makes
    // 353.
    for (int b = 0; b < 2; ++b)
        for (int s = 0; s < 2; ++s)
            for (int l = 0; l < 4; ++l)
                for (int j = 0; j < 2; ++j) {
                    count(m.dconv_conv1_weight[b][s][l][j]), count(m.dconv_conv1_bias[b][s][l][j]);
                    count(m.dconv_norm1_weight[b][s][l][j]), count(m.dconv_norm1_bias[b][s][l][j]);
                    count(m.dconv_conv2_weight[b][s][l][j]), count(m.dconv_conv2_bias[b][s][l][j]);
                    count(m.dconv_norm2_weight[b][s][l][j]), count(m.dconv_norm2_bias[b][s][l][j]);
                    count(m.dconv_scale[b][s][l][j]);
                }
    count(m.freq_emb_weight);
    // The sum pins the shapes that have no check of their own: a tensor that changes its size
    // moves it. The transformer is not in it, and a tensor added to the model has to be counted
    // above by hand.
    EXPECT_EQ(values, 9645768);
    EXPECT_TRUE(zero);
}

// The separator's load: its texts, and never loaded after a failure.
TEST_F(DemucsLoader, TheSeparatorsLoadTexts) {
    // The loader accepts this file, as the tests above show. The separator refuses it because the
    // coverage is not complete.
    std::string const incomplete = write(DemucsBytes().tensor("encoder.0.conv.bias", {48}, same(48, 1.0f)).bytes());
    // The separator is stricter than the loader: a 6-source file, the bare magic and a single
    // record all load there but fail here. The last case shows that an exception of the loader is
    // turned into an error text with a prefix and does not reach the caller.
    struct Case {
        char const* what;
        std::string path;
        std::string error;
    } const cases[] = {
        {"no file", (dir_ / "none.bin").string(), "Stem model not found: " + (dir_ / "none.bin").string()},
        {"a Spleeter file", orvl::test::tinySpleeterModelPath(), "Not a Demucs model file"},
        {"a 6-source file", write(DemucsBytes(orvl::test::kDemucs6sMagic).bytes()), "Not the 4-stem Demucs model"},
        {"the magic alone", write(DemucsBytes().bytes()), "Demucs model: incomplete weights file"},
        {"one record", incomplete, "Demucs model: incomplete weights file"},
        {"a negative name length", write(DemucsBytes().header(1, -5, {48}, "").bytes()),
         "Demucs model: cannot create std::vector larger than max_size()"},
    };
    for (Case const& c : cases) {
        auto sep = orvl::makeDemucsSeparator();
        // Starts with an old text, so the comparison below also shows that a failed load replaces
        // what the string held and does not add to it.
        std::string error = "earlier";
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        bool const ok = sep->load(c.path, &error);
        // The second load of the same separator passes no place for the text. It has to fail in
        // the same way without writing through the null pointer.
        bool const okQuiet = sep->load(c.path, nullptr);
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(okQuiet) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // Checked after both attempts, so neither a first nor a repeated failure may leave the
        // separator looking loaded.
        EXPECT_FALSE(sep->loaded()) << c.what;
        // The kind of model is a property of the separator itself and is answered without any
        // weights.
        EXPECT_EQ(sep->model(), orvl::StemModel::Demucs);
    }
}

}  // namespace
}  // namespace demucs

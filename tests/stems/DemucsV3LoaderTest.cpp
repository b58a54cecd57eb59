// The v3 weights loader on crafted files: a magic and a few records, each
// case with the loader's result and its lines; and the model it fills.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "DemucsModelFiles.h"
#include "TempRoots.h"
#include "TextShape.h"
#include "stems/DemucsV3Loader.h"

namespace demucs_v3 {
namespace {

using orvl::test::DemucsBytes;
using orvl::test::kDemucsV3Magic;

// Values for records where the shape or one marker value is what counts. Tests that read a field
// back pass a non-zero value, so a loaded field can be told from the constructor's zeros.
std::vector<float> same(std::size_t n, float value) { return std::vector<float>(n, value); }

// What one load left behind. The model exists before the loader runs, so a field that no record
// names still holds the constructor's values. Holding it by pointer lets the result be returned
// without copying the tensors.
struct Loaded {
    bool ok = false;
    std::string out, err;
    std::unique_ptr<demucs_v3_model> model = std::make_unique<demucs_v3_model>();
};

// Turns crafted bytes into a file and a file into a Loaded. GoogleTest builds a new fixture for
// each test, so the directory and the counter start afresh and no test sees another's files.
class DemucsV3Loader : public ::testing::Test {
protected:
    std::string write(std::string const& bytes) {
        // The counter gives model0.bin, model1.bin and so on, so several loads in one test never
        // write over each other.
        std::string const path = (dir_ / ("model" + std::to_string(files_++) + ".bin")).string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the loader opens the path. Binary mode keeps bytes that look like line
        // ends unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    Loaded load(std::string const& bytes) { return loadPath(write(bytes)); }
    // Takes a path rather than bytes, so a file that does not exist can be tried too. GoogleTest
    // allows one capture of each stream at a time, and an exception from the loader would leave
    // both running. A case that expects a throw therefore captures for itself.
    static Loaded loadPath(std::string const& path) {
        Loaded r;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        r.ok = load_demucs_v3_model(path, r.model.get());
        // Fetching the text also ends the capture, so the next load can start its own.
        r.out = ::testing::internal::GetCapturedStdout();
        r.err = ::testing::internal::GetCapturedStderr();
        return r;
    }

    orvl::test::TempDir dir_;
    int files_ = 0;
};

// The first line on stderr of every load checked here, even when the file cannot be opened.
// Expected error text is this line plus what follows it.
constexpr char kLoading[] = "load_demucs_v3_model: loading model\n";

// A file need not be complete: the loader accepts any number of records after the magic, none
// included. The one-record files of the other tests rely on this.
TEST_F(DemucsV3Loader, TheMagicAloneLoadsNothingAndSaysSo) {
    Loaded const r = load(DemucsBytes(kDemucsV3Magic).bytes());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.err, kLoading);
    EXPECT_TRUE(orvl::test::hasShape(r.out, "Loading model_file... \n"
                                            "Checking the magic of model_file\n"
                                            "Model magic is Demucs V3 MMI\n"
                                            "Loading demucs model... \n"
                                            "Loading weights from model_file\n"
                                            "Loaded model (0 tensors,   0.00 MB) in #.# s\n"))
        << r.out;
    // Counts from the last point to the end: the point, six digits, a space, the s and the line
    // end make 1 + 6 + 1 + 1 + 1 = 10 characters.
    EXPECT_EQ(r.out.size() - r.out.rfind('.'), 10u) << "six decimals";

    // 48 and 1,536 values of two bytes: 3,168 bytes.
    Loaded const two = load(DemucsBytes(kDemucsV3Magic)
                                .tensor("encoder.0.conv.bias", {48}, same(48, 1.0f))
                                .tensor("encoder.0.conv.weight", {48, 4, 8}, same(1536, 1.0f))
                                .bytes());
    // The tensor count goes up although the size still prints as 0.00, since 3,168 / 1,048,576 is
    // about 0.003.
    EXPECT_TRUE(two.ok);
    EXPECT_NE(two.out.find("Loaded model (2 tensors,   0.00 MB) in "), std::string::npos) << two.out;
    // 1024 x 1024 / 2 values make 1.00 MB: the byte total counts 2 per value.
    Loaded const mb = load(DemucsBytes(kDemucsV3Magic)
                               .tensor("encoder.4.conv.weight", {768, 384, 8, 1}, same(768 * 384 * 8, 0.5f))
                               .bytes());
    EXPECT_TRUE(mb.ok);
    // 768 x 384 x 8 is 2,359,296 values, so 4,718,592 bytes, and divided by 1,048,576 that is
    // 4.50.
    EXPECT_NE(mb.out.find("Loaded model (1 tensors,   4.50 MB) in "), std::string::npos) << mb.out;
}

// A wrong shape gives three lines: the helper for the field's kind names the tensor, then both
// shapes, and the loader closes with the name. Records refused for their header get the loader's
// line alone. A record without dimensions counts as one value, hence the shape [1]. The sizes
// 65536 x 65536 x 48 make 48 times 2^32, which would wrap to 0 in 32 bits.
TEST_F(DemucsV3Loader, RefusesWhatIsNoV3FileWithItsLines) {
    struct Case {
        char const* what;
        std::string bytes;
        std::string err;  // after the "loading model" line
    } const cases[] = {
        {"a v4 file", DemucsBytes(orvl::test::kDemucs4sMagic).bytes(),
         "load_demucs_v3_model: invalid model data (bad magic)\n"},
        {"a 6-source v4 file", DemucsBytes(orvl::test::kDemucs6sMagic).bytes(),
         "load_demucs_v3_model: invalid model data (bad magic)\n"},
        {"3 bytes", std::string("\x33\x63\x6d", 3), "load_demucs_v3_model: invalid model data (bad magic)\n"},
        {"no dimensions for 48 values", DemucsBytes(kDemucsV3Magic).tensor("encoder.0.conv.bias", {}, {1.0f}).bytes(),
         "load_single_tensor1d: tensor 'encoder.0.conv.bias' has wrong size in model file\n"
         "load_single_tensor1d: model file shape: [1], expected shape: [48]\n"
         "load_demucs_v3_model: failed to load encoder.0.conv.bias\n"},
        {"the v4 width of a residual branch",
         DemucsBytes(kDemucsV3Magic).tensor("encoder.0.dconv.layers.0.0.weight", {6, 48, 3}, same(6 * 48 * 3, 0)).bytes(),
         "load_single_tensor3d: tensor 'encoder.0.dconv.layers.0.0.weight' has wrong size in model file\n"
         "load_single_tensor3d: model file shape: [6, 48, 3], expected shape: [12, 48, 3]\n"
         "load_demucs_v3_model: failed to load encoder.0.dconv.layers.0.0.weight\n"},
        {"an LSTM matrix of the first layer's width in the second",
         DemucsBytes(kDemucsV3Magic)
             .tensor("encoder.4.dconv.layers.1.3.lstm.weight_ih_l1_reverse", {768, 192}, same(768 * 192, 0))
             .bytes(),
         "load_single_matrix: tensor 'encoder.4.dconv.layers.1.3.lstm.weight_ih_l1_reverse' has wrong size in model "
         "file\n"
         "load_single_matrix: model file shape: [768, 192], expected shape: [768, 384]\n"
         "load_demucs_v3_model: failed to load encoder.4.dconv.layers.1.3.lstm.weight_ih_l1_reverse\n"},
        {"a short linear bias",
         DemucsBytes(kDemucsV3Magic).tensor("encoder.5.dconv.layers.0.3.linear.bias", {192}, same(192, 0)).bytes(),
         "load_single_vector: vector 'encoder.5.dconv.layers.0.3.linear.bias' has wrong size in model file\n"
         "load_single_vector: model file shape: [192], expected shape: [384]\n"
         "load_demucs_v3_model: failed to load encoder.5.dconv.layers.0.3.linear.bias\n"},
        // Outside input: nothing is allocated for what the rest of the file cannot hold.
        {"a name longer than the rest of the file",
         DemucsBytes(kDemucsV3Magic).header(1, 0x7fffffff, {48}, "encoder").bytes(),
         "load_demucs_v3_model: failed to load (a name of 2147483647 bytes)\n"},
        {"five dimensions",
         DemucsBytes(kDemucsV3Magic).header(5, 3, {1, 1, 1, 1, 48}, "abc").halves(same(48, 0.0f)).bytes(),
         "load_demucs_v3_model: failed to load (a record of 5 dimensions)\n"},
        {"a count past 32 bits",
         DemucsBytes(kDemucsV3Magic)
             .header(3, 19, {65536, 65536, 48}, "encoder.0.conv.bias")
             .halves(same(48, 0.0f))
             .bytes(),
         "load_demucs_v3_model: failed to load encoder.0.conv.bias\n"},
    };
    // Each case gets its own file and a new model, so one refusal cannot affect the next. The
    // whole of stderr is compared, so an extra line fails as well as a missing one.
    for (Case const& c : cases) {
        Loaded const r = load(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.err, kLoading + c.err) << c.what;
    }

    Loaded const missing = loadPath((dir_ / "none.bin").string());
    EXPECT_FALSE(missing.ok);
    // The parentheses make the right side a std::string first, because two character arrays cannot
    // be added. The loading line comes before the attempt to open the file.
    EXPECT_EQ(missing.err, kLoading + ("load_demucs_v3_model: failed to open " + (dir_ / "none.bin").string() + "\n"));
}

// Names must match exactly: a leading zero, a trailing space or a trailing zero byte is enough for
// refusal. Others name a layer or part the model has no field for. The encoder runs from 0 to 5
// and the time encoder from 0 to 4, so encoder.6 and tencoder.5 are outside. The error has no
// shape line, so the name decides before the shape {4} matters.
TEST_F(DemucsV3Loader, RefusesNamesOutsideTheModel) {
    for (std::string const& name : std::vector<std::string>{"tencoder.4.rewrite.weight", "tdecoder.0.rewrite.weight", "decoder.2.norm1.weight", "encoder.6.conv.weight",
          "encoder.04.conv.weight", "", "encoder.0.conv.bias ", std::string("encoder.0.conv.bias\0", 20),
          "encoder.4.dconv.layers.0.6.scale", "encoder.0.dconv.layers.0.8.scale", "encoder.4.dconv.layers.0.3.lstm.weight_ih_l2",
          "decoder.0.dconv.layers.0.0.weight", "crosstransformer.norm_in.weight", "tencoder.5.conv.weight",
          "decoder.6.conv_tr.weight", "tdecoder.5.conv_tr.bias"}) {
        Loaded const r = load(DemucsBytes(kDemucsV3Magic).tensor(name, {4}, same(4, 0.0f)).bytes());
        EXPECT_FALSE(r.ok) << name;
        // The line prints the name as text: up to a zero byte in it.
        EXPECT_EQ(r.err, kLoading + std::string("load_demucs_v3_model: failed to load ") + name.c_str() + "\n")
            << name;
    }
}

TEST_F(DemucsV3Loader, NamesGoToTheirFieldsOfTheirKinds) {
    // Values that tell positions apart. 1999 is prime, so the pattern does not line up with the
    // dimensions and a swapped axis shows. It is also below 2048, up to which a two-byte half
    // float holds every integer exactly, so the checks can ask for equality.
    auto ramp = [](std::size_t n) {
        std::vector<float> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<float>(i % 1999);
        return v;
    };
    Loaded const r = load(DemucsBytes(kDemucsV3Magic)
                              .tensor("encoder.4.conv.weight", {768, 384, 8, 1}, ramp(768 * 384 * 8))
                              .tensor("encoder.5.conv.weight", {1536, 768, 4}, ramp(1536 * 768 * 4))
                              .tensor("decoder.0.conv_tr.weight", {1536, 768, 4}, same(1536 * 768 * 4, 0.25f))
                              .tensor("decoder.1.conv_tr.weight", {768, 384, 8, 1}, same(768 * 384 * 8, 0.75f))
                              .tensor("encoder.5.dconv.layers.1.3.lstm.bias_hh_l1_reverse", {1536}, ramp(1536))
                              .tensor("encoder.4.dconv.layers.0.4.query_decay.weight", {16, 192, 1}, same(16 * 192, 2))
                              .tensor("tencoder.3.dconv.layers.1.6.scale", {384}, same(384, 0.125f))
                              .tensor("decoder.5.conv_tr.bias", {16}, same(16, 3.0f))
                              .tensor("tdecoder.4.conv_tr.weight", {48, 8, 8}, same(48 * 64, 4.0f))
                              .tensor("tdecoder.0.norm2.bias", {384}, same(384, 5.0f))
                              .tensor("freq_emb.embedding.weight", {512, 48}, ramp(512 * 48))
                              .bytes());
    ASSERT_TRUE(r.ok) << r.err;
    demucs_v3_model const& m = *r.model;
    // The expected value is the ramp at the flat position with the last axis running fastest. For
    // (5, 100, 3) that is (5 x 384 + 100) x 8 + 3 = 16163, and 16163 % 1999 = 171. The first and
    // last corners show that the whole record arrived.
    for (auto [o, i, k] : std::initializer_list<std::array<int, 3>>{{0, 0, 0}, {767, 383, 7}, {5, 100, 3}})
        EXPECT_EQ(m.encoder_4_conv_weight(o, i, k, 0), static_cast<float>(((o * 384 + i) * 8 + k) % 1999));
    for (auto [o, i, k] : std::initializer_list<std::array<int, 3>>{{0, 0, 0}, {1535, 767, 3}, {900, 2, 1}})
        EXPECT_EQ(m.encoder_5_conv_weight(o, i, k), static_cast<float>(((o * 768 + i) * 4 + k) % 1999));
    EXPECT_EQ(m.decoder_0_conv_tr_weight(1535, 767, 3), 0.25f);
    EXPECT_EQ(m.decoder_1_conv_tr_weight(767, 383, 7, 0), 0.75f);
    // The indices come from the name: encoder 5 is 1 (the number less 4), then residual layer 1,
    // LSTM layer l1, and 1 for the reverse direction.
    EXPECT_EQ(m.deep_lstm_bias_hh[1][1][1][1](1535, 0), 1535.0f);
    // The neighbours stay at zero: here the forward direction of the same layer, and below it the
    // reverse direction of LSTM layer 0. A mix-up of the two last indices would show.
    EXPECT_EQ(m.deep_lstm_bias_hh[1][1][1][0](1535, 0), 0.0f);
    EXPECT_EQ(m.deep_lstm_bias_hh[1][1][0][1](1535, 0), 0.0f);
    EXPECT_EQ(m.deep_attn_query_decay_weight[0][0](15, 191, 0), 2.0f);
    // The first index is the branch, 1 for the time encoder and 0 for the frequency encoder. The
    // next line checks that the frequency twin was not written.
    EXPECT_EQ(m.dconv_scale[1][3][1](383), 0.125f);
    EXPECT_EQ(m.dconv_scale[0][3][1](383), 0.0f);
    // The decoder arrays are numbered from different layers. Decoder 5 lands at 3, as decoders 0
    // and 1 have fields of their own, while time decoder 4 also lands at 3, as only time decoder 0
    // is kept apart.
    EXPECT_EQ(m.decoder_conv_tr_bias[3](15), 3.0f);
    EXPECT_EQ(m.tdecoder_conv_tr_weight[3](47, 7, 7), 4.0f);
    EXPECT_EQ(m.tdecoder_0_norm2_bias(383), 5.0f);
    EXPECT_EQ(m.freq_emb_weight(511, 47), static_cast<float>((511 * 48 + 47) % 1999));
    // Pins the row order: with 48 values to a row, the second row starts with the value 48.
    // Filling column by column would put 1 here.
    EXPECT_EQ(m.freq_emb_weight(1, 0), 48.0f);
}

// The loader does not refuse a repeated name. Each record is read into the same field in file
// order, so the last one wins, while the count is of records and not of distinct names.
TEST_F(DemucsV3Loader, ATwiceNamedRecordCountsTwiceAndTheSecondStays) {
    Loaded const r = load(DemucsBytes(kDemucsV3Magic)
                              .tensor("encoder.0.conv.bias", {48}, same(48, 1.0f))
                              .tensor("encoder.0.conv.bias", {48}, same(48, 2.0f))
                              .bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.out.find("Loaded model (2 tensors,"), std::string::npos);
    EXPECT_EQ(r.model->encoder_conv_bias[0](47), 2.0f);
}

// The end of the file within the values is no error: the record counts as loaded and the values
// that are missing leave the field as it was. Indices 9 and 10 are the last value present and the
// first one absent.
TEST_F(DemucsV3Loader, AFileCutInsideItsLastValuesLoadsThatRecordInPart) {
    std::string const bytes = DemucsBytes(kDemucsV3Magic).tensor("encoder.0.conv.bias", {48}, same(48, 3.0f)).bytes();
    Loaded const r = load(bytes.substr(0, bytes.size() - 2 * 38));  // 10 of 48 values
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.out.find("Loaded model (1 tensors,"), std::string::npos);
    EXPECT_EQ(r.model->encoder_conv_bias[0](9), 3.0f);
    EXPECT_EQ(r.model->encoder_conv_bias[0](10), 0.0f) << "the rest as the constructor left it";
}

// Unlike the other bad headers, this one ends in an exception and not in a false result, so the
// test writes the file and captures the streams itself instead of using load.
TEST_F(DemucsV3Loader, ANegativeNameLengthThrows) {
    std::string const path = write(DemucsBytes(kDemucsV3Magic).header(1, -1, {48}, "").bytes());
    demucs_v3_model model;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    try {
        load_demucs_v3_model(path, &model);
        // ADD_FAILURE notes the failure and goes on. FAIL would return from here and leave both
        // captures running for the tests that follow.
        ADD_FAILURE() << "no exception";
    } catch (std::length_error const& e) {
        // This is libstdc++'s own text for a vector made with too large a size, so the check is
        // tied to that standard library.
        EXPECT_STREQ(e.what(), "cannot create std::vector larger than max_size()");
    }
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace demucs_v3

// Feeds the Demucs v3 weights loader files: raw bytes, or a small file of
// real v3 records with bytes overwritten and its end cut off (DemucsFuzzInput.h),
// each loaded into the one model built for the process (the loader changes
// no shape, so runs do not depend on each other). No crash, no undefined
// behaviour, no allocation past the file's size; a refusal ends in one of the
// loader's lines (or the exception of a negative name length); the model's
// shapes stay as built.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "DemucsFuzzInput.h"
#include "FuzzScratch.h"
#include "stems/DemucsV3Loader.h"

namespace {

using namespace orvl::fuzz::demucs;

void check(bool ok, char const* what) { orvl::fuzz::check(ok, "demucs v3 weights fuzz", what); }

std::string const& smallV3Records() {
    static std::string const bytes = smallRecordsOf(orvl::test::kDemucsV3Magic, orvl::test::demucsV3Tensors());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const path = orvl::fuzz::scratchDir("demucs-v3") + "/demucs-v3.bin";
    static std::unique_ptr<demucs_v3::demucs_v3_model> const model =
        std::make_unique<demucs_v3::demucs_v3_model>();
    std::string const bytes = orvl::fuzz::overwrittenFile(smallV3Records(), data, size);
    check(orvl::fuzz::writeInput(path, bytes.data(), bytes.size()), "cannot write the scratch file");

    bool ok = false;
    bool threw = false;
    std::string err;
    {
        Streams streams;
        try {
            ok = demucs_v3::load_demucs_v3_model(path, model.get());
        } catch (std::length_error const&) {
            threw = true;
        }
        err = streams.err.str();
    }
    check(model->encoder_4_conv_weight.dimension(0) == 768 && model->deep_lstm_weight_ih[1][1][1][1].cols() == 768 &&
              model->freq_emb_weight.rows() == 512,
          "a shape changed");
    if (threw)
        return 0;
    if (!ok) {
        if (!isRefusal(err, "load_demucs_v3_model"))
            std::fprintf(stderr, "%s", err.c_str());
        check(isRefusal(err, "load_demucs_v3_model"), "a refusal without the loader's line");
        return 0;
    }
    check(err == "load_demucs_v3_model: loading model\n", "an accepted file with a failure line");
    return 0;
}

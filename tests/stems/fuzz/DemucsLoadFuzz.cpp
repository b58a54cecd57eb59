// Feeds the Demucs weights loader files (DemucsFuzzInput.h) and loads each
// into the one model built for the process, its source-count shapes put back
// first so that runs do not depend on each other. The loader builds the
// transformer's 140 MB on every call, so this target is slow; the record
// reader has a fast one of its own (DemucsRecordsFuzz). No crash, no
// undefined behaviour, no allocation past the file's size; a refusal ends in
// one of the loader's lines (or the exception of a negative name length); an
// accepted file fills no more tensors than its magic asks for.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "DemucsFuzzInput.h"
#include "FuzzScratch.h"
#include "stems/DemucsLoader.h"

namespace {

using namespace orvl::fuzz::demucs;

void check(bool ok, char const* what) { orvl::fuzz::check(ok, "demucs weights fuzz", what); }

// The model, built once, and what a 6-source load changes in it.
struct SharedModel {
    std::unique_ptr<demucs::demucs_model> model = std::make_unique<demucs::demucs_model>();
    Eigen::Tensor<float, 4> decoderWeight = model->decoder_conv_tr_weight[3];
    Eigen::Tensor<float, 1> decoderBias = model->decoder_conv_tr_bias[3];
    Eigen::Tensor<float, 3> tdecoderWeight = model->tdecoder_conv_tr_weight[3];
    Eigen::Tensor<float, 1> tdecoderBias = model->tdecoder_conv_tr_bias[3];
    bool fourSources = model->four_sources;

    demucs::demucs_model& fresh() {
        model->decoder_conv_tr_weight[3] = decoderWeight;
        model->decoder_conv_tr_bias[3] = decoderBias;
        model->tdecoder_conv_tr_weight[3] = tdecoderWeight;
        model->tdecoder_conv_tr_bias[3] = tdecoderBias;
        model->four_sources = fourSources;
        model->crosstransformer.reset();
        return *model;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const path = orvl::fuzz::scratchDir("demucs") + "/htdemucs-4s.bin";
    static SharedModel shared;
    std::string const bytes = fileBytes(data, size);
    check(orvl::fuzz::writeInput(path, bytes.data(), bytes.size()), "cannot write the scratch file");

    demucs::demucs_model& model = shared.fresh();
    demucs::weights_coverage coverage;
    bool ok = false;
    bool threw = false;
    std::string err;
    {
        Streams streams;
        try {
            ok = demucs::load_demucs_model(path, &model, &coverage);
        } catch (std::length_error const&) {
            threw = true;
        }
        err = streams.err.str();
    }
    if (threw)
        return 0;
    if (!ok) {
        if (!isRefusal(err))
            std::fprintf(stderr, "%s", err.c_str());
        check(isRefusal(err), "a refusal without the loader's line");
        check(coverage.tensors == 0 && coverage.filled == 0, "a refused file counts tensors");
        return 0;
    }
    check(err == "load_demucs_model: loading model\n", "an accepted file with a failure line");
    check(model.crosstransformer != nullptr, "an accepted file without its transformer");
    check(coverage.tensors == (model.four_sources ? 533 : 525), "the tensors of the magic");
    check(coverage.filled >= 0 && coverage.filled <= coverage.tensors, "more tensors filled than there are");
    return 0;
}

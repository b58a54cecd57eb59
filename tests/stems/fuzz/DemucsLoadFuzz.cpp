// Feeds the Demucs weights reader raw bytes, or a small file of real records
// (the generated model's small tensors under their own names) with bytes
// overwritten, the magic switched to six sources and the file cut short.
// Most inputs go through the record reader alone, each record into one of
// five fields of the five kinds picked by its name's length (so that sizes
// agree as often as they differ); with bits 3 and 4 of the first byte set,
// the whole loader reads the file into the one model built for the process,
// its source-count shapes put back first so that runs do not depend on each
// other. No crash, no undefined behaviour, no allocation past the file's
// size; a refusal ends in one of the loader's lines (or the exception of a
// negative name length); an accepted file fills no more tensors than its
// magic asks for.

#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemucsModelFiles.h"
#include "FuzzScratch.h"
#include "stems/DemucsLoader.h"
#include "stems/DemucsRecords.h"

namespace {

void check(bool ok, char const* what) { orvl::fuzz::check(ok, "demucs weights fuzz", what); }

// The generated file's tensors of at most 2048 values, as whole records.
std::string const& smallRecords() {
    static std::string const bytes = [] {
        orvl::test::DemucsBytes file(orvl::test::kDemucs4sMagic);
        for (orvl::test::DemucsTensor const& t : orvl::test::demucsTensors(4)) {
            if (t.count() > 2048)
                continue;
            std::vector<float> values(static_cast<std::size_t>(t.count()));
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = static_cast<float>(i % 13) * 0.125f - 0.75f;
            file.tensor(t.name, t.dims, values);
        }
        return file.bytes();
    }();
    return bytes;
}

std::string fileBytes(std::uint8_t const* data, std::size_t size) {
    if (size == 0 || (data[0] & 1) == 0)
        return std::string(reinterpret_cast<char const*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    std::string bytes = smallRecords();
    if (data[0] & 4)
        bytes[0] = static_cast<char>(orvl::test::kDemucs6sMagic & 0xFF);
    std::size_t at = 1;
    std::uint32_t cut = 0;
    bool first = true;
    for (; at + 5 <= size; at += 5) {
        std::uint32_t offset;
        std::memcpy(&offset, data + at, 4);
        if (first)
            cut = offset;
        first = false;
        bytes[offset % bytes.size()] = static_cast<char>(data[at + 4]);
    }
    if (data[0] & 2)
        bytes.resize(cut % (bytes.size() + 1));
    return bytes;
}

// The model, built once, and what a 6-source load changes in it.
struct SharedModel {
    std::unique_ptr<demucscpp::demucs_model> model = std::make_unique<demucscpp::demucs_model>();
    Eigen::Tensor<float, 4> decoderWeight = model->decoder_conv_tr_weight[3];
    Eigen::Tensor<float, 1> decoderBias = model->decoder_conv_tr_bias[3];
    Eigen::Tensor<float, 3> tdecoderWeight = model->tdecoder_conv_tr_weight[3];
    Eigen::Tensor<float, 1> tdecoderBias = model->tdecoder_conv_tr_bias[3];
    bool fourSources = model->four_sources;

    demucscpp::demucs_model& fresh() {
        model->decoder_conv_tr_weight[3] = decoderWeight;
        model->decoder_conv_tr_bias[3] = decoderBias;
        model->tdecoder_conv_tr_weight[3] = tdecoderWeight;
        model->tdecoder_conv_tr_bias[3] = tdecoderBias;
        model->four_sources = fourSources;
        model->crosstransformer.reset();
        return *model;
    }
};

// The loader's progress goes to standard output (dropped here), its failures
// to the error stream (kept for the check).
struct Streams {
    std::ostringstream out, err;
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    ~Streams() {
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
    }
};

bool startsWith(std::string const& s, char const* prefix) { return s.rfind(prefix, 0) == 0; }

std::string lastLine(std::string const& err) {
    if (err.empty() || err.back() != '\n')
        return "";
    std::size_t const from = err.rfind('\n', err.size() - 2);
    return err.substr(from == std::string::npos ? 0 : from + 1);
}

// The last line of the error stream is one of the loader's refusals.
bool isRefusal(std::string const& err) {
    std::string const line = lastLine(err);
    return line == "load_demucs_model: invalid model data (bad magic)\n" ||
           startsWith(line, "load_demucs_model: failed to load ");
}

// One field of each kind, of sizes the small records have.
struct Fields {
    Eigen::Tensor<float, 1> one{512};
    Eigen::Tensor<float, 3> three{48, 2, 8};
    Eigen::Tensor<float, 4> four{48, 4, 8, 1};
    Eigen::VectorXf vector = Eigen::VectorXf::Zero(1536);
    Eigen::MatrixXf matrix = Eigen::MatrixXf::Zero(8, 48);

    demucscpp::weight_field pick(std::size_t i) {
        switch (i % 5) {
        case 0: return one;
        case 1: return three;
        case 2: return four;
        case 3: return vector;
        default: return matrix;
        }
    }
};

// The record loop on its own: headers, names and values until the end, a
// refusal or a size that does not fit.
void readRecords(std::string const& path, long long size) {
    static Fields fields;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    check(file != nullptr, "cannot read the scratch file");
    std::fseek(file, 4, SEEK_SET);
    Streams streams;
    for (int records = 0;; ++records) {
        demucscpp::weight_record record;
        demucscpp::record_status status;
        try {
            status = demucscpp::read_record_header(file, size, "load_demucs_model", record);
        } catch (std::length_error const&) {
            break;
        }
        if (status == demucscpp::record_status::end) {
            check(streams.err.str().empty(), "the end of the file with a failure line");
            break;
        }
        if (status == demucscpp::record_status::refused) {
            check(startsWith(lastLine(streams.err.str()), "load_demucs_model: failed to load "), "a refusal without its line");
            break;
        }
        check(static_cast<long long>(record.name.size()) <= size, "a name longer than the file");
        long long count = 1;
        for (std::int32_t d : record.dims)
            count *= d;
        check(count == record.count, "the count is not the dimensions' product");
        bool whole = false;
        std::size_t const bytes = demucscpp::load_weight_field(file, record, fields.pick(record.name.size()), &whole);
        if (bytes == 0) {
            std::string const err = streams.err.str();
            check(err.find("has wrong size in model file\n") != std::string::npos &&
                      lastLine(err).find(" shape: [") != std::string::npos,
                  "a size that does not fit without its two lines");
            break;
        }
        check(bytes == 2 * static_cast<std::size_t>(record.count), "the byte count is not the record's");
        if (!whole) {
            check(std::feof(file) != 0, "values missing before the end of the file");
            break;
        }
    }
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const path = orvl::fuzz::scratchDir("demucs") + "/htdemucs-4s.bin";
    static SharedModel shared;
    std::string const bytes = fileBytes(data, size);
    check(orvl::fuzz::writeInput(path, bytes.data(), bytes.size()), "cannot write the scratch file");

    if (size == 0 || (data[0] & 0x18) != 0x18) {
        readRecords(path, static_cast<long long>(bytes.size()));
        return 0;
    }

    demucscpp::demucs_model& model = shared.fresh();
    demucscpp::weights_coverage coverage;
    bool ok = false;
    bool threw = false;
    std::string err;
    {
        Streams streams;
        try {
            ok = demucscpp::load_demucs_model(path, &model, &coverage);
        } catch (std::length_error const&) {
            threw = true;
        }
        err = streams.err.str();
    }
    if (threw)
        return 0;
    if (!ok) {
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

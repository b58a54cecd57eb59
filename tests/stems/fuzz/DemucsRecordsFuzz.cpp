// Feeds the Demucs weights record reader files (DemucsFuzzInput.h): record
// headers and names, each record's values into one of five fields of the
// five kinds picked by its name's length (so that sizes agree as often as
// they differ), to the end, a refusal or a size that does not fit. No crash,
// no undefined behaviour, no allocation past the file's size; a refusal ends
// in its line, a size that does not fit in the reader's two lines, and values
// are missing only at the end of the file.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "DemucsFuzzInput.h"
#include "FuzzScratch.h"
#include "stems/DemucsRecords.h"

namespace {

using namespace orvl::fuzz::demucs;

void check(bool ok, char const* what) { orvl::fuzz::check(ok, "demucs records fuzz", what); }

// One field of each kind, of sizes the small records have.
struct Fields {
    Eigen::Tensor<float, 1> one{48};
    Eigen::Tensor<float, 3> three{2, 3, 16};
    Eigen::Tensor<float, 4> four{2, 2, 3, 16};
    Eigen::VectorXf vector = Eigen::VectorXf::Zero(384);
    Eigen::MatrixXf matrix = Eigen::MatrixXf::Zero(8, 64);

    demucs::weight_field pick(std::size_t i) {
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
        demucs::weight_record record;
        demucs::record_status status;
        try {
            status = demucs::read_record_header(file, size, "load_demucs_model", record);
        } catch (std::length_error const&) {
            break;
        }
        if (status == demucs::record_status::end) {
            check(streams.err.str().empty(), "the end of the file with a failure line");
            break;
        }
        if (status == demucs::record_status::refused) {
            // The record's name (as text: to its first zero byte, the line cut
            // at 1023 bytes), or what stands for it when the name is not read.
            std::string const err = streams.err.str(), prefix = "load_demucs_model: failed to load ";
            bool const named = err == (prefix + record.name.c_str() + "\n").substr(0, 1023);
            bool const unnamed = err.rfind(prefix + "(a ", 0) == 0 && err.size() > prefix.size() + 5 &&
                                 err.compare(err.size() - 2, 2, ")\n") == 0 &&
                                 err.find('\n') == err.size() - 1;
            check(named || unnamed, "a refusal without its line");
            break;
        }
        check(static_cast<long long>(record.name.size()) <= size, "a name longer than the file");
        __int128 count = 1;  // four factors of 32 bits fit
        for (std::int32_t d : record.dims)
            count *= d;
        check(count == record.count, "the count is not the dimensions' product");
        bool whole = false;
        std::size_t const bytes = demucs::load_weight_field(file, record, fields.pick(record.name.size()), &whole);
        if (bytes == 0) {
            std::string const err = streams.err.str();
            // The first line names the record: a long name cuts it at 1023 bytes.
            bool const first = err.find("has wrong size in model file\n") != std::string::npos ||
                               std::string(record.name.c_str()).size() > 960;
            check(first && err.find(" shape: [") != std::string::npos && err.back() == '\n',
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
    static std::string const path = orvl::fuzz::scratchDir("demucs-records") + "/htdemucs-4s.bin";
    std::string const bytes = fileBytes(data, size);
    check(orvl::fuzz::writeInput(path, bytes.data(), bytes.size()), "cannot write the scratch file");
    readRecords(path, static_cast<long long>(bytes.size()));
    return 0;
}

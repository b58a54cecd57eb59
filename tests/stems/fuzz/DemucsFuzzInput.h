#pragma once
// What the Demucs weights fuzz targets share: the file an input stands for
// (raw bytes, or a small file of real records with bytes overwritten, the
// magic switched to six sources and the end cut off), the loader's streams
// taken aside, and the test of a refusal's line.

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "DemucsModelFiles.h"
#include "FuzzScratch.h"

namespace orvl::fuzz::demucs {

// The first 80 of a generated file's tensors of at most 512 values, as
// whole records: a small file keeps the runs fast.
inline std::string smallRecordsOf(std::uint32_t magic, std::vector<orvl::test::DemucsTensor> const& tensors) {
    orvl::test::DemucsBytes file(magic);
    int records = 0;
    for (orvl::test::DemucsTensor const& t : tensors) {
        if (t.count() > 512 || ++records > 80)
            continue;
        std::vector<float> values(static_cast<std::size_t>(t.count()));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i % 13) * 0.125f - 0.75f;
        file.tensor(t.name, t.dims, values);
    }
    return file.bytes();
}

inline std::string const& smallRecords() {
    static std::string const bytes = smallRecordsOf(orvl::test::kDemucs4sMagic, orvl::test::demucsTensors(4));
    return bytes;
}

// The input as a file (FuzzScratch.h) over the small file; bit 2 of the
// first byte makes it a 6-source file.
inline std::string fileBytes(std::uint8_t const* data, std::size_t size) {
    std::string bytes = smallRecords();
    if (size > 0 && (data[0] & 5) == 5)
        bytes[0] = static_cast<char>(orvl::test::kDemucs6sMagic & 0xFF);
    return overwrittenFile(std::move(bytes), data, size);
}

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


// The loader's error stream: its first line, then a refusal (a record's name
// may hold any byte, line ends and a forged refusal too, so this tells only
// that a refusal line is there).
inline bool isRefusal(std::string const& err, std::string const& function = "load_demucs_model") {
    std::string const first = function + ": loading model\n";
    if (err.rfind(first, 0) != 0 || err.size() == first.size() || err.back() != '\n')
        return false;
    std::string const rest = err.substr(first.size());
    return rest == function + ": invalid model data (bad magic)\n" ||
           rest.find(function + ": failed to load ") != std::string::npos;
}

}  // namespace orvl::fuzz::demucs

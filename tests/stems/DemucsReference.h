#pragma once
// The NumPy reference of the Demucs v4 network (reference/demucs_v4.py) as
// the tests use it: a job's stages, computed once per machine in the build
// folder's cache (keyed by the hashes of the script, the weights and the
// input) and read back, and the generated 4-source model loaded once per process.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "DemucsModelFiles.h"
#include "StemAudio.h"
#include "TempRoots.h"
#include "stems/DemucsLoader.h"

namespace demucs::test {

struct RefTensor {
    std::array<long, 3> dims{};
    std::vector<float> values;  // column-major, first index fastest
};
using RefStages = std::map<std::string, RefTensor>;

// The job's stages ("segment": one forward pass of a 2 x 343980 input;
// "driver": the whole inference of a 2 x N input) of a reference script with
// its weights (the v4 network's unless given). Fails the test when the
// reference cannot run.
inline RefStages referenceRun(std::string const& kind, Eigen::MatrixXf const& input,
                              std::string const& script = ORVL_DEMUCS_REFERENCE,
                              std::string const& weights = orvl::test::demucsModelPath(4)) {
    RefStages stages;
    orvl::test::TempDir dir;
    std::string const in = (dir / "input.f32").string();
    {
        std::ofstream f(in, std::ios::binary);
        for (long c = 0; c < 2; ++c)
            for (long t = 0; t < input.cols(); ++t) {
                float const v = input(c, t);
                f.write(reinterpret_cast<char const*>(&v), sizeof v);
            }
    }
    // One BLAS thread: the reference runs beside the other tests, where more
    // threads spin in the kernel more than they compute.
    std::string const command = std::string("env -u DEMUCS_EVERY_SEGMENT OPENBLAS_NUM_THREADS=1 '") + ORVL_NUMPY_PYTHON + "' '" + script +
                                "' --weights '" + weights + "' --cache '" + ORVL_TEST_CACHE_DIR + "' --job '" + kind + ":" + in + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return stages;
    }
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    int const status = pclose(pipe);
    std::istringstream lines(output);
    std::string job, folder;
    lines >> job >> folder;
    if (status != 0 || folder.empty()) {
        ADD_FAILURE() << "the NumPy reference failed (python3 with numpy, from scripts/install-deps.sh): " << command
                      << "\n"
                      << output;
        return stages;
    }
    std::ifstream index(folder + "/index.txt");
    std::string name;
    RefTensor t;
    while (index >> name >> t.dims[0] >> t.dims[1] >> t.dims[2]) {
        t.values.resize(static_cast<std::size_t>(t.dims[0] * t.dims[1] * t.dims[2]));
        std::ifstream data(folder + "/" + name + ".f32", std::ios::binary);
        data.read(reinterpret_cast<char*>(t.values.data()), static_cast<std::streamsize>(t.values.size() * 4));
        EXPECT_TRUE(data.good()) << folder << "/" << name;
        stages[name] = t;
    }
    EXPECT_FALSE(stages.empty()) << folder;
    return stages;
}

// The largest difference from the reference over the reference's RMS.
inline double relativeError(float const* ours, RefTensor const& ref) {
    double squares = 0, worst = 0;
    for (std::size_t i = 0; i < ref.values.size(); ++i) {
        squares += static_cast<double>(ref.values[i]) * ref.values[i];
        worst = std::max(worst, std::abs(static_cast<double>(ours[i]) - ref.values[i]));
    }
    double const rms = std::sqrt(squares / static_cast<double>(std::max<std::size_t>(1, ref.values.size())));
    return rms > 0 ? worst / rms : worst;
}

// One stage of a pass where the pass leaves it, with its expected shape.
struct RefStage {
    char const* name;
    Eigen::Tensor<float, 3> const& ours;
    std::array<long, 3> dims;
};

// Every stage against the reference's, each within tolerance of its RMS;
// prints each stage's error and the worst.
inline void expectStagesMatch(RefStages const& ref, std::vector<RefStage> const& stages, double tolerance) {
    double worst = 0;
    std::string worstStage;
    for (RefStage const& s : stages) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.ours.dimensions(), (Eigen::array<long, 3>{s.dims[0], s.dims[1], s.dims[2]}));
        auto const it = ref.find(s.name);
        ASSERT_NE(it, ref.end());
        ASSERT_EQ(static_cast<long>(it->second.values.size()), s.ours.size());
        double const e = relativeError(s.ours.data(), it->second);
        EXPECT_LE(e, tolerance);
        std::printf("%-18s %.3g\n", s.name, e);
        if (e > worst)
            worst = e, worstStage = s.name;
    }
    std::printf("worst: %s %.3g of its RMS\n", worstStage.c_str(), worst);
}

// The generated 4-source model, loaded once per process.
inline demucs_model const& generatedModel() {
    static std::unique_ptr<demucs_model> const model = [] {
        auto m = std::make_unique<demucs_model>();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        bool const ok = load_demucs_model(orvl::test::demucsModelPath(4), m.get());
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ok);
        return m;
    }();
    return *model;
}

// Interleaved audio as the network's 2 x N input (channel 0 twice for mono).
inline Eigen::MatrixXf networkInput(orvl::SampleAudio const& a) {
    long const n = static_cast<long>(a.data.size() / a.channels);
    Eigen::MatrixXf m(2, n);
    for (long t = 0; t < n; ++t)
        for (int c = 0; c < 2; ++c)
            m(c, t) = a.data[static_cast<std::size_t>(t) * a.channels + (a.channels >= 2 ? c : 0)];
    return m;
}

// The fixed stereo input of the comparisons: 343,980 samples of partials and noise.
inline orvl::SampleAudio referenceAudio() { return orvl::test::music(44100, 2, 343980); }

}  // namespace demucs::test

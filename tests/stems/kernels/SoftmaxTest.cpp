// The attention's softmax against one in double precision, under every
// machine code: lengths around the vector width, scores far apart (whose
// smallest exponentials vanish) and a column of equal scores.

#include "stems/kernels/Softmax.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MachineCodes.h"

namespace demucs {
namespace {

TEST(Softmax, MatchesTheSumOfExponentialsInDoublePrecision) {
    struct Case {
        long n;
        float spread;  // scores from -spread to +spread
        float scale;
    };
    Case const cases[] = {{1, 1.f, 1.f},    {7, 3.f, 0.5f},    {8, 3.f, 0.125f}, {9, 40.f, 1.f},
                          {300, 0.f, 1.f},  {300, 200.f, 1.f}, {2688, 20.f, 0.125f}, {1345, 5.f, 2.f}};
    unsigned seed = 5;
    for (auto const& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.n) + ", spread " + std::to_string(c.spread));
        std::vector<float> s(static_cast<std::size_t>(c.n));
        for (float& v : s) {
            seed = seed * 1664525u + 1013904223u;
            v = c.spread * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
        double const m = *std::max_element(s.begin(), s.end());
        std::vector<double> want(s.size());
        double sum = 0;
        for (std::size_t j = 0; j < s.size(); ++j)
            sum += want[j] = std::exp(static_cast<double>(c.scale) * (s[j] - m));
        test::for_each_machine_code([&](std::string const&) {
            std::vector<float> v = s;
            softmax_inplace(v.data(), c.n, c.scale);
            double got_sum = 0;
            for (std::size_t j = 0; j < v.size(); ++j) {
                double const w = want[j] / sum;
                ASSERT_NEAR(v[j], w, 2e-6 * w + 1e-30) << j;
                got_sum += v[j];
            }
            EXPECT_NEAR(got_sum, 1.0, 1e-5);
        });
    }
}

}  // namespace
}  // namespace demucs

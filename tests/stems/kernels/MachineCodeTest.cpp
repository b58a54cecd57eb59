// The kernels' machine codes: which this processor runs and how one is
// chosen, and each variant of the GELU beside the portable one (the
// softmax's against double precision: SoftmaxTest; the products' beside each
// other: GemmTest; the norms': DemucsLayersTest; Spleeter's: SpleeterNetTest).
#include "stems/kernels/MachineCode.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MachineCodes.h"
#include "TestData.h"
#include "stems/kernels/Gelu.h"

namespace demucs {
namespace {

std::vector<std::uint32_t> bits(std::vector<float> const& v) {
    std::vector<std::uint32_t> b;
    for (float x : v)
        b.push_back(std::bit_cast<std::uint32_t>(x));
    return b;
}

TEST(MachineCode, TheWidestThisProcessorRunsIsChosenAndAnUnknownNameChangesNothing) {
    std::vector<std::string> const codes = detail::machine_codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), "portable");
    EXPECT_EQ(detail::chosen_machine_code(), detail::widest_machine_code());
    ASSERT_TRUE(detail::use_machine_code("portable"));
    EXPECT_EQ(detail::chosen_machine_code(), detail::machine_code::portable);
    for (char const* name : {"", "no such code", "Portable"})
        EXPECT_FALSE(detail::use_machine_code(name)) << name;
    EXPECT_EQ(detail::chosen_machine_code(), detail::machine_code::portable);
    ASSERT_TRUE(detail::use_machine_code(codes.front()));
    EXPECT_EQ(detail::chosen_machine_code(), detail::widest_machine_code());
}

TEST(MachineCode, AVariantRunsUnderItsCodeAndEveryWiderOne) {
    using detail::machine_code;
    // The widest entry at or below the chosen code wins.
    constexpr detail::variant<int> kVariants[] = {{machine_code::portable, 0}, {machine_code::avx2, 2}};
    struct Case {
        machine_code chosen;
        int picked;
    } const cases[] = {{machine_code::portable, 0}, {machine_code::avx2, 2}, {machine_code::avx512, 2}};
    for (Case const& c : cases) {
        detail::machine_code_choice().store(c.chosen);
        EXPECT_EQ(detail::pick(kVariants), c.picked) << static_cast<int>(c.chosen);
    }
    detail::machine_code_choice().store(detail::widest_machine_code());
}

TEST(MachineCode, EveryGeluVariantGivesThePortableBits) {
    // The clamp at +-4 (after the scale by 1/sqrt 2), zeros, denormals,
    // infinities and a run whose length leaves a tail for every vector width.
    std::vector<float> in = {0.0f,     -0.0f,    5.6568f,  5.6569f, -5.6569f, 40.0f, -40.0f,
                             1e-30f,   -1e-30f,  std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    test::Random r(31);
    for (int i = 0; i < 1000; ++i)
        in.push_back(6.0f * r.next());
    std::vector<std::uint32_t> portable;
    test::for_each_machine_code([&](std::string const& code) {
        std::vector<float> v = in;
        gelu_inplace(v.data(), static_cast<long>(v.size()));
        if (code == "portable")
            portable = bits(v);
        else
            EXPECT_EQ(bits(v), portable);
    });
}

}  // namespace
}  // namespace demucs

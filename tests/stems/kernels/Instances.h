/*
 * Builds one table that describes convolutions as data and ties each description to the function
 * it describes. Each macro takes the sizes once and uses them twice, as fields of an Instance and
 * as template arguments of the function whose address it stores, so the two cannot drift apart.
 * instances() fills the table at its first call and hands out the same vector from then on. A
 * caller can walk it, read form to learn which of the two function pointers is set, shape its
 * tensors from the fields and call through the pointer, with name() as the label.
 */
#pragma once
// Every convolution instance the network's layers call, written out here
// apart from the library's own lists: an instance the library does not offer
// fails to link.

#include <ostream>
#include <string>
#include <vector>

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/kernels/Conv1d.h"
#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"

namespace demucs::test {

// The order matters: name() uses the value as an index into its four texts, so a new or moved form
// has to be matched there.
enum class Form { conv2d, conv2d_tr, conv1d, conv1d_tr };

using Conv2dFn = Eigen::Tensor<float, 3> (*)(Eigen::Tensor<float, 3> const&, Eigen::Tensor<float, 4> const&,
                                             Eigen::Tensor<float, 1> const&);
using Conv1dFn = Eigen::Tensor<float, 3> (*)(Eigen::Tensor<float, 3> const&, Eigen::Tensor<float, 3> const&,
                                             Eigen::Tensor<float, 1> const&);

// An aggregate filled by position: the macros below list the fields in exactly this order, so a
// field that is added, dropped or moved has to change in all six. Ten of the fields are ints in a
// row, and swapping two of them would still compile.
struct Instance {
    Form form;
    // The 1-D macros put their K, S and, where they take them, P and D in kh, sh, ph and dh, and
    // set kw = 1, sw = 1, pw = 0 and dw = 1, so a 1-D entry reads like a 2-D one whose second
    // dimension does nothing.
    int i, o, kh, kw, sh, sw, ph, pw, dh, dw;
    // For the 2-D forms the flag is also the last template argument of the function. For the 1-D
    // forms it tells which of two separate functions the entry points to, since form is the same
    // for both.
    bool gelu;
    bool v3;  // serves only the v3 model path
    // Exactly one of the two pointers is set: this one for conv2d and conv2d_tr, the next for
    // conv1d and conv1d_tr. The other is null, so look at form before calling.
    Conv2dFn conv2d;
    Conv1dFn conv1d;

    // The cast stands on the first factor so that the whole product is computed in long. The first
    // entry gives 4 * 48 * 8 * 1 = 1536; 1-D entries need no case of their own because their kw is
    // 1.
    long weights() const { return static_cast<long>(i) * o * kh * kw; }
    // The first entry becomes conv2d_gelu_4_48_k8x1_s4_p2x0_d1. sw and dw are left out, which
    // loses nothing while both are 1, as in every entry below; two entries that differed only
    // there would share a name. The text holds only letters, digits and underscores, which is what
    // GoogleTest accepts in the name of a parameterized test.
    std::string name() const {
        static char const* const forms[] = {"conv2d", "conv2d_tr", "conv1d", "conv1d_tr"};
        auto n = std::string(forms[static_cast<int>(form)]) + (gelu ? "_gelu_" : "_") + std::to_string(i) + "_" +
                 std::to_string(o) + "_k" + std::to_string(kh) + "x" + std::to_string(kw) + "_s" +
                 std::to_string(sh) + "_p" + std::to_string(ph) + "x" + std::to_string(pw) + "_d" +
                 std::to_string(dh);
        return v3 ? n + "_v3" : n;
    }
};

// Test names show the instance rather than its bytes.
inline void PrintTo(Instance const& s, std::ostream* os) { *os << s.name(); }

// V3 is the first argument but lands after G, where Instance has its v3 field.
#define ORVL_T_C2(V3, I, O, KH, KW, SH, SW, PH, PW, DH, DW, G)                                             \
    Instance {                                                                                            \
        Form::conv2d, I, O, KH, KW, SH, SW, PH, PW, DH, DW, G, V3,                                        \
            &conv2d_blocked<I, O, KH, KW, SH, SW, PH, PW, DH, DW, G>, nullptr                             \
    }
// Takes only the sizes that differ between entries. The second dimension has kernel and stride 1,
// both paddings are 0 and both dilations 1. These constants stand twice, as fields and as template
// arguments, so a change to one needs the same change to the other.
#define ORVL_T_T2(V3, I, O, KH, SH, G)                                                                    \
    Instance {                                                                                            \
        Form::conv2d_tr, I, O, KH, 1, SH, 1, 0, 0, 1, 1, G, V3, &conv2d_tr_col2im<I, O, KH, 1, SH, 1, 0, 0, 1, 1, G>, \
            nullptr                                                                                       \
    }
// conv1d is given no template argument for GELU, so the flag is a literal false; the next macro
// differs only in the flag and the function.
#define ORVL_T_C1(V3, I, O, K, S, P, D)                                                                   \
    Instance { Form::conv1d, I, O, K, 1, S, 1, P, 0, D, 1, false, V3, nullptr, &conv1d<I, O, K, S, P, D> }
#define ORVL_T_G1(V3, I, O, K, S, P, D)                                                                   \
    Instance { Form::conv1d, I, O, K, 1, S, 1, P, 0, D, 1, true, V3, nullptr, &conv1d_fused_gelu<I, O, K, S, P, D> }
// The 0 and 1 that end the template arguments repeat the values given to ph and dh in the field
// list, and have to change together with them.
#define ORVL_T_T1(V3, I, O, K, S)                                                                         \
    Instance { Form::conv1d_tr, I, O, K, 1, S, 1, 0, 0, 1, 1, false, V3, nullptr, &conv1d_tr<I, O, K, S, 0, 1> }
#define ORVL_T_TG1(V3, I, O, K, S)                                                                        \
    Instance {                                                                                            \
        Form::conv1d_tr, I, O, K, 1, S, 1, 0, 0, 1, 1, true, V3, nullptr, &conv1d_tr_fused_gelu<I, O, K, S, 0, 1> \
    }

// A static inside an inline function is one object for the whole program, however many test files
// include this header. It is initialised once, even if several threads make the first call
// together.
inline std::vector<Instance> const& instances() {
    // Kernels of 3 come with a padding equal to the dilation: a dilation of 2 spreads 3 taps over
    // 5 positions, so padding 2 at stride 1 keeps the length, as padding 1 does at dilation 1.
    // Template arguments have to match exactly: the entries from 512 to 384 have dilation 0 where
    // their neighbours have 1, which names a different function even though a kernel of 1 has
    // nothing to spread.
    static std::vector<Instance> const all = {
        // conv2d_blocked, v4: encoders, rewrites, decoders, residual branch, projections.
        ORVL_T_C2(false, 4, 48, 8, 1, 4, 1, 2, 0, 1, 1, true),
        ORVL_T_C2(false, 2, 48, 8, 1, 4, 1, 2, 0, 1, 1, true),
        ORVL_T_C2(false, 48, 96, 8, 1, 4, 1, 2, 0, 1, 1, true),
        ORVL_T_C2(false, 96, 192, 8, 1, 4, 1, 2, 0, 1, 1, true),
        ORVL_T_C2(false, 192, 384, 8, 1, 4, 1, 2, 0, 1, 1, true),
        ORVL_T_C2(false, 48, 96, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(false, 96, 192, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(false, 192, 384, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(false, 384, 768, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(false, 48, 96, 3, 3, 1, 1, 1, 1, 1, 1, false),
        ORVL_T_C2(false, 96, 192, 3, 3, 1, 1, 1, 1, 1, 1, false),
        ORVL_T_C2(false, 192, 384, 3, 3, 1, 1, 1, 1, 1, 1, false),
        ORVL_T_C2(false, 384, 768, 3, 3, 1, 1, 1, 1, 1, 1, false),
        ORVL_T_C2(false, 48, 96, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(false, 96, 192, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(false, 192, 384, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(false, 384, 768, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(false, 48, 6, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(false, 96, 12, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(false, 192, 24, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(false, 384, 48, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(false, 48, 6, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(false, 96, 12, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(false, 192, 24, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(false, 384, 48, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(false, 6, 96, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(false, 12, 192, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(false, 24, 384, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(false, 48, 768, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(false, 384, 512, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(false, 512, 384, 1, 1, 1, 1, 0, 0, 0, 1, false),
        // conv2d_blocked, v3 path.
        ORVL_T_C2(true, 768, 1536, 3, 3, 1, 1, 1, 1, 1, 1, false),
        ORVL_T_C2(true, 384, 768, 8, 1, 4, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 384, 768, 8, 1, 4, 1, 2, 0, 1, 1, false),
        ORVL_T_C2(true, 768, 1536, 4, 1, 2, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(true, 768, 1536, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 1536, 3072, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 1536, 3072, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(true, 192, 192, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 192, 16, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 384, 384, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 384, 16, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 48, 12, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(true, 96, 24, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(true, 192, 48, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(true, 384, 96, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(true, 768, 192, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(true, 1536, 384, 3, 1, 1, 1, 1, 0, 1, 1, false),
        ORVL_T_C2(true, 48, 12, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(true, 96, 24, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(true, 192, 48, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(true, 384, 96, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(true, 768, 192, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(true, 1536, 384, 3, 1, 1, 1, 2, 0, 2, 1, false),
        ORVL_T_C2(true, 12, 96, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 24, 192, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 48, 384, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 96, 768, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 192, 1536, 1, 1, 1, 1, 0, 0, 1, 1, false),
        ORVL_T_C2(true, 384, 3072, 1, 1, 1, 1, 0, 0, 1, 1, false),
        // conv2d_tr_col2im: decoders of both branches (four and six sources), then the v3 path.
        ORVL_T_T2(false, 384, 192, 8, 4, true),
        ORVL_T_T2(false, 192, 96, 8, 4, true),
        ORVL_T_T2(false, 96, 48, 8, 4, true),
        ORVL_T_T2(false, 48, 16, 8, 4, false),
        ORVL_T_T2(false, 48, 24, 8, 4, false),
        ORVL_T_T2(false, 48, 8, 8, 4, false),
        ORVL_T_T2(false, 48, 12, 8, 4, false),
        ORVL_T_T2(true, 768, 384, 8, 4, false),
        ORVL_T_T2(true, 1536, 768, 4, 2, false),
        // 1-D wrappers, v4.
        ORVL_T_G1(false, 2, 48, 8, 4, 2, 1),
        ORVL_T_G1(false, 4, 48, 8, 4, 2, 1),
        ORVL_T_G1(false, 48, 96, 8, 4, 2, 1),
        ORVL_T_G1(false, 96, 192, 8, 4, 2, 1),
        ORVL_T_G1(false, 192, 384, 8, 4, 2, 1),
        ORVL_T_C1(false, 48, 96, 1, 1, 0, 1),
        ORVL_T_C1(false, 96, 192, 1, 1, 0, 1),
        ORVL_T_C1(false, 192, 384, 1, 1, 0, 1),
        ORVL_T_C1(false, 384, 768, 1, 1, 0, 1),
        ORVL_T_C1(false, 384, 768, 3, 1, 1, 1),
        ORVL_T_C1(false, 192, 384, 3, 1, 1, 1),
        ORVL_T_C1(false, 96, 192, 3, 1, 1, 1),
        ORVL_T_C1(false, 48, 96, 3, 1, 1, 1),
        ORVL_T_TG1(false, 384, 192, 8, 4),
        ORVL_T_TG1(false, 192, 96, 8, 4),
        ORVL_T_TG1(false, 96, 48, 8, 4),
        ORVL_T_T1(false, 48, 8, 8, 4),
        ORVL_T_T1(false, 48, 12, 8, 4),
        ORVL_T_C1(false, 48, 6, 3, 1, 1, 1),
        ORVL_T_C1(false, 96, 12, 3, 1, 1, 1),
        ORVL_T_C1(false, 192, 24, 3, 1, 1, 1),
        ORVL_T_C1(false, 384, 48, 3, 1, 1, 1),
        ORVL_T_C1(false, 48, 6, 3, 1, 2, 2),
        ORVL_T_C1(false, 96, 12, 3, 1, 2, 2),
        ORVL_T_C1(false, 192, 24, 3, 1, 2, 2),
        ORVL_T_C1(false, 384, 48, 3, 1, 2, 2),
        ORVL_T_C1(false, 6, 96, 1, 1, 0, 1),
        ORVL_T_C1(false, 12, 192, 1, 1, 0, 1),
        ORVL_T_C1(false, 24, 384, 1, 1, 0, 1),
        ORVL_T_C1(false, 48, 768, 1, 1, 0, 1),
        ORVL_T_C1(false, 384, 512, 1, 1, 0, 1),
        ORVL_T_C1(false, 512, 384, 1, 1, 0, 0),
        // 1-D wrappers, v3 path.
        ORVL_T_C1(true, 384, 768, 8, 4, 2, 1),
        ORVL_T_C1(true, 768, 1536, 1, 1, 0, 1),
        ORVL_T_C1(true, 768, 1536, 4, 2, 1, 1),
        ORVL_T_C1(true, 1536, 3072, 1, 1, 0, 1),
        ORVL_T_C1(true, 1536, 3072, 3, 1, 1, 1),
        ORVL_T_T1(true, 1536, 768, 4, 2),
        ORVL_T_T1(true, 768, 384, 8, 4),
        ORVL_T_C1(true, 192, 192, 1, 1, 0, 1),
        ORVL_T_C1(true, 384, 384, 1, 1, 0, 1),
        ORVL_T_C1(true, 192, 16, 1, 1, 0, 1),
        ORVL_T_C1(true, 384, 16, 1, 1, 0, 1),
        ORVL_T_C1(true, 48, 12, 3, 1, 1, 1),
        ORVL_T_C1(true, 96, 24, 3, 1, 1, 1),
        ORVL_T_C1(true, 192, 48, 3, 1, 1, 1),
        ORVL_T_C1(true, 384, 96, 3, 1, 1, 1),
        ORVL_T_C1(true, 768, 192, 3, 1, 1, 1),
        ORVL_T_C1(true, 1536, 384, 3, 1, 1, 1),
        ORVL_T_C1(true, 48, 12, 3, 1, 2, 2),
        ORVL_T_C1(true, 96, 24, 3, 1, 2, 2),
        ORVL_T_C1(true, 192, 48, 3, 1, 2, 2),
        ORVL_T_C1(true, 384, 96, 3, 1, 2, 2),
        ORVL_T_C1(true, 768, 192, 3, 1, 2, 2),
        ORVL_T_C1(true, 1536, 384, 3, 1, 2, 2),
        ORVL_T_C1(true, 12, 96, 1, 1, 0, 1),
        ORVL_T_C1(true, 24, 192, 1, 1, 0, 1),
        ORVL_T_C1(true, 48, 384, 1, 1, 0, 1),
        ORVL_T_C1(true, 96, 768, 1, 1, 0, 1),
        ORVL_T_C1(true, 192, 1536, 1, 1, 0, 1),
        ORVL_T_C1(true, 384, 3072, 1, 1, 0, 1),
    };
    return all;
}

#undef ORVL_T_C2
#undef ORVL_T_T2
#undef ORVL_T_C1
#undef ORVL_T_G1
#undef ORVL_T_T1
#undef ORVL_T_TG1

}  // namespace demucs::test

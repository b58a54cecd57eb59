#pragma once
// Processor-specific kernels, one idiom for all: a kernel is a short table of
// variants, each built for a named machine code. "portable" is plain C++ for
// the build's own instruction set and runs on every processor; the others
// need what a processor may add: "avx2" (AVX2 with FMA) and "avx512"
// (AVX-512) on x86, "neon" on AArch64 (where every processor has it). A
// kernel runs its widest variant that the chosen machine code allows, by
// default the widest this processor offers; a test chooses another by name to
// run the variants side by side.
//
// A loop kernel is written once, as an always-inline body, and loop_variants
// compiles it for each machine code up to the widest named: the compiler
// vectorises the same operations in the same order for each, so every
// variant gives the portable one's bits.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace demucs::detail {

// Narrowest first: a variant runs where the chosen code is its own or wider.
// The x86 codes, then AArch64's; a build has its own architecture's alone.
enum class machine_code : int { portable, avx2, avx512, neon };

#if defined(__x86_64__)
#define DEMUCS_AVX2 __attribute__((target("avx2,fma")))
#define DEMUCS_AVX512 __attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl,avx2,fma")))
#endif

// The machine codes this processor runs, widest first, "portable" last.
std::vector<std::string> machine_codes();
// Chooses the code by which every kernel picks its variant from now on; false
// (nothing changed) for a name this processor does not run. Not to be changed
// while kernels run.
bool use_machine_code(std::string const& name);

// The widest code this processor runs.
machine_code widest_machine_code();
inline std::atomic<machine_code>& machine_code_choice() {
    static std::atomic<machine_code> chosen{widest_machine_code()};
    return chosen;
}
inline machine_code chosen_machine_code() { return machine_code_choice().load(std::memory_order_relaxed); }

template <class T>
struct variant {
    machine_code code;
    T value;
};

// The widest of a kernel's variants (listed narrowest first, the portable one
// first) that the chosen code allows.
template <class T, std::size_t N>
T pick(variant<T> const (&variants)[N]) {
    machine_code const code = chosen_machine_code();
    T value = variants[0].value;
    for (std::size_t i = 1; i < N; ++i)
        if (variants[i].code <= code)
            value = variants[i].value;
    return value;
}

// The variants of the loop Body up to the code Widest: loop_variants<&body,
// machine_code::avx2>::table, or pick_loop<&body, machine_code::avx2>() below.
template <auto Body, machine_code Widest>
struct loop_variants;

template <class R, class... A, R (*Body)(A...), machine_code Widest>
struct loop_variants<Body, Widest> {
    using fn = R (*)(A...);
    static R portable(A... a) { return Body(a...); }
#if defined(__x86_64__)
    DEMUCS_AVX2 static R avx2(A... a) { return Body(a...); }
    DEMUCS_AVX512 static R avx512(A... a) { return Body(a...); }
    // Only the variants up to Widest are built; a wider code runs the widest of them.
    static constexpr fn up_to(machine_code code) {
        if constexpr (Widest >= machine_code::avx512) {
            if (code == machine_code::avx512)
                return &avx512;
        }
        if constexpr (Widest >= machine_code::avx2) {
            if (code >= machine_code::avx2)
                return &avx2;
        }
        return &portable;
    }
    static constexpr variant<fn> table[] = {{machine_code::portable, &portable},
                                            {machine_code::avx2, up_to(machine_code::avx2)},
                                            {machine_code::avx512, up_to(machine_code::avx512)}};
#else
    static constexpr variant<fn> table[] = {{machine_code::portable, &portable}};
#endif
};

// The variant of the loop Body up to Widest that the chosen code allows.
template <auto Body, machine_code Widest>
auto pick_loop() -> decltype(Body) {
    return pick(loop_variants<Body, Widest>::table);
}

}  // namespace demucs::detail

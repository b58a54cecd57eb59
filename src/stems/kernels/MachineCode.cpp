/*
 * Matches this build's fixed table of codes against the running processor. The table's order
 * carries the meaning: the first entry that runs is the widest, and a full walk lists the names in
 * that same order. A name that is both in the table and runnable becomes the shared atomic choice
 * that pick() reads; that choice starts out as the widest code.
 */
#include "stems/kernels/MachineCode.h"

namespace demucs::detail {

namespace {

struct named_code {
    machine_code code;
    char const* name;
};

// This build's codes, widest first.
#if defined(__x86_64__)
constexpr named_code kCodes[] = {
    {machine_code::avx512, "avx512"}, {machine_code::avx2, "avx2"}, {machine_code::portable, "portable"}};
#elif defined(__aarch64__)
constexpr named_code kCodes[] = {{machine_code::neon, "neon"}, {machine_code::portable, "portable"}};
#else
constexpr named_code kCodes[] = {{machine_code::portable, "portable"}};
#endif

// Whether this processor has what the code's variants are built for (the
// features of DEMUCS_AVX2 and DEMUCS_AVX512).
bool runs(machine_code code) {
#if defined(__x86_64__)
    // Fills in the processor data that the queries below read, which matters if a static
    // initialiser gets here first.
    __builtin_cpu_init();
    bool const avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (code == machine_code::avx512)
        return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl");
    if (code == machine_code::avx2)
        return avx2;
#endif
    (void)code;
    return true;
}

}  // namespace

machine_code widest_machine_code() {
    for (named_code const& c : kCodes)
        if (runs(c.code))
            return c.code;
    return machine_code::portable;
}

std::vector<std::string> machine_codes() {
    std::vector<std::string> names;
    for (named_code const& c : kCodes)
        if (runs(c.code))
            names.emplace_back(c.name);
    return names;
}

bool use_machine_code(std::string const& name) {
    for (named_code const& c : kCodes)
        if (name == c.name && runs(c.code)) {
            // Relaxed order is enough, as the code itself is the only data handed over.
            machine_code_choice().store(c.code, std::memory_order_relaxed);
            return true;
        }
    return false;
}

}  // namespace demucs::detail

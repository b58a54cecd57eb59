#pragma once
// A function built twice on x86, for processors with AVX2/FMA (x86-64-v3) and
// for the rest, the loader choosing one when the program starts. Only GCC's
// plain and AddressSanitizer builds make the pair: ThreadSanitizer instruments
// the loader's chooser, which then runs before its runtime is up and crashes
// the program; the clang builds (the fuzz targets, instrumented for coverage
// too) keep the plain build, as other machines do.
//
// ORVL_X86_V4_CLONES adds a third build for AVX-512 (x86-64-v4), for the
// element-wise loops that gain from the wider registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ORVL_X86_V3_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#define ORVL_X86_V4_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define ORVL_X86_V3_CLONES
#define ORVL_X86_V4_CLONES
#endif

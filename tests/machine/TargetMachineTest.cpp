// The cross build for the unit must really produce AArch64 programs and
// fixture plug-ins (a toolchain slip would quietly test the build machine
// instead), and arithmetic must round the same way on both machines.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

struct ElfMachine {
    bool ok = false;
    std::string error;
    int elfClass = 0;
    int byteOrder = 0;
    std::uint16_t machine = 0;
};

ElfMachine readElfMachine(std::string const& path) {
    ElfMachine r;
    std::ifstream in(path, std::ios::binary);
    unsigned char head[20] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) {
        r.error = "cannot read the header of " + path;
        return r;
    }
    if (head[0] != ELFMAG0 || head[1] != ELFMAG1 || head[2] != ELFMAG2 || head[3] != ELFMAG3) {
        r.error = path + " is not an ELF file";
        return r;
    }
    r.ok = true;
    r.elfClass = head[EI_CLASS];
    r.byteOrder = head[EI_DATA];
    // Both machines are little-endian; a big-endian file shows up in byteOrder.
    r.machine = static_cast<std::uint16_t>(head[18] | (head[19] << 8));
    return r;
}

std::uint16_t elfCodeOf(std::string const& machine) {
    if (machine == "aarch64") return EM_AARCH64;
    if (machine == "x86_64") return EM_X86_64;
    return EM_NONE;
}

std::string compiledFor() {
#if defined(__aarch64__)
    return "aarch64";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "unknown";
#endif
}

void expectBuiltFor(std::string const& path, std::string const& machine) {
    ElfMachine const elf = readElfMachine(path);
    ASSERT_TRUE(elf.ok) << elf.error;
    EXPECT_EQ(elf.elfClass, ELFCLASS64) << path;
    EXPECT_EQ(elf.byteOrder, ELFDATA2LSB) << path;
    EXPECT_EQ(elf.machine, elfCodeOf(machine)) << path << " is not built for " << machine;
}

}  // namespace

TEST(TargetMachine, ProgramIsBuiltForTheMachineTheBuildNames) {
    std::string const target = ORVL_TARGET_MACHINE;
    ASSERT_NE(elfCodeOf(target), EM_NONE) << "unknown target machine " << target;
    EXPECT_EQ(compiledFor(), target);
    // Under qemu-user /proc/self/exe is the emulated program, not the emulator.
    expectBuiltFor("/proc/self/exe", target);
}

TEST(TargetMachine, FixturePluginIsBuiltForTheTargetMachineAndLoads) {
    std::string const target = ORVL_TARGET_MACHINE;
    std::string const path = std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/orvl_fixture_machine.so";
    expectBuiltFor(path, target);

    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using MachineFn = char const* (*)();
    auto fn = reinterpret_cast<MachineFn>(dlsym(handle, "orvlFixtureMachine"));
    ASSERT_NE(fn, nullptr) << dlerror();
    EXPECT_EQ(std::string(fn()), target);
    dlclose(handle);
}

// AArch64 compilers fuse a * b + c into one multiply-add unless told not to,
// which rounds once instead of twice and makes results differ from x86_64.
// Each row's operands make the two roundings visible.
TEST(TargetMachine, MultiplyAddRoundsTwiceUnlessFusedExplicitly) {
    struct Row {
        char const* what;
        double a, b, c;
        double twice, once;
    };
    Row const rows[] = {
        {"1 - 2^-60 rounds to 1", 1.0 + 0x1p-30, 1.0 - 0x1p-30, -1.0, 0.0, -0x1p-60},
        {"negative product", -(1.0 + 0x1p-30), 1.0 - 0x1p-30, 1.0, 0.0, 0x1p-60},
        {"3 * (1/3) - 1", 3.0, 1.0 / 3.0, -1.0, 0.0, -0x1p-54},
    };
    for (Row const& row : rows) {
        volatile double a = row.a, b = row.b, c = row.c;
        double const plain = a * b + c;
        EXPECT_EQ(plain, row.twice) << row.what;
        EXPECT_EQ(std::fma(a, b, c), row.once) << row.what;
    }

    volatile float fa = 1.0f + 0x1p-13f, fb = 1.0f - 0x1p-13f, fc = -1.0f;
    float const plain = fa * fb + fc;
    EXPECT_EQ(plain, 0.0f);
    EXPECT_EQ(std::fma(float(fa), float(fb), float(fc)), -0x1p-26f);
}

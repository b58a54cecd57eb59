/*
 * Tests the check that tells, without loading a plug-in, whether it can work on this system and
 * why not. Most cases build a small ELF file in memory: an ElfSpec describes it, buildElf lays out
 * the bytes, and write stores them in a temporary folder for compat::check to read. Libraries are
 * made in the same way, so the versions a system offers are under the test's control. Other cases
 * start from plug-ins compiled with the tests and damage copies of them. The expected texts are
 * compared word for word.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "plugins/Compat.h"
#include "support/TempRoots.h"

using namespace orvl;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

std::string fixture(char const* name) { return std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/" + name + ".clap"; }

// Writes v in n bytes, lowest byte first, and grows the buffer with zeros when it is too short:
// 0x0102 in two bytes becomes 02 01. A shift by 64 bits or more is undefined, so bytes from the
// ninth on are set to 0 directly, which the 16-byte end entry of the dynamic table relies on.
void put(Bytes& b, std::size_t at, std::uint64_t v, unsigned n) {
    if (b.size() < at + n) b.resize(at + n);
    for (unsigned i = 0; i < n; ++i) b[at + i] = static_cast<unsigned char>(i < 8 ? v >> (8 * i) : 0);
}

// A small 64-bit ELF file with just the sections the check reads: dynamic
// strings, symbols, the dynamic table and the version needs and definitions.
struct ElfSpec {
    std::uint16_t machine = 183;
    std::uint16_t type = 3;
    unsigned char elfClass = 2;
    bool entry = true;
    std::vector<std::string> needed;
    std::string runPath;
    std::map<std::string, std::vector<std::string>> versionsNeeded;
    std::vector<std::string> versionsDefined;

    // The setters return a reference so that calls can be chained, also on a temporary. Such a
    // chain has to be copied or used within the same expression.
    ElfSpec& on(std::uint16_t m) { return machine = m, *this; }
    ElfSpec& noEntry() { return entry = false, *this; }
    ElfSpec& need(std::string lib) { return needed.push_back(std::move(lib)), *this; }
    ElfSpec& path(std::string p) { return runPath = std::move(p), *this; }
    ElfSpec& wants(std::string const& lib, std::vector<std::string> v) { return versionsNeeded[lib] = std::move(v), *this; }
    ElfSpec& defines(std::vector<std::string> v) { return versionsDefined = std::move(v), *this; }
};

Bytes buildElf(ElfSpec const& s) {
    // An ELF string table starts with a zero byte, so that offset 0 is the empty name.
    std::string strings(1, '\0');
    // Appends a string and returns its offset, which is how the other tables refer to it. Each
    // table that uses it has to be complete before the strings are copied into their section.
    auto name = [&strings](std::string const& n) {
        auto at = strings.size();
        strings += n;
        strings += '\0';
        return static_cast<std::uint32_t>(at);
    };
    Bytes sym(24, 0);  // the null symbol
    auto entryName = name("clap_entry");
    sym.resize(48, 0);
    // Symbols take 24 bytes each, so the second one starts at 24, and its section index is at 24 +
    // 6 = 30. Index 0 means undefined: without an entry the name clap_entry is still in the table,
    // but only as a symbol wanted from elsewhere.
    put(sym, 24, entryName, 4);
    put(sym, 30, s.entry ? 7 : 0, 2);
    Bytes dyn;
    for (auto const& n : s.needed) {
        auto at = dyn.size();
        // Tag 1 is a needed library and tag 29 below is the run path. Each entry is a tag and a
        // value of 8 bytes, the value here being an offset into the strings.
        put(dyn, at, 1, 8);
        put(dyn, at + 8, name(n), 8);
    }
    if (!s.runPath.empty()) {
        auto at = dyn.size();
        put(dyn, at, 29, 8);
        put(dyn, at + 8, name(s.runPath), 8);
    }
    // An entry of zeros ends the dynamic table.
    put(dyn, dyn.size(), 0, 16);
    Bytes need;
    std::size_t i = 0;
    // One record of 16 bytes for each file, followed by 16 bytes for each version wanted from it.
    // The links are distances from the start of the entry that holds them, and 0 marks the last
    // one.
    for (auto const& [file, versions] : s.versionsNeeded) {
        auto at = need.size();
        put(need, at, 1, 2);
        put(need, at + 2, versions.size(), 2);
        put(need, at + 4, name(file), 4);
        put(need, at + 8, 16, 4);
        for (std::size_t k = 0; k < versions.size(); ++k) {
            auto aux = at + 16 + 16 * k;
            put(need, aux + 8, name(versions[k]), 4);
            put(need, aux + 12, k + 1 < versions.size() ? 16 : 0, 4);
        }
        // Leads past this record and its versions to the next file: with two versions that is 16 +
        // 32 = 48 bytes.
        put(need, at + 12, ++i < s.versionsNeeded.size() ? 16 + 16 * versions.size() : 0, 4);
    }
    Bytes def;
    // A definition takes 20 bytes, and its single name entry another 8, which makes the step to
    // the next one 28.
    for (std::size_t k = 0; k < s.versionsDefined.size(); ++k) {
        auto at = def.size();
        put(def, at, 1, 2);
        put(def, at + 6, 1, 2);
        put(def, at + 12, 20, 4);
        put(def, at + 16, k + 1 < s.versionsDefined.size() ? 28 : 0, 4);
        put(def, at + 20, name(s.versionsDefined[k]), 4);
        // Writes the empty link of the name entry and so brings the record to its full 28 bytes,
        // where the next one starts.
        put(def, at + 24, 0, 4);
    }

    Bytes out(64, 0);
    out[0] = 0x7F, out[1] = 'E', out[2] = 'L', out[3] = 'F', out[4] = s.elfClass, out[5] = 1, out[6] = 1;
    put(out, 0x10, s.type, 2);
    put(out, 0x12, s.machine, 2);
    struct Sec {
        std::uint32_t type;
        Bytes const* data;
        std::uint32_t info;
        std::uint64_t entsize;
    };
    // Copied only now, when all names have been added. A name added later would be missing from
    // the file.
    Bytes str(strings.begin(), strings.end());
    // The order matters. The strings come first and so become section 1, which the other sections
    // link to, and the damage test counts on the version tables being sections 4 and 5. For those
    // two the info field holds the number of records.
    std::vector<Sec> secs = {{3, &str, 0, 0},
                             {11, &sym, 0, 24},
                             {6, &dyn, 0, 16},
                             {0x6ffffffe, &need, static_cast<std::uint32_t>(s.versionsNeeded.size()), 0},
                             {0x6ffffffd, &def, static_cast<std::uint32_t>(s.versionsDefined.size()), 0}};
    std::vector<std::uint64_t> offsets;
    for (auto const& sec : secs) {
        offsets.push_back(out.size());
        out.insert(out.end(), sec.data->begin(), sec.data->end());
    }
    while (out.size() % 8 != 0) out.push_back(0);
    // The section table starts at a multiple of 8, after the padding above.
    std::uint64_t shoff = out.size();
    put(out, 0x28, shoff, 8);
    put(out, 0x3A, 64, 2);
    // One more than the list holds, because section 0 is reserved. Its header stays all zero, and
    // the loop below starts writing at index 1.
    put(out, 0x3C, secs.size() + 1, 2);
    out.resize(shoff + 64 * (secs.size() + 1), 0);
    for (std::size_t k = 0; k < secs.size(); ++k) {
        auto at = shoff + 64 * (k + 1);
        put(out, at + 4, secs[k].type, 4);
        put(out, at + 24, offsets[k], 8);
        put(out, at + 32, secs[k].data->size(), 8);
        put(out, at + 40, secs[k].type == 3 ? 0 : 1, 4);
        put(out, at + 44, secs[k].info, 4);
        put(out, at + 56, secs[k].entsize, 8);
    }
    return out;
}

void write(fs::path const& path, Bytes const& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // when the caller goes on to check it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

Bytes readAll(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An ARM64 system with a single library folder.
compat::System unit(fs::path const& libs) { return {183, {libs.string()}}; }

TEST(CompatCheck, FileLevelProblemsRefuseTheFile) {
    auto elf = [](auto edit) {
        ElfSpec s;
        edit(s);
        return buildElf(s);
    };
    Bytes macho(64, 0);
    // put stores the lowest byte first, so the file starts with CF FA ED FE. The fat header below
    // is set byte by byte because it is stored the other way round.
    put(macho, 0, 0xFEEDFACF, 4);
    Bytes fat(64, 0);
    fat[0] = 0xCA, fat[1] = 0xFE, fat[2] = 0xBA, fat[3] = 0xBE;
    Bytes mz(64, 0);
    mz[0] = 'M', mz[1] = 'Z';
    struct Case {
        char const* name;
        Bytes bytes;
        std::uint16_t unitMachine;
        char const* problem;
    } const cases[] = {
        {"ten bytes", Bytes(10, 0x7F), 183, "not a plugin file (too small)"},
        {"windows", mz, 183, "a Windows plugin (the MPC needs a Linux ARM64 build)"},
        {"mach-o", macho, 183, "a macOS plugin (the MPC needs a Linux ARM64 build)"},
        {"fat mach-o", fat, 183, "a macOS plugin (the MPC needs a Linux ARM64 build)"},
        {"text", Bytes(100, 'a'), 183, "not a plugin file (not a Linux library)"},
        {"32-bit", elf([](ElfSpec& s) { s.elfClass = 1; }), 183, "a 32-bit build (the MPC needs 64-bit ARM)"},
        {"x86-64", elf([](ElfSpec& s) { s.machine = 62; }), 183,
         "built for Intel/AMD computers (x86-64), not the MPC's ARM chip"},
        {"arm64 elsewhere", elf([](ElfSpec&) {}), 62, "built for 64-bit ARM, not this system"},
        {"other processor", elf([](ElfSpec& s) { s.machine = 40; }), 183,
         "built for another kind of processor (the MPC needs 64-bit ARM)"},
        {"executable", elf([](ElfSpec& s) { s.type = 2; }), 183, "not a plugin library"},
        {"no entry", elf([](ElfSpec& s) { s.entry = false; }), 183, "not a CLAP plugin (no clap_entry)"},
    };
    test::TempDir dir;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a file of its own, because the check remembers what it has read from a
        // file.
        auto path = dir / (std::string(c.name) + ".clap");
        write(path, c.bytes);
        auto report = compat::check(path.string(), {c.unitMachine, {}});
        EXPECT_TRUE(report.refused);
        EXPECT_EQ(report.summary(), c.problem);
    }
    // Neither is a regular file. Opening a fifo for reading normally waits for a writer, and there
    // is none here, so the check has to turn it down without waiting.
    for (char const* odd : {"folder.clap", "fifo.clap"}) {
        SCOPED_TRACE(odd);
        if (std::string(odd) == "folder.clap") fs::create_directory(dir / odd);
        else ASSERT_EQ(::mkfifo((dir / odd).c_str(), 0600), 0);
        EXPECT_EQ(compat::check((dir / odd).string(), {183, {}}).summary(), "the file can't be read");
    }
    auto missing = compat::check((dir / "absent.clap").string(), {183, {}});
    EXPECT_TRUE(missing.refused);
    EXPECT_EQ(missing.summary(), "the file can't be read");
}

TEST(CompatCheck, LibrariesAndVersions) {
    test::TempDir dir;
    auto libs = dir / "lib";
    // GLIBC_2.4 comes last and would also win a comparison as text. The highest version has to be
    // found by number, which is 2.39.
    write(libs / "libc.so.6", buildElf(ElfSpec().noEntry().defines({"libc.so.6", "GLIBC_2.17", "GLIBC_2.39", "GLIBC_2.4"})));
    write(libs / "libm.so.6", buildElf(ElfSpec().noEntry().defines({"GLIBC_2.17"})));
    // A version that is too new gives a warning but doesn't refuse the plug-in. Of several missing
    // ones only the highest is named: 2.38 isn't offered either, yet the text speaks of 2.40. When
    // the library has no version with the same base, as with CXXABI_1.3, there is no "up to" part.
    // Several problems are joined with a semicolon.
    struct Case {
        char const* name;
        ElfSpec plugin;
        bool refused;
        char const* summary;
    } const cases[] = {
        {"all present", ElfSpec().need("libc.so.6").wants("libc.so.6", {"GLIBC_2.17", "GLIBC_2.4"}),
         false, ""},
        {"newer glibc",
         ElfSpec().need("libc.so.6").wants("libc.so.6", {"GLIBC_2.38", "GLIBC_2.40", "GLIBC_2.4"}),
         false, "needs GLIBC_2.40 (libc.so.6), the MPC has up to GLIBC_2.39"},
        {"longer number is higher", ElfSpec().need("libc.so.6").wants("libc.so.6", {"GLIBC_2.39.1"}),
         false, "needs GLIBC_2.39.1 (libc.so.6), the MPC has up to GLIBC_2.39"},
        {"unknown base", ElfSpec().need("libm.so.6").wants("libm.so.6", {"CXXABI_1.3", "GLIBC_2.17"}),
         false, "needs CXXABI_1.3 (libm.so.6)"},
        {"no entry and a missing library", ElfSpec().noEntry().need("libfoo.so.1").need("libc.so.6"), true,
         "not a CLAP plugin (no clap_entry); needs libfoo.so.1, which the MPC doesn't have"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = dir / "p" / (std::string(c.name) + ".clap");
        write(path, buildElf(c.plugin));
        auto report = compat::check(path.string(), unit(libs));
        EXPECT_EQ(report.refused, c.refused);
        EXPECT_EQ(report.summary(), c.summary);
    }
}

TEST(CompatCheck, RunPathFolderComesBeforeSystemAndUnusableLibrariesArePassedOver) {
    test::TempDir dir;
    write(dir / "sys" / "libx.so", buildElf(ElfSpec().noEntry().defines({"X_1"})));
    // This folder is searched first and its library would offer X_2, but it is built for x86-64.
    // It has to be skipped, so the one in sys counts.
    write(dir / "wrong" / "libx.so", buildElf(ElfSpec().on(62).noEntry().defines({"X_2"})));
    // Has empty entries at the front, both spellings of ORIGIN, and a libs folder that doesn't
    // exist.
    auto plugin = ElfSpec().need("libx.so").path("::$ORIGIN/libs:${ORIGIN}/more").wants("libx.so", {"X_2"});
    auto path = dir / "plug" / "p.clap";
    write(path, buildElf(plugin));
    compat::System system{183, {(dir / "wrong").string(), (dir / "sys").string()}};
    EXPECT_EQ(compat::check(path.string(), system).summary(), "needs X_2 (libx.so), the MPC has up to X_1");
    // The plug-in file itself hasn't changed, yet the answer has to. So what is remembered about a
    // plug-in must not include the result of the library search.
    write(dir / "plug" / "more" / "libx.so", buildElf(ElfSpec().noEntry().defines({"X_2"})));
    EXPECT_EQ(compat::check(path.string(), system).summary(), "");
    auto own = compat::detail::readOwn(path.string(), 183);
    // Empty entries are gone, while ORIGIN is still unexpanded at this stage.
    EXPECT_EQ(own.runPaths, (std::vector<std::string>{"$ORIGIN/libs", "${ORIGIN}/more"}));
}

TEST(CompatCheck, RemembersUntilTheFileChanges) {
    test::TempDir dir;
    auto path = dir / "p.clap";
    write(path, buildElf(ElfSpec().noEntry()));
    compat::System system{183, {}};
    EXPECT_TRUE(compat::check(path.string(), system).refused);
    // The counter runs on across checks, so only the difference from this value means anything.
    auto before = compat::detail::fileReads();
    EXPECT_TRUE(compat::check(path.string(), system).refused);
    EXPECT_EQ(compat::detail::fileReads(), before);
    // Same size, another write time: read again.
    write(path, buildElf(ElfSpec()));
    // Leaves the access time alone and sets the write time to a fixed moment long past. Two quick
    // writes could otherwise end up with the same time. Both files have the same size, since a
    // missing entry only changes a number in the symbol.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_FALSE(compat::check(path.string(), system).refused);
    EXPECT_EQ(compat::detail::fileReads(), before + 1);
}

TEST(CompatCheck, BuiltFixturesAndTheirCopies) {
    // The fixtures are compiled for the machine that runs the tests, so they are checked against
    // that system and not against a fixed ARM64 one.
    auto system = compat::thisSystem();
    auto good = compat::check(fixture("orvl_fixture_strict"), system);
    EXPECT_FALSE(good.refused);
    EXPECT_EQ(good.summary(), "");
    EXPECT_EQ(compat::check(fixture("orvl_fixture_noentry"), system).summary(), "not a CLAP plugin (no clap_entry)");

    test::TempDir dir;
    Bytes bytes = readAll(fixture("orvl_fixture_strict"));
    Bytes otherMachine = bytes;
    // Overwrites the two machine bytes of the ELF header with whichever of ARM64 and x86-64 this
    // system isn't, so the case works on both.
    put(otherMachine, 0x12, system.machine == 62 ? 183 : 62, 2);
    write(dir / "other.clap", otherMachine);
    EXPECT_EQ(compat::check((dir / "other.clap").string(), system).summary(),
              system.machine == 62 ? "built for 64-bit ARM, not this system"
                                   : "built for Intel/AMD computers (x86-64), not the MPC's ARM chip");
    Bytes executable = bytes;
    put(executable, 0x10, 2, 2);
    write(dir / "exe.clap", executable);
    EXPECT_EQ(compat::check((dir / "exe.clap").string(), system).summary(), "not a plugin library");
}

TEST(CompatCheck, DamagedFilesReadAsFarAsTheyAreSound) {
    test::TempDir dir;
    auto system = compat::thisSystem();
    Bytes real = readAll(fixture("orvl_fixture_strict"));
    ASSERT_GT(real.size(), 1000u);
    // Cut short anywhere, and with every header field scribbled over.
    for (std::size_t len : {64ul, 65ul, 200ul, real.size() / 3, real.size() / 2, real.size() - 1}) {
        Bytes cut(real.begin(), real.begin() + static_cast<long>(len));
        write(dir / "cut.clap", cut);
        auto r = compat::detail::readOwn((dir / "cut.clap").string(), system.machine);
        EXPECT_FALSE(r.notRead);
    }
    // Starts behind the type and machine fields, which would end the reading early. One byte at a
    // time has all its bits flipped, and the result is ignored: the point is that reading such
    // offsets and sizes comes to an end without a crash.
    for (std::size_t at = 0x18; at < 64; ++at) {
        Bytes bad = real;
        bad[at] ^= 0xFF;
        write(dir / "bad.clap", bad);
        compat::detail::readOwn((dir / "bad.clap").string(), system.machine);
    }
    // Version chains that point back at themselves or run far past the end.
    auto loopingElf = ElfSpec().need("libc.so.6").wants("libc.so.6", {"A_1", "A_2"}).defines({"B_1", "B_2"});
    Bytes looped = buildElf(loopingElf);
    std::uint64_t shoff = 0;
    std::memcpy(&shoff, &looped[0x28], 8);
    // Sets the record counts of the two version tables to the largest value. The reader has to
    // stop at the links of 0 and must not go on until the count is used up.
    for (unsigned sec : {4u, 5u}) put(looped, shoff + 64 * sec + 44, 0xFFFFFFFF, 4);
    write(dir / "loop.clap", looped);
    auto own = compat::detail::readOwn((dir / "loop.clap").string(), 183);
    EXPECT_EQ(own.versionsNeeded["libc.so.6"], (std::set<std::string>{"A_1", "A_2"}));
    EXPECT_EQ(compat::detail::readLib((dir / "loop.clap").string(), 183).versions,
              (std::set<std::string>{"B_1", "B_2"}));
}

TEST(CompatCheck, VersionOrder) {
    using compat::detail::splitVersion;
    using compat::detail::versionLess;
    EXPECT_EQ(splitVersion("GLIBC_2.39").base, "GLIBC_");
    // The trailing 6 isn't taken for a version number: without an underscore before it, the whole
    // name is the base.
    EXPECT_EQ(splitVersion("libc.so.6").base, "libc.so.6");
    // Parts are compared as numbers, so 9 comes before 10, and where one version runs out of parts
    // the shorter is the lower, as with 2.39 and 2.39.1.
    struct Case {
        char const* low;
        char const* high;
    } const cases[] = {{"G_2.9", "G_2.10"}, {"G_2.39", "G_2.39.1"}, {"G_1.99", "G_2"}, {"G_2.4", "G_2.40"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.low);
        EXPECT_TRUE(versionLess(splitVersion(c.low), splitVersion(c.high)));
        // Asked the other way round as well, because an order that says yes both times could not
        // pick a highest version.
        EXPECT_FALSE(versionLess(splitVersion(c.high), splitVersion(c.low)));
    }
}

}  // namespace

// The test cache's fingerprint reads every plug-in file at every start, and
// the compatibility check runs on every scanned file.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "TempRoots.h"
#include "plugins/Compat.h"
#include "plugins/TestCache.h"

using namespace orvl;

namespace {

void BM_Fingerprint(benchmark::State& state) {
    test::TempDir dir;
    std::string path = (dir / "big.clap").string();
    {
        std::string bytes(static_cast<std::size_t>(state.range(0)), '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    for (auto _ : state) benchmark::DoNotOptimize(testcache::fingerprint(path));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Fingerprint)->Arg(8 << 20);

// A rescan of unchanged files: only their stamps are read.
void BM_CompatCheckUnchanged(benchmark::State& state) {
    auto system = compat::thisSystem();
    std::string path = std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/orvl_fixture_strict.clap";
    compat::check(path, system);
    for (auto _ : state) benchmark::DoNotOptimize(compat::check(path, system));
}
BENCHMARK(BM_CompatCheckUnchanged);

}  // namespace
